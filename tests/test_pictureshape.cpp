// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures kept in shape: a picture whose proportions are not those of its
// frame is shown whole, centred, with the frame's background around it, on
// the camera screen, in the zoom window's three sizes and in the multi
// view's cells; the camera's own 4:3 and 3:4 pictures still fill their
// frames pixel for pixel.

#include <QPainter>
#include <QTest>

#include "support/harness.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;
using app::Roriruv1;

namespace {

enum class View { Camera, Zoom, Remarks, Wide, Multi };

const QString Summary =
    QStringLiteral("Shutter= 1/125\r\nFocal= 7mm x1.0\r\nHQ 812KB\r\nNo flash\r\nF5.6");

// Two halves, green and blue, far from every background colour, so that a
// stretched picture can be told from a fitted one by where the halves meet.
bool writeHalves(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    QPainter(&image).fillRect(
        QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
        QColor(0, 0, 220));
    return image.save(path, "JPEG", 95);
}

// Landscape frames of the views, in pixels: a picture near the 2% edge is
// made against the frame it will be shown in.
QSize landscapeFrame(View v)
{
    switch (v) {
    case View::Camera:
        return {148, 110}; // 2215 x 1655 twips
    case View::Zoom:
        return {419, 310}; // 6285 x 4650
    case View::Remarks:
        return {147, 110}; // 2205 x 1655
    case View::Wide:
        return {547, 410}; // 8200 x 6150
    case View::Multi:
        return {113, 85}; // 1695 x 1275
    }
    return {};
}

// Shows the picture of the folder in `v`; returns the frame that holds it.
app::ImageBox *showIn(Roriruv1 &w, View v)
{
    w.Command2_Click(0);
    const bool landscape = w.state.Orientation > 0;
    switch (v) {
    case View::Camera:
        return landscape ? w.Image2 : w.Image1;
    case View::Zoom:
        w.Command6_Click();
        return w.Zoomed->Image1;
    case View::Remarks:
        w.Label2->setCaption(Summary);
        w.Command6_Click();
        return w.Zoomed->Image1;
    case View::Wide:
        w.Command6_Click();
        w.Image4_Click();
        return w.Zoomed->Image1;
    case View::Multi:
        w.Command8_Click();
        return landscape ? w.MultiView->Image1[0] : w.MultiView->Image2[0];
    }
    return nullptr;
}

// The rectangle of `frame` in which `shot` differs from `empty`.
QRect changedArea(const QImage &shot, const QImage &empty, const QRect &frame)
{
    QRect changed;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
            if (shot.pixel(x, y) != empty.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

bool within(int a, int b, int tolerance)
{
    return qAbs(a - b) <= tolerance;
}

} // namespace

class TestPictureShape : public QObject
{
    Q_OBJECT

  private slots:
    void shapesInEveryView_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("stretched");
        QTest::addColumn<QColor>("background");

        const struct {
            View view;
            const char *name;
            QColor background;
        } views[] = {
            {View::Camera, "camera", QColor(128, 128, 128)},
            {View::Zoom, "zoom", QColor(224, 224, 224)},
            {View::Remarks, "zoom with remarks", QColor(224, 224, 224)},
            {View::Wide, "WIDE", QColor(224, 224, 224)},
            {View::Multi, "multi view", QColor(255, 224, 192)},
        };
        for (const auto &v : views) {
            auto row = [&](const char *shape, QSize size, bool stretched) {
                QTest::addRow("%s, %s", v.name, shape)
                    << int(v.view) << size << stretched << v.background;
            };
            row("4:3", {640, 480}, true);
            row("3:4", {480, 640}, true);
            row("21:9 panorama", {840, 360}, false);
            row("9:21 panorama", {360, 840}, false);
            row("1:1", {500, 500}, false);
            // Just inside and just outside 2% of the view's landscape frame.
            const QSize f = landscapeFrame(v.view);
            auto edge = [&](qreal factor) {
                return QSize(qRound(1200.0 * f.width() / f.height() * factor), 1200);
            };
            row("1.9% wider than the frame", edge(1.019), true);
            row("1.9% narrower than the frame", edge(1 / 1.019), true);
            row("2.2% wider than the frame", edge(1.022), false);
            row("2.2% narrower than the frame", edge(1 / 1.022), false);
        }
    }
    void shapesInEveryView()
    {
        QFETCH(int, view);
        QFETCH(QSize, picture);
        QFETCH(bool, stretched);
        QFETCH(QColor, background);
        Harness h;
        QVERIFY(writeHalves(h.picture(QStringLiteral("PIC00001.JPG")), picture));
        Roriruv1 &w = h.start();
        app::ImageBox *frame = showIn(w, View(view));
        QVERIFY(frame && !frame->isEmpty());
        if (picture.width() > picture.height())
            QCOMPARE(frame->size(), landscapeFrame(View(view)));

        QWidget *behind = frame->parentWidget();
        const QRect area = frame->geometry();
        const QImage shot = behind->grab().toImage();
        const pictures::Picture held = frame->picture();
        frame->setPicture({});
        const QImage empty = behind->grab().toImage();
        frame->setPicture(held);

        // The zoom window's picture reaches a little past its border, as it
        // always did: only the part inside the window is seen.
        const QRect visible = area & behind->rect();
        const QRect shown = changedArea(shot, empty, visible);
        if (stretched) {
            // Exactly as before: the picture smoothed to the frame's size.
            QCOMPARE(shown, visible);
            const QImage drawn = frame->grab().toImage();
            const QImage expected =
                held.image.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(drawn.format());
            QCOMPARE(drawn, expected);
            return;
        }
        // Fitted: the whole picture in its own proportions, touching two
        // opposite sides of the frame, centred between the other two.
        const qreal pictureShape = qreal(picture.width()) / picture.height();
        const bool wider = pictureShape > qreal(area.width()) / area.height();
        const QSize fitted = wider ? QSize(area.width(), qRound(area.width() / pictureShape))
                                   : QSize(qRound(area.height() * pictureShape), area.height());
        const QRect expected = QRect(area.topLeft() + QPoint((area.width() - fitted.width()) / 2,
                                                             (area.height() - fitted.height()) / 2),
                                     fitted) &
                               visible;
        const QString why = QStringLiteral("frame %1,%2 %3x%4, picture drawn at %5,%6 %7x%8")
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height());
        QVERIFY2(within(shown.left(), expected.left(), 1), qPrintable(why));
        QVERIFY2(within(shown.right(), expected.right(), 1), qPrintable(why));
        QVERIFY2(within(shown.top(), expected.top(), 1), qPrintable(why));
        QVERIFY2(within(shown.bottom(), expected.bottom(), 1), qPrintable(why));
        QVERIFY2(wider ? shown.height() < visible.height() : shown.width() < visible.width(),
                 qPrintable(why));
        // The bands show the frame's background; the halves meet in the middle.
        const QPoint band =
            wider ? QPoint(area.center().x(), area.top()) : QPoint(area.left(), area.center().y());
        QCOMPARE(shot.pixelColor(band), background);
        const QPoint middle = shown.center();
        QVERIFY(shot.pixelColor(middle - QPoint(3, 0)).green() > 150);
        QVERIFY(shot.pixelColor(middle + QPoint(3, 0)).blue() > 150);
    }

    // The multi view shrinks a large picture to the pixels its slot paints:
    // a panorama keeps its shape there too.
    void largePanoramaShrunkInShape()
    {
        Harness h;
        QVERIFY(writeHalves(h.picture(QStringLiteral("PIC00001.JPG")), {4200, 1800}));
        Roriruv1 &w = h.start();
        w.Command8_Click();
        const pictures::Picture kept = w.MultiView->Image1[0]->picture();
        QVERIFY(!kept.isNull());
        QCOMPARE(kept.image.width(), 113);
        QVERIFY(within(kept.image.height(), 48, 1));
    }
};

QTEST_MAIN(TestPictureShape)
#include "test_pictureshape.moc"
