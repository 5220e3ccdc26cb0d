// SPDX-License-Identifier: GPL-3.0-or-later
// The Exif thumbnail that stands in for a picture until its decode is done:
// used only whole, of the picture's shape and large enough for its place.

#include <QTemporaryDir>
#include <QtTest>

#include "pictures/loader.h"
#include "pictures/thumbnail.h"
#include "support/colourprofile.h"
#include "support/exifthumbnail.h"

namespace {

// The two colours are far apart in green and blue, so the centre-pixel check below can tell
// whether the thumbnail's pixels or the picture's own were returned.
const QColor PictureColour(60, 160, 60);
const QColor ThumbnailColour(40, 40, 200);

// Succeeds only when the file opens and every byte is written; a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestThumbnail : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { pictures::setUpPictureLoading(); }

    // Each row gives the picture's stored size, its Exif orientation, the thumbnail bytes, the
    // length written for the thumbnail (-1 in every row but one), the cell the result must cover,
    // and the upright size expected back.
    void usedOnlyWhenWholeOfTheShapeAndLargeEnough_data()
    {
        QTest::addColumn<QSize>("stored"); // the picture's
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QByteArray>("thumbnail");
        QTest::addColumn<qint64>("lengthSaid");
        QTest::addColumn<QSize>("cover");
        QTest::addColumn<QSize>("shown"); // upright; invalid: not used

        const QSize none;
        const QByteArray t160x107 = testing::thumbnailJpeg(QSize(160, 107), ThumbnailColour);
        // The picture is 1500/1000 = 1.5 wide for its height and the thumbnail 160/107 ≈ 1.495,
        // close enough; 160x107 also covers the 113x75 cell.
        QTest::newRow("3:2 of a 3:2 picture") << QSize(1500, 1000) << 0 << t160x107 << qint64(-1)
                                              << QSize(113, 75) << QSize(160, 107);
        // With orientation 6 the upright picture is 1000x1500, so the thumbnail is turned with it
        // to 107x160 and has to cover the upright cell 75x113.
        QTest::newRow("turned upright with its picture")
            << QSize(1500, 1000) << 6 << t160x107 << qint64(-1) << QSize(75, 113)
            << QSize(107, 160);
        QTest::newRow("exactly the cover") << QSize(1500, 1000) << 0 << t160x107 << qint64(-1)
                                           << QSize(160, 107) << QSize(160, 107);
        // 160/105 ≈ 1.524 against 1.5 is still used, while 160/104 ≈ 1.538 in the next row is not,
        // so the allowed difference lies between these two.
        QTest::newRow("1.6% wider than the picture")
            << QSize(1500, 1000) << 0 << testing::thumbnailJpeg(QSize(160, 105), ThumbnailColour)
            << qint64(-1) << QSize(113, 75) << QSize(160, 105);
        QTest::newRow("2.6% wider: not used")
            << QSize(1500, 1000) << 0 << testing::thumbnailJpeg(QSize(160, 104), ThumbnailColour)
            << qint64(-1) << QSize(113, 75) << none;
        QTest::newRow("4:3 of a 3:2 picture, with bands: not used")
            << QSize(1500, 1000) << 0 << testing::thumbnailJpeg(QSize(160, 120), ThumbnailColour)
            << qint64(-1) << QSize(113, 75) << none;
        // The stored picture is 1000x1500 but the stored thumbnail is 160x107, the other way
        // round, so turning both by orientation 6 still leaves them of different shapes.
        QTest::newRow("3:2 of a turned 3:2 picture, not turned itself: not used")
            << QSize(1000, 1500) << 6 << t160x107 << qint64(-1) << QSize(75, 113) << none;
        QTest::newRow("smaller than the cell: not used")
            << QSize(1500, 1000) << 0 << t160x107 << qint64(-1) << QSize(161, 107) << none;
        // 226x150 is the 113x75 cell at ratio 2, and 160x107 is smaller than that in both
        // directions.
        QTest::newRow("too small at device pixel ratio 2: not used")
            << QSize(1500, 1000) << 0 << t160x107 << qint64(-1) << QSize(226, 150) << none;
        QTest::newRow("cut short: not used")
            << QSize(1500, 1000) << 0 << t160x107.left(300) << qint64(-1) << QSize(113, 75) << none;
        // Three quarters of the thumbnail followed by an end marker: the data ends properly, yet
        // its scan is incomplete.
        QTest::newRow("scan cut short before its end marker: not used")
            << QSize(1500, 1000) << 0
            << t160x107.left(t160x107.size() * 3 / 4) + QByteArray("\xFF\xD9", 2) << qint64(-1)
            << QSize(113, 75) << none;
        QTest::newRow("length past the segment: not used")
            << QSize(1500, 1000) << 0 << t160x107 << qint64(t160x107.size() + 100) << QSize(113, 75)
            << none;
        QTest::newRow("no JPEG at all: not used") << QSize(1500, 1000) << 0 << QByteArray(400, 'x')
                                                  << qint64(-1) << QSize(113, 75) << none;
        QTest::newRow("no thumbnail")
            << QSize(1500, 1000) << 0 << QByteArray() << qint64(-1) << QSize(113, 75) << none;
    }

    void usedOnlyWhenWholeOfTheShapeAndLargeEnough()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QByteArray, thumbnail);
        QFETCH(qint64, lengthSaid);
        QFETCH(QSize, cover);
        QFETCH(QSize, shown);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
        const QByteArray picture = testing::plainJpeg(stored, PictureColour, 90);
        QVERIFY(writeFile(
            path, thumbnail.isEmpty()
                      ? picture
                      : testing::withExifThumbnail(picture, thumbnail, orientation, lengthSaid)));
        // The thumbnail is asked of the same plan that the full decode below uses.
        const pictures::DecodePlan plan = pictures::planPicture(path, pictures::LargestView, 1.0);
        QVERIFY(plan.willLoad());
        const pictures::Picture p = pictures::exifThumbnail(plan, cover);
        if (!shown.isValid()) {
            QVERIFY(p.isNull());
            return;
        }
        // A used thumbnail comes back at its own pixel size, turned upright, not scaled to the
        // cell.
        QCOMPARE(p.image.size(), shown);
        // Framed as the picture: its full size, whatever the thumbnail's.
        const pictures::Picture decoded = pictures::decodePicture(plan);
        QCOMPARE(p.widthHmm, decoded.widthHmm);
        QCOMPARE(p.heightHmm, decoded.heightHmm);
        // Four levels of slack absorb the JPEG's loss; green and blue are the channels in which
        // the thumbnail's colour and the picture's differ by far more than that.
        const QColor c = p.image.pixelColor(p.image.width() / 2, p.image.height() / 2);
        QVERIFY(qAbs(c.blue() - ThumbnailColour.blue()) <= 4 &&
                qAbs(c.green() - ThumbnailColour.green()) <= 4);
    }

    // The offsets in the Exif are outside input: none leads outside it.
    void offsetsStayWithinTheExif()
    {
        const QByteArray thumbnail = testing::thumbnailJpeg(QSize(160, 120), ThumbnailColour);
        const QByteArray exif = testing::exifWithThumbnail(thumbnail);
        QCOMPARE(pictures::exifThumbnailBytes(exif), thumbnail);
        // Each shorter prefix must give nothing; with a 1000-byte Exif and a 600-byte thumbnail,
        // the cuts 0 through 407 are tried.
        for (qsizetype cut = 0; cut < exif.size() - thumbnail.size() + 8; ++cut)
            QVERIFY(pictures::exifThumbnailBytes(exif.left(cut)).isEmpty());
        QByteArray farIfd1 = exif;
        // IFD0 starts after the 8-byte header and its 2-byte entry count, so these are the first
        // and last bytes of its 4-byte link; in either byte order the link now points far beyond
        // the Exif's length.
        farIfd1[8 + 2 + 0] = '\xFF'; // IFD0's link to IFD1 (no entries before it)
        farIfd1[8 + 2 + 3] = '\x7F';
        QVERIFY(pictures::exifThumbnailBytes(farIfd1).isEmpty());
        // A big-endian TIFF header whose first IFD offset has all bits set, pointing far past its
        // own 8 bytes.
        QVERIFY(pictures::exifThumbnailBytes(QByteArray("MM\0\x2A\xFF\xFF\xFF\xFF", 8)).isEmpty());
    }
};

// Runs with a core application only, since no widget is made.
QTEST_GUILESS_MAIN(TestThumbnail)
#include "test_thumbnail.moc"
