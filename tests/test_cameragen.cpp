// SPDX-License-Identifier: GPL-3.0-or-later
// The generator of camera-style pictures that the other tests build their
// fixtures with: the block must sit where the camera puts it, and the files
// must be real JPEGs of the asked size and orientation.

#include "tools/cameragen/cameragen.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using namespace cameragen;

namespace {

// The block's lines as the viewer takes them: 724 characters from the "[",
// lines whose CR lies within the first 721, each without its first character.
QList<QByteArray> entriesOf(const QByteArray &file)
{
    // Lines are collected only when their CR is reached, so any text after the last CR inside the
    // scanned window is dropped rather than returned as a partial entry.
    QList<QByteArray> entries;
    // The search is case-sensitive. A file without the marker gives an empty list, so a caller's
    // size check fails instead of indexing past the end.
    const qsizetype at = file.indexOf("[picture");
    if (at < 0)
        return entries;
    // mid clamps at the end of the file, so a block that starts fewer than 724 bytes from the end
    // gives a shorter slice, and the loop below is bounded by that size.
    const QByteArray block = file.mid(at, 724);
    QByteArray line;
    // Only the first 721 of the 724 characters are scanned, so a CR at index 721 or later does not
    // end a line. For example, if row 26's CR fell at index 730, only 26 entries would come back.
    for (qsizetype i = 0; i < std::min<qsizetype>(block.size(), 721); ++i) {
        if (block[i] == '\r') {
            // Dropping the first character removes the "[" of the marker line and, on every later
            // line, the LF left over from the previous CRLF. That is why entry 0 reads "picture
            // info]".
            entries.append(line.mid(1));
            line.clear();
        } else {
            line.append(block[i]);
        }
    }
    return entries;
}

// Decodes the whole image instead of reading only the header, so a file that merely claims a size
// fails here. With autoTransform on, the EXIF orientation is applied, which swaps width and height
// for turned pictures.
QSize sizeOf(const QByteArray &jpeg, bool autoTransform)
{
    QBuffer buf;
    buf.setData(jpeg);
    buf.open(QIODevice::ReadOnly);
    // The format is named explicitly, so the result does not depend on content detection.
    QImageReader reader(&buf, "jpeg");
    reader.setAutoTransform(autoTransform);
    return reader.read().size();
}

} // namespace

// The slots are declared here and defined below. Each _data slot feeds rows to the slot of the
// same name without the suffix.
class TestCameraGen : public QObject
{
    Q_OBJECT

  private slots:
    void blockRowsSitWhereTheViewerReadsThem_data();
    void blockRowsSitWhereTheViewerReadsThem();
    void blockKeepsItsShape();
    void rawRowsReplaceAndExtend();

    void fileHasTheAskedSize_data();
    void fileHasTheAskedSize();
    void blockLiesInsideTheFileAtItsOffset();
    void fileWithoutBlockHoldsNoMarker();
    void exifOrientationTurnsThePicture_data();
    void exifOrientationTurnsThePicture();
    void impossibleOptionsGiveNothing_data();
    void impossibleOptionsGiveNothing();
    void sameOptionsGiveTheSameFile();
    void writesFiles();
    void patchedFrameSizeIsReported();
};

// The INT_MIN row makes every number print as wide as a signed int can (11 characters,
// "-2147483648") and pairs it with the longest aperture and model strings. That is the worst case
// for the 721-character window.
void TestCameraGen::blockRowsSitWhereTheViewerReadsThem_data()
{
    QTest::addColumn<int>("exposure");
    QTest::addColumn<bool>("flash");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QByteArray>("aperture");
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("zoom");

    QTest::newRow("defaults") << 8000 << false << 2 << QByteArray("F5.6") << QByteArray("DCHT")
                              << 547;
    QTest::newRow("flash, SHQ, DCHC, long end")
        << 33333 << true << 3 << QByteArray("F2.8") << QByteArray("DCHC") << 1332;
    QTest::newRow("SQ, short end")
        << 125000 << false << 1 << QByteArray("F16") << QByteArray("DCHT") << 257;
    // The widest numbers still leave row 26 within the 721 characters.
    QTest::newRow("widest numbers") << INT_MIN << true << INT_MIN << QByteArray("F22 (manual)")
                                    << QByteArray("VORNAK DCHC") << INT_MIN;
}

// Renders the block from the row values and reads it back through entriesOf the way the viewer
// would. Indices into e are row numbers, with the marker at row 0.
void TestCameraGen::blockRowsSitWhereTheViewerReadsThem()
{
    QFETCH(int, exposure);
    QFETCH(bool, flash);
    QFETCH(int, quality);
    QFETCH(QByteArray, aperture);
    QFETCH(QByteArray, model);
    QFETCH(int, zoom);

    InfoRows rows;
    rows.exposureMicros = exposure;
    rows.flash = flash;
    rows.quality = quality;
    rows.aperture = aperture;
    rows.model = model;
    rows.zoom = zoom;
    // The picture number is made as wide as possible too, so that row also pushes later rows
    // toward the window's limit.
    rows.pictureNumber = INT_MIN;
    const QByteArray block = infoBlockText(rows);

    const QList<QByteArray> e = entriesOf(block);
    // Zoom sits at row 26, so at least 27 entries are needed. Fewer means some earlier row's CR
    // landed past character 721.
    QVERIFY2(e.size() >= 27, QByteArray::number(e.size()).constData());
    QCOMPARE(e[0], QByteArray("picture info]"));
    QCOMPARE(e[2], "ExposureTime=" + QByteArray::number(exposure));
    // Only the last character of the flash row is checked (1 or 0), so its key name is left free.
    QCOMPARE(e[3].right(1), QByteArray(flash ? "1" : "0"));
    QCOMPARE(e[4], "QualityMode=" + QByteArray::number(quality));
    QCOMPARE(e[9], "Aperture=" + aperture);
    // The model row must end with the model's last four characters. For example, "VORNAK DCHC" and
    // "DCHC" both must end in DCHC.
    QCOMPARE(e[12].right(4), model.right(4));
    QCOMPARE(e[26], "Zoom=" + QByteArray::number(zoom));
}

// Equal counts of CRLF, CR and LF, all matching InfoBlockLines, prove there is no lone CR or LF.
// After the final CRLF is chopped, each line past the marker must hold exactly one "=".
void TestCameraGen::blockKeepsItsShape()
{
    const QByteArray block = infoBlockText(InfoRows());
    QVERIFY(block.startsWith("[picture info]\r\n"));
    QVERIFY(block.endsWith("\r\n"));
    QCOMPARE(block.count("\r\n"), InfoBlockLines);
    QCOMPARE(block.count('\r'), InfoBlockLines);
    QCOMPARE(block.count('\n'), InfoBlockLines);
    QVERIFY(!block.contains('\0'));
    const QList<QByteArray> lines = block.chopped(2).split('\n');
    for (int i = 1; i < lines.size(); ++i)
        QVERIFY2(lines[i].count('=') == 1, lines[i].constData());
}

// A rawRows entry replaces its row verbatim, with no "=" required, and can replace the marker. An
// index past the usual rows extends the block, with the rows in between left empty: here 29 and 30
// for index 31.
void TestCameraGen::rawRowsReplaceAndExtend()
{
    InfoRows rows;
    rows.marker = "[PICTURE INFO]";
    rows.rawRows[9] = "free text without an equals sign";
    rows.rawRows[12] = "Model=dcht";
    rows.rawRows[31] = "Tail=1";
    const QList<QByteArray> lines = infoBlockText(rows).chopped(2).split('\n');
    QCOMPARE(lines.size(), 32);
    QCOMPARE(lines[0], QByteArray("[PICTURE INFO]\r"));
    QCOMPARE(lines[9], QByteArray("free text without an equals sign\r"));
    QCOMPARE(lines[12], QByteArray("Model=dcht\r"));
    QCOMPARE(lines[29], QByteArray("\r"));
    QCOMPARE(lines[30], QByteArray("\r"));
    // The last row has no CR because chopped(2) removed the block's final CRLF.
    QCOMPARE(lines[31], QByteArray("Tail=1"));
}

// The rows cover landscape, portrait, square, the smallest possible picture, and a large one that
// must still come out at exactly the asked size.
void TestCameraGen::fileHasTheAskedSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("landscape") << QSize(160, 120);
    QTest::newRow("portrait") << QSize(90, 160);
    QTest::newRow("square") << QSize(64, 64);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("painted small, scaled up") << QSize(1800, 1000);
}

// Checks the JPEG start and end markers. The reader is given no format, so it must detect JPEG
// from content, report the size from the header and then decode to that same size.
void TestCameraGen::fileHasTheAskedSize()
{
    QFETCH(QSize, size);
    CameraJpegOptions o;
    o.width = size.width();
    o.height = size.height();
    o.infoBlock = infoBlockText(InfoRows());
    const QByteArray jpeg = makeCameraJpeg(o);
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QVERIFY(jpeg.endsWith("\xff\xd9"));

    QBuffer buf;
    buf.setData(jpeg);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), size);
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), size);
}

// Paddings run from none up to 65533 minus the block size, so block plus padding just fills the
// 65533-byte payload one JPEG segment can hold. At every padding the predicted offset, the bytes
// there and an 80 x 60 decode must all hold.
void TestCameraGen::blockLiesInsideTheFileAtItsOffset()
{
    const QByteArray block = infoBlockText(InfoRows());
    for (int padding : {0, 1, 15990, 65533 - int(block.size())}) {
        CameraJpegOptions o;
        o.width = 80;
        o.height = 60;
        o.infoBlock = block;
        o.infoPadding = padding;
        const QByteArray jpeg = makeCameraJpeg(o);
        QVERIFY2(!jpeg.isEmpty(), QByteArray::number(padding).constData());
        const qsizetype at = infoBlockOffset(o);
        QCOMPARE(jpeg.indexOf("[picture"), at);
        QCOMPARE(jpeg.mid(at, block.size()), block);
        QCOMPARE(sizeOf(jpeg, false), QSize(80, 60));
    }
}

// With no block, the offset is -1, and the marker text appears nowhere in any letter case, which
// is why toLower is used.
void TestCameraGen::fileWithoutBlockHoldsNoMarker()
{
    CameraJpegOptions o;
    o.width = 320;
    o.height = 240;
    const QByteArray jpeg = makeCameraJpeg(o);
    QVERIFY(!jpeg.isEmpty());
    QCOMPARE(infoBlockOffset(o), qsizetype(-1));
    QCOMPARE(jpeg.toLower().indexOf("[picture"), qsizetype(-1));
}

// EXIF orientations 5 to 8 swap width and height, so only those rows expect a turned size.
// Orientations 1 and 3 keep the stored size.
void TestCameraGen::exifOrientationTurnsThePicture_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("turned");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("1 upright") << 1 << false;
    QTest::newRow("3 upside down") << 3 << false;
    QTest::newRow("6 turned right") << 6 << true;
    QTest::newRow("8 turned left") << 8 << true;
    QTest::newRow("5 transposed") << 5 << true;
}

// The raw decode ignores the orientation, while auto-transform applies it. The block offset must
// stay the same with the orientation present.
void TestCameraGen::exifOrientationTurnsThePicture()
{
    QFETCH(int, orientation);
    QFETCH(bool, turned);
    CameraJpegOptions o;
    o.width = 120;
    o.height = 80;
    o.exifOrientation = orientation;
    o.infoBlock = infoBlockText(InfoRows());
    const QByteArray jpeg = makeCameraJpeg(o);
    QVERIFY(!jpeg.isEmpty());
    QCOMPARE(sizeOf(jpeg, false), QSize(120, 80));
    QCOMPARE(sizeOf(jpeg, true), turned ? QSize(80, 120) : QSize(120, 80));
    // The block stays where it was, ahead of the EXIF segment.
    QCOMPARE(jpeg.indexOf("[picture"), infoBlockOffset(o));
}

// Each row breaks one limit. The 10000 x 9000 row keeps both sides below the refused 30001, yet
// gives 90,000,000 pixels, so the total is refused. Orientations outside 0 to 8, negative padding,
// padding that overflows a segment once any block is added, and quality 101 are refused as well.
void TestCameraGen::impossibleOptionsGiveNothing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("quality");
    QTest::newRow("zero width") << 0 << 10 << 0 << 0 << 85;
    QTest::newRow("negative height") << 10 << -1 << 0 << 0 << 85;
    QTest::newRow("side too long") << 30001 << 10 << 0 << 0 << 85;
    QTest::newRow("too many pixels") << 10000 << 9000 << 0 << 0 << 85;
    QTest::newRow("orientation 9") << 10 << 10 << 9 << 0 << 85;
    QTest::newRow("negative orientation") << 10 << 10 << -1 << 0 << 85;
    QTest::newRow("block and padding overflow a segment") << 10 << 10 << 0 << 65533 << 85;
    QTest::newRow("negative padding") << 10 << 10 << 0 << -1 << 85;
    QTest::newRow("quality 101") << 10 << 10 << 0 << 0 << 101;
}

// Both the in-memory maker and the file writer must refuse: an empty result, false, and no file
// left on disk.
void TestCameraGen::impossibleOptionsGiveNothing()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, orientation);
    QFETCH(int, padding);
    QFETCH(int, quality);
    CameraJpegOptions o;
    o.width = width;
    o.height = height;
    o.exifOrientation = orientation;
    o.infoPadding = padding;
    o.quality = quality;
    o.infoBlock = infoBlockText(InfoRows());
    QVERIFY(makeCameraJpeg(o).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
    QVERIFY(!writeCameraJpeg(path, o));
    QVERIFY(!QFile::exists(path));
}

// The output depends only on the options: the same seed and light give identical bytes, and
// changing either one changes them.
void TestCameraGen::sameOptionsGiveTheSameFile()
{
    CameraJpegOptions o;
    o.width = 200;
    o.height = 150;
    o.seed = 7;
    o.light = Light::Evening;
    const QByteArray first = makeCameraJpeg(o);
    QCOMPARE(makeCameraJpeg(o), first);
    o.seed = 8;
    QVERIFY(makeCameraJpeg(o) != first);
    o.seed = 7;
    o.light = Light::Night;
    QVERIFY(makeCameraJpeg(o) != first);
}

// The written file must hold exactly what makeCameraJpeg returns. Writing into a folder that does
// not exist returns false.
void TestCameraGen::writesFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CameraJpegOptions o;
    o.width = 64;
    o.height = 48;
    o.infoBlock = infoBlockText(InfoRows());
    const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
    QVERIFY(writeCameraJpeg(path, o));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), makeCameraJpeg(o));

    QVERIFY(!writeCameraJpeg(dir.filePath(QStringLiteral("missing/PIC00002.JPG")), o));
}

// patchFrameSize rewrites the size in the frame header. The reader's size() reads the header only,
// so it reports 60000 x 40000 without decoding. The patch is refused for non-JPEG bytes (left
// untouched), a file cut to 20 bytes, a zero side, and a height of 70000, which exceeds the frame
// header's 16-bit field.
void TestCameraGen::patchedFrameSizeIsReported()
{
    CameraJpegOptions o;
    o.width = 32;
    o.height = 24;
    o.exifOrientation = 1;
    o.infoBlock = infoBlockText(InfoRows());
    QByteArray jpeg = makeCameraJpeg(o);
    QVERIFY(patchFrameSize(jpeg, 60000, 40000));
    QBuffer buf;
    buf.setData(jpeg);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "jpeg");
    QCOMPARE(reader.size(), QSize(60000, 40000));

    QByteArray notJpeg("GIF89a....");
    QVERIFY(!patchFrameSize(notJpeg, 10, 10));
    QCOMPARE(notJpeg, QByteArray("GIF89a...."));
    QByteArray cut = makeCameraJpeg(o).left(20);
    QVERIFY(!patchFrameSize(cut, 10, 10));
    QVERIFY(!patchFrameSize(jpeg, 0, 10));
    QVERIFY(!patchFrameSize(jpeg, 10, 70000));
}

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication, since only image codecs are needed and
// no widgets.
QTEST_GUILESS_MAIN(TestCameraGen)
#include "test_cameragen.moc"
