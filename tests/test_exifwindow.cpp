// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures with Exif in the camera window: the OK button's summary, the
// block that wins over it, memorizing and recalling after the Exif is gone,
// rename and delete of such memo lines, and the title line's date taken.

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <utime.h>

#include "browse/lists.h"
#include "browse/titleline.h"
#include "details/memofile.h"
#include "fs/fileio.h"
#include "support/exifbytes.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

using namespace testing;
using app::Roriruv1;

namespace {

const QString Name = QStringLiteral("IMG_0001.JPG");
const QByteArray CameraLine =
    "IMG_0001.JPG|Exif|F=71/10|T=1/125|FL=56/1|LENS=36/1|ISO=100|FLASH=1|";

QByteArray exifJpeg(const ExifBytes &exif = ExifBytes::camera())
{
    return withSegmentsAfterSoi(plainJpeg(320, 240), exif.segment());
}

QString cameraSummary(qint64 length)
{
    return QStringLiteral("F7.1\r\nShutter= 1/125\r\nZoom= 56mm-1.5x\r\nISO 100 - Kb  %1\r\n"
                          "Flash = YES")
        .arg(qRound(length / 1024.0));
}

// Another exposure than the camera's Exif, so that a recalled summary can be
// told from the picture's own.
const QByteArray MemorizedLine = "IMG_0001.JPG|Exif|F=28/10|T=1/60|FL=|LENS=|ISO=|FLASH=0|";

QByteArray blockJpeg()
{
    cameragen::CameraJpegOptions o;
    o.infoBlock = cameragen::infoBlockText({});
    return cameragen::makeCameraJpeg(o);
}

// The camera's Exif and a block whose marker is in capitals, which fails the
// block's final test.
QByteArray capitalMarkerJpeg()
{
    return withSegmentsAfterSoi(plainJpeg(),
                                ExifBytes::camera().segment() +
                                    QByteArray("\xFF\xFE\x00\x12[PICTURE INFO]\r\n", 20));
}

// Gives the file a last change long ago, as a camera's pictures have.
void makeOld(const QString &path)
{
    struct utimbuf times = {1580000000, 1580000000};
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

void lightViewfinder(Roriruv1 &w)
{
    w.Label2_MouseMove();
}

// Presses OK on the shown picture; when it blinks, runs `whileBlinking` and
// then shows the other picture to end the loop. True when it blinked.
bool pressOk(Harness &h, Roriruv1 &w, const std::function<void()> &whileBlinking = {})
{
    bool blinked = false;
    // An action left over when OK did not blink must not run in a later loop.
    auto pressing = std::make_shared<bool>(true);
    h.desktop.after(0.5, [&, pressing] {
        if (!*pressing)
            return;
        blinked = w.state.Timer1Enabled;
        if (whileBlinking)
            whileBlinking();
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
    });
    w.Command4_Click();
    *pressing = false;
    return blinked;
}

} // namespace

class TestExifWindow : public QObject
{
    Q_OBJECT

  private slots:
    void okShowsTheExifSummary()
    {
        Harness h;
        const QByteArray jpeg = exifJpeg();
        QVERIFY(writeBytes(h.picture(Name), jpeg));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QVERIFY(!pressOk(h, w));
        QCOMPARE(w.Label2->caption(), cameraSummary(jpeg.size()));
        QVERIFY(w.Shape6->isHidden());
        QCOMPARE(w.state.List1.value(1), QByteArray("Exif"));
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void blockWinsAndNeitherBlinks_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QString>("firstLine"); // empty: no-details mode
        cameragen::CameraJpegOptions o;
        o.infoBlock = cameragen::infoBlockText({});
        const QByteArray block = cameragen::makeCameraJpeg(o);
        QTest::newRow("block and Exif")
            << withSegmentsAfterSoi(block, ExifBytes::camera().segment()) << "Aperture=F5.6";
        QTest::newRow("Exif without exposure")
            << exifJpeg(ExifBytes().rational(0x920a, 50, 1).ascii(0x9003, "2024:05:06 07:08:09"))
            << QString();
        QTest::newRow("neither") << plainJpeg(320, 240) << QString();
        // A block that fails its final test does not hide the Exif.
        QTest::newRow("block in capitals, and Exif") << capitalMarkerJpeg() << "F7.1";
    }
    void blockWinsAndNeitherBlinks()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QString, firstLine);
        Harness h;
        QVERIFY(writeBytes(h.picture(Name), jpeg));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QString caption;
        const bool blinked = pressOk(h, w, [&] { caption = w.Label2->caption(); });
        QCOMPARE(blinked, firstLine.isEmpty());
        if (!blinked)
            caption = w.Label2->caption();
        QCOMPARE(caption.section(QStringLiteral("\r\n"), 0, 0), firstLine);
    }

    // Details memorized for a picture without a block stay within reach: a
    // memo line of its own name sends OK into the no-details mode, where the
    // double click recalls it; without one OK shows the Exif summary and the
    // double click memorizes it.
    void memorizedDetailsStayWithinReach_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QByteArray>("memo");
        QTest::addColumn<bool>("blinks");     // after OK, also after the double click
        QTest::addColumn<QString>("afterOk"); // the viewfinder's first line
        QTest::addColumn<QString>("afterDblClick");
        const QByteArray memorized = MemorizedLine + "\r\n";
        const QByteArray block = blockJpeg();
        const QByteArray blockAndExif = withSegmentsAfterSoi(block, ExifBytes::camera().segment());
        const QByteArray exifOnly = exifJpeg();
        const QByteArray capitals = capitalMarkerJpeg();
        const QString blockLine = QStringLiteral("Aperture=F5.6");
        const QString exifLine = QStringLiteral("F7.1");
        const QString memoLine = QStringLiteral("F2.8");

        QTest::newRow("block, memorized") << block << memorized << false << blockLine << blockLine;
        QTest::newRow("block, none") << block << QByteArray() << false << blockLine << blockLine;
        QTest::newRow("block and Exif, memorized")
            << blockAndExif << memorized << false << blockLine << blockLine;
        QTest::newRow("block and Exif, none")
            << blockAndExif << QByteArray() << false << blockLine << blockLine;
        QTest::newRow("Exif only, memorized")
            << exifOnly << memorized << true << QString() << memoLine;
        QTest::newRow("Exif only, none")
            << exifOnly << QByteArray() << false << exifLine << exifLine;
        QTest::newRow("capital marker and Exif, memorized")
            << capitals << memorized << true << QString() << memoLine;
        QTest::newRow("capital marker and Exif, none")
            << capitals << QByteArray() << false << exifLine << exifLine;
        // Another picture's Exif line is not this one's; its own wins over
        // a line that holds its name inside another name.
        QTest::newRow("Exif only, a longer name's line")
            << exifOnly << "COPY_" + memorized << false << exifLine << exifLine;
        QTest::newRow("Exif only, a longer name's line before its own")
            << exifOnly
            << "COPY_IMG_0001.JPG|Exif|F=71/10|T=1/14085|FL=|LENS=|ISO=|FLASH=|\r\n" + memorized
            << true << QString() << memoLine;
        QTest::newRow("Exif only, a longer name's block line before its own")
            << exifOnly << "COPY_IMG_0001.JPGpicture|r1|r2=80000|\r\n" + memorized << true
            << QString() << memoLine;
    }
    void memorizedDetailsStayWithinReach()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QByteArray, memo);
        QFETCH(bool, blinks);
        QFETCH(QString, afterOk);
        QFETCH(QString, afterDblClick);
        Harness h;
        QVERIFY(writeBytes(h.picture(Name), jpeg));
        if (!memo.isEmpty())
            QVERIFY(writeBytes(h.picture(details::MemoFileName), memo));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);

        struct Seen {
            bool lamps = false, mark = false;
            QString firstLine;
        } ok, dbl;
        auto look = [&w] {
            return Seen{w.state.Timer1Enabled, !w.Shape6->isHidden(),
                        w.Label2->caption().section(QStringLiteral("\r\n"), 0, 0)};
        };
        QList<QByteArray> detailsAtOk;
        auto doubleClick = [&] {
            ok = look();
            detailsAtOk = w.state.List1;
            lightViewfinder(w);
            w.Label2_DblClick();
            dbl = look();
        };
        const bool blinked = pressOk(h, w, doubleClick);
        QCOMPARE(blinked, blinks);
        if (!blinked)
            doubleClick();

        QCOMPARE(ok.lamps, blinks);
        QCOMPARE(ok.mark, blinks);
        QCOMPARE(ok.firstLine, afterOk);
        // A recall hides the mark and leaves the lamps blinking.
        QCOMPARE(dbl.lamps, blinks);
        QVERIFY(!dbl.mark);
        QCOMPARE(dbl.firstLine, afterDblClick);
        // A recall writes nothing; memorizing appends the details shown.
        const QByteArray memoAfter = readBytes(h.picture(details::MemoFileName));
        if (blinks)
            QCOMPARE(memoAfter, memo);
        else
            QCOMPARE(memoAfter, memo + details::memoLine(Name.toUtf8(), detailsAtOk) + "\r\n");
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void memorizeThenRecallAfterTheExifIsStripped()
    {
        Harness h;
        const QByteArray jpeg = exifJpeg();
        QVERIFY(writeBytes(h.picture(Name), jpeg));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        pressOk(h, w);
        const QString shown = w.Label2->caption();
        lightViewfinder(w);
        w.Label2_DblClick();
        QCOMPARE(readBytes(details::MemoFileName), CameraLine + "\r\n");

        // An editor saves the picture without its Exif.
        const QByteArray stripped = withoutApp1(jpeg);
        QVERIFY(stripped.size() < jpeg.size());
        QVERIFY(writeBytes(h.picture(Name), stripped));
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
        QString recalled;
        bool markHidden = false;
        QVERIFY(pressOk(h, w, [&] {
            lightViewfinder(w);
            w.Label2_DblClick();
            recalled = w.Label2->caption();
            markHidden = w.Shape6->isHidden();
        }));
        QVERIFY(markHidden);
        QCOMPARE(recalled, cameraSummary(stripped.size()));
        QCOMPARE(shown, cameraSummary(jpeg.size()));
    }

    void recallOfAPictureNamedInLowerCase()
    {
        Harness h;
        const QString phone = QStringLiteral("img_20240506_070809.jpg");
        QVERIFY(writeBytes(h.picture(phone), plainJpeg(320, 240)));
        QVERIFY(
            writeBytes(details::MemoFileName,
                       "img_20240506_070809.jpg|Exif|F=18/10|T=1/50|FL=|LENS=|ISO=|FLASH=0|\r\n"));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QString recalled;
        pressOk(h, w, [&] {
            lightViewfinder(w);
            w.Label2_DblClick();
            recalled = w.Label2->caption();
        });
        QCOMPARE(recalled.section(QStringLiteral("\r\n"), 0, 1),
                 QStringLiteral("F1.8\r\nShutter= 1/50"));
    }

    void renameAndDeleteEditExifLines()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture(Name), withoutApp1(exifJpeg())));
        QVERIFY(
            writeBytes(details::MemoFileName, "PIC00001.JPGpicture|x|\r\n" + CameraLine + "\r\n"));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);

        w.Label3_DblClick();
        w.Text1->setText(QStringLiteral("TRIP"));
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        const QByteArray renamed = "TRIP____.JPG" + CameraLine.mid(Name.size());
        QCOMPARE(readBytes(details::MemoFileName), "PIC00001.JPGpicture|x|\r\n" + renamed + "\r\n");

        // The renamed line is still the picture's summary.
        QString recalled;
        pressOk(h, w, [&] {
            lightViewfinder(w);
            w.Label2_DblClick();
            recalled = w.Label2->caption();
        });
        QVERIFY(recalled.startsWith(QStringLiteral("F7.1\r\nShutter= 1/125\r\n")));

        h.desktop.trashDir = h.tmp.filePath(QStringLiteral("trash"));
        QDir().mkpath(h.desktop.trashDir);
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
        h.desktop.answers = {platform::Answer::Yes};
        QTest::mouseClick(w.Command5, Qt::LeftButton);
        QCOMPARE(h.desktop.messageTexts(), QStringList{"Cancel memorized exposure details ?"});
        QCOMPARE(readBytes(details::MemoFileName), QByteArray("PIC00001.JPGpicture|x|\r\n"));
    }

    void titleLineShowsTheDateTaken_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime modified(QDate(2025, 1, 2), QTime(3, 4, 5));
        QTest::newRow("date taken") << exifJpeg() << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        QTest::newRow("taken at midnight")
            << exifJpeg(ExifBytes().ascii(0x9003, "2024:05:06 00:00:00"))
            << QDateTime(QDate(2024, 5, 6), QTime(0, 0));
        QTest::newRow("clock not set")
            << exifJpeg(ExifBytes().ascii(0x9003, "0000:00:00 00:00:00")) << modified;
        QTest::newRow("no Exif") << plainJpeg() << modified;
        QTest::newRow("Exif cut short") << exifJpeg().left(2 + 4 + 30) << modified;
    }
    void titleLineShowsTheDateTaken()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QDateTime, expected);
        Harness h;
        QVERIFY(writeBytes(h.picture(Name), jpeg));
        const QDateTime modified(QDate(2025, 1, 2), QTime(3, 4, 5));
        struct utimbuf times = {time_t(modified.toSecsSinceEpoch()),
                                time_t(modified.toSecsSinceEpoch())};
        QCOMPARE(::utime(QFile::encodeName(h.picture(Name)).constData(), &times), 0);
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QCOMPARE(w.Label3->caption(), browse::titleLineText(Name, expected, QLocale::system()));
    }

    void exifAfterManySegments_data()
    {
        QTest::addColumn<int>("segments");
        QTest::addColumn<bool>("settled");
        // An editor that adds a segment on each save, or comments by the
        // hundred: the loader walks them, and so does the Exif reader.
        QTest::newRow("100 comments, camera picture") << 100 << true;
        QTest::newRow("3000 comments, camera picture") << 3000 << true;
        QTest::newRow("100 comments, written just now") << 100 << false;
    }
    void exifAfterManySegments()
    {
        QFETCH(int, segments);
        QFETCH(bool, settled);
        QByteArray comments;
        for (int i = 0; i < segments; ++i)
            comments += QByteArray::fromHex("fffe00046162"); // a comment "ab"
        const QByteArray jpeg =
            withSegmentsAfterSoi(plainJpeg(320, 240), comments + ExifBytes::camera().segment());
        Harness h;
        QVERIFY(writeBytes(h.picture(Name), jpeg));
        if (settled)
            makeOld(h.picture(Name));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QVERIFY(!w.state.CurrentPicture.isNull());
        QCOMPARE(w.Label3->caption(),
                 browse::titleLineText(Name, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)),
                                       QLocale::system()));
        QVERIFY(!pressOk(h, w));
        QCOMPARE(w.Label2->caption(), cameraSummary(jpeg.size()));
    }

    void aStepOpensThePictureOnce()
    {
        // The loader reads the Exif with the header; the title line and the
        // OK button take it from there while the file is unchanged.
        Harness h;
        const QStringList names{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"};
        for (const QString &name : names) {
            QVERIFY(writeBytes(h.picture(name), exifJpeg()));
            makeOld(h.picture(name));
        }
        // The block search ahead is taken over only for a file whose change
        // time lies a moment before the search.
        QThread::msleep(100);
        Roriruv1 &w = h.start();
        const QString taken =
            browse::titleLineText(QStringLiteral("IMG_0001.JPG"),
                                  QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), QLocale::system());
        auto opensOf = [](const std::function<void()> &action) {
            const qint64 before = fs::filesOpenedOnThisThread();
            action();
            return fs::filesOpenedOnThisThread() - before;
        };
        // A picture nobody decoded yet: opened once, for the decode.
        QCOMPARE(opensOf([&] { w.Command2_Click(0); }), 1);
        QCOMPARE(w.Label3->caption(), taken);
        w.BlockSearch.waitForDone();
        QCOMPARE(opensOf([&] { w.Command4_Click(); }), 0);
        QCOMPARE(w.Label2->caption(), cameraSummary(exifJpeg().size()));
        // A picture decoded ahead: not opened by the step at all.
        w.Pictures.waitForIdle();
        QCOMPARE(opensOf([&] { w.Command2_Click(0); }), 0);
        QCOMPARE(w.Label3->caption(), QString(taken).replace("0001", "0002"));
        w.BlockSearch.waitForDone();
        QCOMPARE(opensOf([&] { w.Command4_Click(); }), 0);
        QCOMPARE(w.Label2->caption(), cameraSummary(exifJpeg().size()));
        // A picture changed since it was shown is read anew.
        const QString second = h.picture(names.at(1));
        QVERIFY(writeBytes(second, exifJpeg(ExifBytes::camera().rational(0x829d, 28, 10))));
        makeOld(second);
        w.BlockSearch.waitForDone();
        w.Command4_Click();
        QVERIFY(w.Label2->caption().startsWith(QLatin1String("F2.8\r\n")));
    }
};

QTEST_MAIN(TestExifWindow)
#include "test_exifwindow.moc"
