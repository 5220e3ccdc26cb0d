// SPDX-License-Identifier: GPL-3.0-or-later
// The full-screen view: opening and closing it from the camera and its
// viewer windows, stepping through the camera's own display step, zoom and
// its limits, the zoom kept while stepping, pan, the info line, a picture
// that cannot be shown, the slide show, and the neighbours decoded ahead.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "app/keys.h"
#include "browse/lists.h"
#include "support/harness.h"
#include "viewers/fullscreen.h"
#include "viewers/roriruv2.h"

using namespace testing;
using app::Roriruv1;
using viewers::FullScreenView;

namespace {

// Four pictures, three larger than the offscreen screen (800 x 800) and one
// smaller; the names sort in this order.
struct Sample {
    const char *name;
    int width, height;
};
constexpr Sample Samples[] = {
    {"A.jpg", 1600, 1200}, {"B.jpg", 1200, 1600}, {"C.jpg", 200, 150}, {"D.jpg", 2000, 1000}};

void makeSamples(Harness &h)
{
    for (const Sample &s : Samples)
        QVERIFY(writeJpeg(h.picture(QString::fromLatin1(s.name)), s.width, s.height));
}

void showEntry(Roriruv1 &w, int index)
{
    w.state.CurrentIndex = qint16(index - 1);
    w.Command2_Click(0);
}

// Lets deleteLater() and queued calls run.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The view open on entry `index`, its fitted picture decoded.
FullScreenView &openOn(Harness &h, int index)
{
    Roriruv1 &w = h.start();
    showEntry(w, index);
    w.openFullScreen();
    FullScreenView &v = *w.FullScreen;
    [&] { QTRY_VERIFY(v.sharp()); }();
    return v;
}

// The picture point under `at` (view coordinates).
QPointF pointUnder(const FullScreenView &v, QPointF at)
{
    const double r = v.viewRatio();
    const QPointF middle(v.width() * r / 2, v.height() * r / 2);
    return v.centre() + (at * r - middle) / v.zoom();
}

void wheel(QWidget *target, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

class TestFullScreen : public QObject
{
    Q_OBJECT

  private slots:
    void keysOfTheCameraMeanNothingElse()
    {
        // F11 and F are the view's alone in the key table.
        for (const app::KeyBinding &b : app::keyBindings()) {
            for (const QKeyCombination &k : b.keys) {
                if (k.key() == Qt::Key_F11 || k.key() == Qt::Key_F)
                    QVERIFY2(QString::fromLatin1(b.does).contains(QLatin1String("full-screen"),
                                                                  Qt::CaseInsensitive),
                             b.does);
            }
        }
    }

    void opensAndClosesOnTheCurrentPicture_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("closer");
        QTest::newRow("F11, Escape") << "F11"
                                     << "Escape";
        QTest::newRow("F, F") << "F"
                              << "F";
        QTest::newRow("F11 in the zoom window, F11") << "zoom F11"
                                                     << "F11";
        QTest::newRow("double click on a frame, double click") << "double click frame"
                                                               << "double click";
        QTest::newRow("double click on the grey screen, Escape") << "double click screen"
                                                                 << "Escape";
    }

    void opensAndClosesOnTheCurrentPicture()
    {
        QFETCH(QString, opener);
        QFETCH(QString, closer);
        Harness h;
        makeSamples(h);
        Roriruv1 &w = h.start();
        showEntry(w, 1);
        QVERIFY(!w.FullScreen);

        if (opener == "F11") {
            QTest::keyClick(&w, Qt::Key_F11);
        } else if (opener == "F") {
            QTest::keyClick(&w, Qt::Key_F);
        } else if (opener == "zoom F11") {
            w.Command6_Click();
            QVERIFY(w.Zoomed);
            QTest::keyClick(w.Zoomed.data(), Qt::Key_F11);
        } else if (opener == "double click frame") {
            // Entry 1 is a portrait picture: the portrait frame holds it.
            QTest::mouseDClick(w.Image1, Qt::LeftButton);
        } else {
            // The grey field above the landscape frame and left of the
            // portrait frame; the field lets the pointer through to the
            // window.
            const QRect screen = w.Shape1->geometry();
            QTest::mouseDClick(&w, Qt::LeftButton, {}, screen.topLeft() + QPoint(3, 3));
        }
        QVERIFY2(w.FullScreen, qPrintable(opener));
        FullScreenView &v = *w.FullScreen;
        QVERIFY(v.isVisible());
        QCOMPARE(v.geometry(), w.screen()->geometry());
        QCOMPARE(v.shownPath(), h.picture("B.jpg"));

        // A step in the view steps the camera.
        QTest::keyClick(&v, Qt::Key_Right);
        QCOMPARE(w.state.CurrentIndex, 2);
        QCOMPARE(v.shownPath(), h.picture("C.jpg"));
        QVERIFY(w.Label3->caption().startsWith("C "));

        if (closer == "Escape")
            QTest::keyClick(&v, Qt::Key_Escape);
        else if (closer == "F11")
            QTest::keyClick(&v, Qt::Key_F11);
        else if (closer == "F")
            QTest::keyClick(&v, Qt::Key_F);
        else
            QTest::mouseDClick(&v, Qt::LeftButton);
        QVERIFY(!w.FullScreen);
        settle();
        // Back on the camera, with the last picture seen current.
        QCOMPARE(w.state.CurrentIndex, 2);
        QCOMPARE(w.state.ShownPicturePath, h.picture("C.jpg"));
        QVERIFY(!w.Image2->isEmpty());
        // The camera's keys act on the camera again.
        QTest::keyClick(&w, Qt::Key_Left);
        QCOMPARE(w.state.CurrentIndex, 1);
    }

    void fInTheNameBoxIsALetter()
    {
        Harness h;
        makeSamples(h);
        Roriruv1 &w = h.start();
        showEntry(w, 0);
        w.Label3_DblClick(); // the transfer panel, the name box focused
        w.Text1->setFocus();
        w.Text1->clear();
        QTest::keyClick(w.Text1, Qt::Key_F);
        QVERIFY(!w.FullScreen);
        QCOMPARE(w.Text1->text(), QStringLiteral("f"));
    }

    void stepsThroughThePlusAndMinusStep_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("Right") << 1 << "Right" << 2;
        QTest::newRow("Left") << 1 << "Left" << 0;
        QTest::newRow("Page Down") << 1 << "PageDown" << 2;
        QTest::newRow("Page Up") << 1 << "PageUp" << 0;
        QTest::newRow("Space") << 1 << "Space" << 2;
        QTest::newRow("Backspace") << 1 << "Backspace" << 0;
        QTest::newRow("wheel down") << 1 << "wheel down" << 2;
        QTest::newRow("wheel up") << 1 << "wheel up" << 0;
        QTest::newRow("Home") << 2 << "Home" << 0;
        QTest::newRow("End") << 1 << "End" << 3;
        QTest::newRow("Right on the last stays") << 3 << "Right" << 3;
        QTest::newRow("Left on the first stays") << 0 << "Left" << 0;
    }

    void stepsThroughThePlusAndMinusStep()
    {
        QFETCH(int, start);
        QFETCH(QString, input);
        QFETCH(int, expected);
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, start);
        Roriruv1 &w = h.w();
        const static QHash<QString, Qt::Key> keys = {
            {"Right", Qt::Key_Right},   {"Left", Qt::Key_Left},   {"PageDown", Qt::Key_PageDown},
            {"PageUp", Qt::Key_PageUp}, {"Space", Qt::Key_Space}, {"Backspace", Qt::Key_Backspace},
            {"Home", Qt::Key_Home},     {"End", Qt::Key_End}};
        int titleChanges = 0;
        QObject::connect(w.Label3, &app::CaptionLabel::captionChanged, &v, [&] { ++titleChanges; });
        if (input == "wheel down")
            wheel(&v, -120);
        else if (input == "wheel up")
            wheel(&v, 120);
        else
            QTest::keyClick(&v, keys.value(input));
        QCOMPARE(w.state.CurrentIndex, expected);
        const QString name = QString::fromLatin1(Samples[expected].name);
        QCOMPARE(v.shownPath(), h.picture(name));
        QCOMPARE(w.state.ShownPicturePath, h.picture(name));
        // The camera's step ran (title emptied and set) or, at an end, did
        // nothing at all.
        QCOMPARE(titleChanges, expected == start ? 0 : 2);
        QVERIFY(w.Label3->caption().startsWith(name.section('.', 0, 0) + ' '));
    }

    void zoomStepsAndLimits()
    {
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, 0); // 1600 x 1200 on 800 x 600
        const QPointF middle(v.width() / 2.0, v.height() / 2.0);
        QCOMPARE(v.pictureSize(), QSize(1600, 1200));
        QVERIFY(qFuzzyCompare(v.fitZoom(), 0.5));
        QCOMPARE(v.fittedPicture().size(), QSize(800, 600));
        QVERIFY(!v.zoomed());

        // Minus at fit stays at fit.
        QTest::keyClick(&v, Qt::Key_Minus);
        QVERIFY(qFuzzyCompare(v.zoom(), 0.5));
        // Up the ladder of square roots of 2 to 800%, and no further.
        QList<double> seen;
        for (int i = 0; i < 9; ++i) {
            v.zoomIn(middle);
            seen << v.zoom();
        }
        const QList<double> ladder = {
            std::sqrt(0.5), 1, std::sqrt(2.0), 2, std::sqrt(8.0), 4, std::sqrt(32.0), 8, 8};
        for (int i = 0; i < ladder.size(); ++i)
            QVERIFY2(qFuzzyCompare(seen[i], ladder[i]), qPrintable(QString::number(seen[i])));
        QTRY_VERIFY(v.drawsFullPicture());
        // And down to fit.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(&v, Qt::Key_Minus);
        QVERIFY(qFuzzyCompare(v.zoom(), 0.5));
        QVERIFY(!v.drawsFullPicture());

        // 1 is 100%, drawn from the whole picture; 0 fits again.
        QTest::keyClick(&v, Qt::Key_1);
        QVERIFY(qFuzzyCompare(v.zoom(), 1.0));
        QTRY_VERIFY(v.drawsFullPicture());
        QTest::keyClick(&v, Qt::Key_0);
        QVERIFY(qFuzzyCompare(v.zoom(), 0.5));

        // Ctrl+wheel zooms; the plain wheel steps.
        wheel(&v, 120, Qt::ControlModifier);
        QVERIFY(qFuzzyCompare(v.zoom(), std::sqrt(0.5)));
        QCOMPARE(h.w().state.CurrentIndex, 0);
    }

    void zoomKeepsThePointUnderThePointer()
    {
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, 0);
        const QPointF at(v.width() / 4.0, v.height() / 4.0);
        const QPointF before = pointUnder(v, at);
        QVERIFY(before.x() > 0 && before.y() > 0);
        v.oneToOne(at);
        QVERIFY(qFuzzyCompare(v.zoom(), 1.0));
        QCOMPARE(pointUnder(v, at), before);
        v.zoomIn(at);
        QCOMPARE(pointUnder(v, at), before);
        // Back at fit the picture is in the middle again.
        v.fit();
        QCOMPARE(v.centre(), QPointF(800, 600));
    }

    void panStaysOnThePicture()
    {
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, 0);
        // Not zoomed: Shift+Right does nothing, and does not step.
        QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(v.centre(), QPointF(800, 600));
        QCOMPARE(h.w().state.CurrentIndex, 0);
        v.oneToOne(QPointF(v.width() / 2.0, v.height() / 2.0));
        QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(v.centre().x() > 800);
        QCOMPARE(h.w().state.CurrentIndex, 0);
        // A long drag to the left stops at the picture's right edge.
        QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(700, 300));
        QTest::mouseMove(&v, QPoint(10, 300));
        QTest::mouseMove(&v, QPoint(0, 300));
        QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(0, 300));
        const double halfView = v.width() * v.viewRatio() / 2;
        QCOMPARE(v.centre().x(), 1600 - halfView);
    }

    void lockKeepsZoomWhileStepping()
    {
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, 0);
        const QPointF middle(v.width() / 2.0, v.height() / 2.0);
        // Without the lock each step fits.
        v.oneToOne(middle);
        QTest::keyClick(&v, Qt::Key_Right);
        QCOMPARE(v.pictureSize(), QSize(1200, 1600));
        QVERIFY(!v.zoomed());
        QTest::keyClick(&v, Qt::Key_Left);

        // With it, the zoom and the centre (relative) stay.
        QTest::keyClick(&v, Qt::Key_L);
        QVERIFY(v.locked());
        v.oneToOne(QPointF(v.width() / 4.0, v.height() / 4.0));
        const QPointF relative(v.centre().x() / 1600, v.centre().y() / 1200);
        QTest::keyClick(&v, Qt::Key_End); // 2000 x 1000
        QVERIFY(qFuzzyCompare(v.zoom(), 1.0));
        QTRY_VERIFY(v.drawsFullPicture());
        QVERIFY(qAbs(v.centre().x() / 2000 - relative.x()) < 1e-9);
        // A small picture cannot be shown smaller than its fit.
        QTest::keyClick(&v, Qt::Key_Left); // C: 200 x 150
        QVERIFY(qFuzzyCompare(v.zoom(), 1.0));
        QVERIFY(!v.zoomed());
        // Unlocked again: the next step fits.
        QTest::keyClick(&v, Qt::Key_L);
        v.zoomIn(middle);
        QTest::keyClick(&v, Qt::Key_Right);
        QVERIFY(!v.zoomed());
    }

    void aSmallPictureIsNeverEnlargedToFit()
    {
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, 2); // 200 x 150
        QCOMPARE(v.fitZoom(), 1.0);
        QCOMPARE(v.fittedPicture().size(), QSize(200, 150));
        // Drawn at its size in the middle, black around it.
        const QImage shot = v.grab().toImage();
        const qreal r = v.viewRatio();
        QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::black));
        const QPoint middle(shot.width() / 2, shot.height() / 2);
        QVERIFY(shot.pixelColor(middle) != QColor(Qt::black));
        QCOMPARE(shot.pixelColor(middle.x() - int(std::ceil(100 * r)) - 2, middle.y()),
                 QColor(Qt::black));
        QVERIFY(shot.pixelColor(middle.x() - int(100 * r) + 2, middle.y()) != QColor(Qt::black));
        // The user may enlarge it.
        QTest::keyClick(&v, Qt::Key_Plus);
        QVERIFY(qFuzzyCompare(v.zoom(), std::sqrt(2.0)));
    }

    void infoLineTellsThePicture()
    {
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, 1);
        QVERIFY(!v.infoShown());
        QTest::keyClick(&v, Qt::Key_I);
        QVERIFY(v.infoShown());
        const QString info = v.infoText();
        QVERIFY2(info.startsWith("B.jpg"), qPrintable(info));
        QVERIFY2(info.contains("2 / 4"), qPrintable(info));
        QVERIFY2(info.contains("1200 × 1600"), qPrintable(info));
        // A plain JPEG: the viewfinder would show the no-details mark.
        QVERIFY2(info.endsWith("no details"), qPrintable(info));
        QTest::keyClick(&v, Qt::Key_Right);
        QVERIFY2(v.infoText().contains("3 / 4"), qPrintable(v.infoText()));
        QTest::keyClick(&v, Qt::Key_I);
        QVERIFY(!v.infoShown());
    }

    void aPictureThatCannotBeShownSaysWhy()
    {
        Harness h;
        makeSamples(h);
        QVERIFY(writeBytes(h.picture("E.jpg"), "not a picture at all"));
        FullScreenView &v = openOn(h, 3);
        QVERIFY(v.message().isEmpty());
        QTest::keyClick(&v, Qt::Key_Right);
        QCOMPARE(v.shownPath(), h.picture("E.jpg"));
        QVERIFY(v.fittedPicture().isNull());
        QVERIFY2(v.message().startsWith("E.jpg cannot be shown: "), qPrintable(v.message()));
        // The loader's own words.
        const pictures::DecodePlan plan =
            pictures::planPicture(h.picture("E.jpg"), v.viewSize(), v.viewRatio());
        QVERIFY(!plan.refusal.isEmpty());
        QVERIFY2(v.message().contains(plan.refusal), qPrintable(v.message()));
        // Zoom keys do nothing to it; stepping on works.
        QTest::keyClick(&v, Qt::Key_1);
        QTest::keyClick(&v, Qt::Key_Left);
        QVERIFY(v.message().isEmpty());
        QTRY_VERIFY(!v.fittedPicture().isNull());
    }

    void aSmallerDecodeStandsInUntilTheSharpOne()
    {
        Harness h;
        makeSamples(h);
        Roriruv1 &w = h.start();
        // D (2000 x 1000) on 800 x 600: the camera decoded it at half its
        // size, larger than its fitted size.
        showEntry(w, 3);
        w.openFullScreen();
        FullScreenView &v = *w.FullScreen;
        // At once: the camera's decode, shrunk to the fitted size.
        QVERIFY(!v.sharp());
        QVERIFY(v.drawsPreview());
        QVERIFY(v.fittedPicture().isNull());
        QCOMPARE(v.pictureSize(), QSize(2000, 1000));
        QVERIFY(qFuzzyCompare(v.fitZoom(), 0.4));
        const QImage early = v.grab().toImage();
        QVERIFY(early.pixelColor(early.width() / 2, early.height() / 2) != QColor(Qt::black));
        // Then the fitted decode replaces it.
        QTRY_VERIFY(v.sharp());
        QVERIFY(!v.drawsPreview());
        QCOMPARE(v.fittedPicture().size(), QSize(800, 400));

        // 100%: the fitted picture enlarged until the whole one is decoded;
        // back at fit the whole one is let go.
        QTest::keyClick(&v, Qt::Key_1);
        QVERIFY(qFuzzyCompare(v.zoom(), 1.0));
        QVERIFY(!v.drawsFullPicture());
        QVERIFY(!v.sharp());
        QTRY_VERIFY(v.drawsFullPicture());
        QVERIFY(v.sharp());
        QTest::keyClick(&v, Qt::Key_0);
        QTest::keyClick(&v, Qt::Key_1);
        QVERIFY(!v.drawsFullPicture());
        QTRY_VERIFY(v.drawsFullPicture());

        // A decode for a picture left before it is done is dropped.
        QTest::keyClick(&v, Qt::Key_0);
        QTest::keyClick(&v, Qt::Key_1);
        QTest::keyClick(&v, Qt::Key_Left); // C: 200 x 150
        QTRY_VERIFY(v.sharp());
        QCOMPARE(v.shownPath(), h.picture("C.jpg"));
        QVERIFY(!v.zoomed());
        QVERIFY(!v.drawsFullPicture());
        QCOMPARE(v.fittedPicture().size(), QSize(200, 150));
        settle(); // the late arrival of D, if any
        QCOMPARE(v.fittedPicture().size(), QSize(200, 150));
        QVERIFY(!v.drawsFullPicture());
    }

    void slideShowRunsUntilAKey()
    {
        Harness h;
        makeSamples(h);
        FullScreenView &v = openOn(h, 2);
        QPointer<FullScreenView> view(&v);
        Roriruv1 &w = h.w();
        // One key in the second picture's pause ends the show there.
        const double start = h.desktop.now;
        h.desktop.at(start + app::SlideShowPauseSeconds * 1.5, [&] {
            QVERIFY(view->slideShowRunning());
            QTest::keyClick(view.data(), Qt::Key_Right);
            QVERIFY(!view->slideShowRunning());
        });
        QTest::keyClick(&v, Qt::Key_S);
        QVERIFY(v.slideShowRunning());
        QTRY_VERIFY(!v.slideShowRunning());
        // The show started from the first picture as the camera's does, and
        // the key only ended it.
        QCOMPARE(w.state.CurrentIndex, 1);
        QCOMPARE(v.shownPath(), h.picture("B.jpg"));
        QVERIFY(w.state.SlideShowStop);
        QVERIFY(w.FullScreen);
    }

    void neighboursAreDecodedAheadFitted()
    {
        Harness h;
        makeSamples(h);
        for (const Sample &s : Samples) {
            // Old files: a cache keeps only pictures of settled files.
            const QString path = h.picture(QString::fromLatin1(s.name));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                  QFileDevice::FileModificationTime));
        }
        FullScreenView &v = openOn(h, 1);
        Roriruv1 &w = h.w();
        w.Pictures.waitForIdle();
        for (const char *name : {"A.jpg", "C.jpg"}) {
            QVERIFY2(w.Pictures.contains(h.picture(name), v.viewSize(), v.viewRatio(),
                                         pictures::Sizing::Fit),
                     name);
        }
        QVERIFY(
            w.Pictures.contains(h.picture("C.jpg"), pictures::LargestView, w.devicePixelRatioF()));
        QTest::keyClick(&v, Qt::Key_Right);
        QCOMPARE(v.fittedPicture().size(), QSize(200, 150));
        // Then the new neighbours.
        w.Pictures.waitForIdle();
        for (const char *name : {"B.jpg", "D.jpg"}) {
            QVERIFY2(w.Pictures.contains(h.picture(name), v.viewSize(), v.viewRatio(),
                                         pictures::Sizing::Fit),
                     name);
        }
        // The view's pictures are fitted: D (2000 x 1000) is no larger than
        // the screen.
        QTest::keyClick(&v, Qt::Key_Right);
        const QSize device = (QSizeF(v.viewSize()) * v.viewRatio()).toSize();
        QCOMPARE(v.fittedPicture().width(), device.width());
        QCOMPARE(v.fittedPicture().height(), qRound(device.width() / 2.0));
    }
};

QTEST_MAIN(TestFullScreen)
#include "test_fullscreen.moc"
