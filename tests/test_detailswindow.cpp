// SPDX-License-Identifier: GPL-3.0-or-later
// The OK button, the no-details mode with its blinking lamps, and the memo
// file as the camera window uses them.

#include <QFile>
#include <QTest>

#include "browse/lists.h"
#include "details/memofile.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

using namespace testing;
using app::Roriruv1;

namespace {

const QColor Yellow(255, 255, 0), Green(0, 255, 0), Black(0, 0, 0), White(255, 255, 255);

QByteArray cameraJpeg(bool withBlock, int width = 320, int height = 240)
{
    cameragen::CameraJpegOptions o;
    o.width = width;
    o.height = height;
    if (withBlock)
        o.infoBlock = cameragen::infoBlockText({});
    return cameragen::makeCameraJpeg(o);
}

// The summary of cameragen's default rows for a file of `length` bytes.
QString defaultSummary(qint64 length)
{
    return QStringLiteral("Aperture=F5.6\r\nShutter= 1/125\r\nZoom= 56mm-1.5x\r\n HQ - Kb  %1\r\n"
                          "Flash = NO")
        .arg(qRound(length / 1024.0));
}

void lightViewfinder(Roriruv1 &w)
{
    w.Label2_MouseMove();
}

} // namespace

class TestDetailsWindow : public QObject
{
    Q_OBJECT

  private slots:
    void okWithoutAPictureDoesNothing()
    {
        Harness h;
        Roriruv1 &w = h.start();
        w.state.List1 = {"stale"};
        QTest::mouseClick(w.Command4, Qt::LeftButton);
        QVERIFY(w.state.List1.isEmpty());
        QCOMPARE(w.Label2->caption(), QString());
        QVERIFY(w.Shape6->isHidden());
        QVERIFY(!w.state.Timer1Enabled);
        QCOMPARE(h.desktop.services, 0);
    }

    void okShowsTheSummaryOfACameraPicture()
    {
        Harness h;
        const QByteArray jpeg = cameraJpeg(true);
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), jpeg));
        Roriruv1 &w = h.start();
        QTest::mouseClick(w.Command2[0], Qt::LeftButton);
        QTest::mouseClick(w.Command4, Qt::LeftButton);
        QCOMPARE(w.Label2->caption(), defaultSummary(jpeg.size()));
        QCOMPARE(w.state.InfoPicturePath, h.picture(QStringLiteral("PIC00001.JPG")));
        QVERIFY(w.state.InfoOffset > 0);
        QVERIFY(w.state.List1.value(0).startsWith("picture info]"));
        QVERIFY(w.Shape6->isHidden());
        QVERIFY(!w.state.Timer1Enabled);
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void vanishedFileGoesIntoNoDetailsMode()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), cameraJpeg(true)));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QVERIFY(QFile::remove(h.picture(QStringLiteral("PIC00001.JPG"))));
        bool markShown = false;
        h.desktop.after(0.5, [&] {
            markShown = !w.Shape6->isHidden() && w.state.Timer1Enabled;
            w.state.CurrentIndex = -1;
            QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 40, 30));
            w.Command2_Click(0);
        });
        w.Command4_Click();
        QVERIFY(markShown);
        QVERIFY(w.state.List1.isEmpty());
        QVERIFY(!w.state.Timer1Enabled);
    }

    // --- the blink loop, on the fake clock (each servicing moves it 10 ms)

    void blinkLoopEndsAfterTheLitPhaseFollowingADisplay_data()
    {
        QTest::addColumn<double>("displayAt");
        QTest::addColumn<double>("endsAt");
        // Times from the start of the first dark phase: dark 0-0.1, lit 0.1-0.3.
        QTest::newRow("during a dark phase") << 0.05 << 0.3;
        QTest::newRow("during a lit phase") << 0.15 << 0.3;
        QTest::newRow("during the second cycle's dark phase") << 0.35 << 0.6;
    }
    void blinkLoopEndsAfterTheLitPhaseFollowingADisplay()
    {
        QFETCH(double, displayAt);
        QFETCH(double, endsAt);
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("A.JPG")), cameraJpeg(false)));
        QVERIFY(writeBytes(h.picture(QStringLiteral("B.JPG")), cameraJpeg(true)));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QList<QColor> upper;
        double start = 0;
        // The loop services events once before it enables Timer1 and starts.
        h.desktop.after(0.0, [&] {
            start = h.desktop.now + h.desktop.tick;
            h.desktop.at(start + displayAt, [&] { w.Command2_Click(0); });
        });
        std::function<void()> sample = [&] {
            upper << w.Shape4->fillColour();
            h.desktop.after(0.01, sample);
        };
        h.desktop.after(0.0, sample);
        w.Command4_Click();
        QVERIFY(w.Shape6->isHidden());
        QVERIFY(!w.state.Timer1Enabled);
        QVERIFY(w.state.PictureShown);
        QVERIFY2(qAbs(h.desktop.now - (start + endsAt)) < 0.06,
                 qPrintable(QString::number(h.desktop.now - start)));
        QCOMPARE(w.Shape4->fillColour(), Yellow);
        QCOMPARE(w.Shape5->fillColour(), Green);
        QVERIFY(upper.contains(Black));
    }

    // On a clock that sleeps as the desktop's does: each phase shows its
    // colours from its start, and the loop wakes about once per lamp change
    // (plus once per event that comes in), not every few milliseconds.
    void blinkLoopSleepsBetweenLampChanges()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("A.JPG")), cameraJpeg(false)));
        QVERIFY(writeBytes(h.picture(QStringLiteral("B.JPG")), cameraJpeg(true)));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        h.desktop.sleeps = true;
        double start = 0;
        int waitsAtStart = 0;
        QList<QColor> seen;
        // Dark 0-0.1, lit 0.1-0.3, dark 0.3-0.4 ...; the samples are events
        // that wake the loop in the middle of a phase.
        h.desktop.after(0.0, [&] {
            start = h.desktop.now + h.desktop.tick;
            waitsAtStart = h.desktop.waitingServices;
            for (double t : {0.05, 0.2, 0.35, 1.55})
                h.desktop.at(start + t, [&] { seen.append(w.Shape4->fillColour()); });
            h.desktop.at(start + 2.95, [&] { w.Command2_Click(0); });
        });
        w.Command4_Click();
        QVERIFY(!w.state.Timer1Enabled);
        QVERIFY2(qAbs(h.desktop.now - (start + 3.0)) < 0.03,
                 qPrintable(QString::number(h.desktop.now - start)));
        QCOMPARE(seen, (QList<QColor>{Black, Yellow, Black, Black}));
        const double perSecond =
            (h.desktop.waitingServices - waitsAtStart) / (h.desktop.now - start);
        QVERIFY2(perSecond <= 15, qPrintable(QString::number(perSecond)));
    }

    void plusOnTheLastEntryKeepsBlinking()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("A.JPG")), cameraJpeg(false)));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        bool stillBlinking = false;
        h.desktop.after(0.5, [&] { w.Command2_Click(0); });
        h.desktop.after(1.0, [&] {
            stillBlinking = w.state.Timer1Enabled && !w.Shape6->isHidden();
            w.Command2_Click(1); // minus on entry 0: nothing either
        });
        h.desktop.after(1.5, [&] {
            w.state.CurrentIndex = -1;
            w.Command2_Click(0);
        });
        const double t0 = h.desktop.now;
        w.Command4_Click();
        QVERIFY(stillBlinking);
        QVERIFY(h.desktop.now - t0 >= 1.5);
        QVERIFY(!w.state.Timer1Enabled);
    }

    void secondOkNestsALoopThatEndsFirst()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("A.JPG")), cameraJpeg(false)));
        QVERIFY(writeBytes(h.picture(QStringLiteral("B.JPG")), cameraJpeg(false)));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        bool innerReturned = false;
        bool timer1AfterInner = true;
        double innerEnd = 0;
        h.desktop.after(0.45, [&] {
            w.Command4_Click(); // nested: no block again
            innerReturned = true;
            timer1AfterInner = w.state.Timer1Enabled;
            innerEnd = h.desktop.now;
        });
        h.desktop.after(1.0, [&] { w.Command2_Click(0); });
        w.Command4_Click();
        QVERIFY(innerReturned);
        QVERIFY(!timer1AfterInner);        // disabled while the outer loop still blinks
        QVERIFY(h.desktop.now > innerEnd); // the outer loop ran on to its next lit phase
        QVERIFY(!w.state.Timer1Enabled);
        QVERIFY(w.Shape6->isHidden());
    }

    // --- memo file

    void memorizeAppendsOneLineEachTime()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), cameraJpeg(true)));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        w.Command4_Click();
        // Not lit: a double click does nothing.
        w.Label2_DblClick();
        QVERIFY(!QFile::exists(details::MemoFileName));
        lightViewfinder(w);
        QCOMPARE(w.Shape3->borderColour(), White);
        QTest::mouseDClick(w.Label2, Qt::LeftButton);
        w.Label2_DblClick();
        const QList<QByteArray> lines = details::loadMemoList(details::MemoFileName);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], lines[1]);
        QVERIFY(lines[0].startsWith("PIC00001.JPGpicture info]|"));
        QCOMPARE(lines[0].count('|'), w.state.List1.size());
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void memorizeThatCannotBeWrittenIsReported()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), cameraJpeg(true)));
        // A folder in the memo file's place: no line can be appended.
        QVERIFY(QDir(h.pictures()).mkdir(details::MemoFileName));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        w.Command4_Click();
        lightViewfinder(w);
        w.Label2_DblClick();
        QCOMPARE(h.desktop.messages.size(), 1);
        QVERIFY(h.desktop.messages[0].text.contains(details::MemoFileName));
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
    }

    void recallWhileBlinkingShowsTheMemorizedSummary()
    {
        Harness h;
        const QByteArray withBlock = cameraJpeg(true);
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), withBlock));
        QVERIFY(writeBytes(h.picture(QStringLiteral("pic00002.jpg")), cameraJpeg(false)));
        Roriruv1 &w = h.start();
        // Memorize the first picture's details under the second one's name.
        w.Command2_Click(0);
        w.Command4_Click();
        const QByteArray line = details::memoLine("PIC00002.JPG", w.state.List1);
        QVERIFY(details::appendMemoLine(details::MemoFileName, line).ok);

        w.Command2_Click(0);
        QString recalled;
        bool markHidden = false, stillBlinking = false;
        h.desktop.after(0.5, [&] {
            lightViewfinder(w);
            w.Label2_DblClick();
            recalled = w.Label2->caption();
            markHidden = w.Shape6->isHidden();
            stillBlinking = w.state.Timer1Enabled;
        });
        h.desktop.after(1.0, [&] { w.Command2_Click(1); });
        w.Command4_Click();
        // The size is that of the picture OK was pressed on.
        const qint64 size = QFileInfo(h.picture(QStringLiteral("pic00002.jpg"))).size();
        QCOMPARE(recalled, defaultSummary(size));
        QVERIFY(markHidden);
        QVERIFY(stillBlinking);
        QVERIFY(!QFile::exists(details::MemoBackupName));
    }

    void recallWithoutAMemoFileLeavesTheMark()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), cameraJpeg(false)));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        bool markShown = false;
        h.desktop.after(0.5, [&] {
            lightViewfinder(w);
            w.Label2_DblClick();
            markShown = !w.Shape6->isHidden() && w.Label2->caption().isEmpty();
            w.state.CurrentIndex = -1;
            w.Command2_Click(0);
        });
        w.Command4_Click();
        QVERIFY(markShown);
        QVERIFY(!QFile::exists(details::MemoFileName));
    }

    void recallOfAnUnreadableMemoFileIsReported()
    {
        // As when the memo list is loaded: the user learns why nothing came.
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), cameraJpeg(false)));
        QVERIFY(QDir(h.pictures()).mkdir(details::MemoFileName));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        bool markShown = false;
        h.desktop.after(0.5, [&] {
            lightViewfinder(w);
            w.Label2_DblClick();
            markShown = !w.Shape6->isHidden();
            w.state.CurrentIndex = -1;
            w.Command2_Click(0);
        });
        w.Command4_Click();
        QVERIFY(markShown);
        QCOMPARE(h.desktop.messages.size(), 1);
        QCOMPARE(h.desktop.messages[0].text,
                 QStringLiteral("The memorized exposure details in Tarvo.det could not be read: it "
                                "is a folder, not a regular file"));
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
    }
};

QTEST_MAIN(TestDetailsWindow)
#include "test_detailswindow.moc"
