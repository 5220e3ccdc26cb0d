// SPDX-License-Identifier: GPL-3.0-or-later
// The picture loader: what it accepts, the size it decodes at, the sizes it
// reports, and that bad files give a null picture instead of a crash or hang.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

#include "pictures/loader.h"
#include "support/colourprofile.h"
#include "support/hugepictures.h"

using pictures::Picture;

namespace {

// Appends v as two bytes, high byte first, keeping only its low 16 bits; 0x0112 gives 0x01 then
// 0x12.
void appendBe16(QByteArray &bytes, int v)
{
    bytes += char((v >> 8) & 0xff);
    bytes += char(v & 0xff);
}

// The big-endian length counts its own two bytes but not the 0xFF and marker bytes, so a 32-byte
// payload is stored with length 34. A payload over 65533 bytes would not fit the 16-bit field.
void appendSegment(QByteArray &jpeg, uchar marker, const QByteArray &payload)
{
    jpeg += char(0xff);
    jpeg += char(marker);
    appendBe16(jpeg, int(payload.size()) + 2);
    jpeg += payload;
}

// A picture with some structure: a diagonal gradient.
QImage gradientImage(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // Every byte of each row up to bytesPerLine is set, padding included, because a new QImage
    // starts uninitialised. x / 4 gives the four bytes of an RGB32 pixel one value, while a
    // Grayscale8 row repeats each value over four pixels; values wrap at 256.
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        const int bytes = int(image.bytesPerLine());
        for (int x = 0; x < bytes; ++x)
            line[x] = uchar((x / 4 + y) & 0xff);
    }
    return image;
}

// Encodes at quality 85 into memory; a failed save leaves the array empty.
QByteArray jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Big fixtures are grey to keep the test light.
QByteArray jpegOfSize(QSize size)
{
    // The product is taken in 64 bits. 6000 x 4000 is 24 million pixels, so the 24 MP rows are
    // grey, while 1600 x 1200 (1.92 million) stays in colour.
    const bool big = qint64(size.width()) * size.height() > 2'000'000;
    return jpegBytes(gradientImage(size, big ? QImage::Format_Grayscale8 : QImage::Format_RGB32));
}

// An APP1 segment holding nothing but the EXIF orientation tag.
QByteArray exifOrientationSegment(int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8); // big-endian, first IFD at 8
    appendBe16(tiff, 1);                      // one entry
    appendBe16(tiff, 0x0112);                 // Orientation
    appendBe16(tiff, 3);                      // SHORT
    tiff += QByteArray("\0\0\0\x01", 4);      // count 1
    appendBe16(tiff, orientation);
    // Pads the entry's four-byte value field after the two-byte SHORT.
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    QByteArray segment;
    // The payload is "Exif", two zero bytes and the 26-byte TIFF block, so the segment takes 2 + 2
    // + 6 + 26 = 36 bytes. planKeepsTheFileItOpened relies on the TIFF block starting 10 bytes in.
    appendSegment(segment, 0xe1, QByteArray("Exif\0\0", 6) + tiff);
    return segment;
}

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // Splices the segment right after the two-byte start-of-image marker, ahead of every segment
    // the encoder wrote.
    return jpeg.left(2) + exifOrientationSegment(orientation) + jpeg.mid(2);
}

// A hand-made baseline JPEG whose header claims `size`: one grey component,
// Huffman tables of a single one-bit code, and a few bytes of scan data.
QByteArray craftedJpeg(QSize size)
{
    QByteArray jpeg("\xff\xd8", 2);
    appendSegment(jpeg, 0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'));
    QByteArray sof;
    sof += char(8);
    // Height goes before width, each in 16 bits, so a claimed side above 65535 cannot be written.
    appendBe16(sof, size.height());
    appendBe16(sof, size.width());
    sof += QByteArray("\x01\x01\x11\x00", 4);
    appendSegment(jpeg, 0xc0, sof);
    // Sixteen counts of codes per length (one code of length one, none longer), followed by its
    // single symbol.
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    appendSegment(jpeg, 0xc4, QByteArray(1, '\x00') + oneCode); // DC 0
    appendSegment(jpeg, 0xc4, QByteArray(1, '\x10') + oneCode); // AC 0
    appendSegment(jpeg, 0xda, QByteArray("\x01\x01\x00\x00\x3f\x00", 6));
    // Partial 8 x 8 blocks round up: 640 x 480 gives 80 x 60 = 4800 blocks, 9600 bits, 1200 bytes.
    // The count is kept in 64 bits and the data capped at 4096 bytes, so the 60000 x 60000 header
    // (56,250,000 blocks) still makes a file of a few kilobytes.
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    jpeg += QByteArray(int(std::min<qint64>((blocks * 2 + 7) / 8, 4096)), '\0'); // two bits a block
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written. An empty array still leaves an
    // empty file behind, which is how the "empty" fixture is made.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs each private slot as a test function, calling its _data slot first to build the
// rows.
class TestPictureLoader : public QObject
{
    Q_OBJECT

  private slots:
    // Runs once, before the first test function.
    void initTestCase() { pictures::setUpPictureLoading(); }
    // init and cleanup run around every test function and every data row. Each row therefore gets
    // a fresh temporary directory, so the fixed file names never meet an earlier row's file, and
    // resetting the pointer deletes the directory with its contents.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void load_data();
    void load();
    void exifTurnIsAppliedToTheReducedDecode();
    void decodeBudget_data();
    void decodeBudget();
    void colourProfiles_data();
    void colourProfiles();
    void colourProfileWhateverTheTurn_data();
    void colourProfileWhateverTheTurn();
    void directDecodeMatchesQtReader_data();
    void directDecodeMatchesQtReader();
    void planKeepsTheFileItOpened();
    void reducedScale_data();
    void reducedScale();
    void hmmAndOrientation_data();
    void hmmAndOrientation();
    void orientationKeepsTheSign();

  private:
    QString makeFixture(const QString &kind, QSize size, int exif);
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Returns the path for one load row, or an empty string when the fixture could not be made, which
// load turns into a failure. Most kinds end in the shared write to PIC00001.JPG. png, missing,
// directory and fifo return their own path without reaching that write, and a kind not listed,
// such as "empty", writes zero bytes.
QString TestPictureLoader::makeFixture(const QString &kind, QSize size, int exif)
{
    const QString path = m_dir->filePath(QStringLiteral("PIC00001.JPG"));
    QByteArray bytes;
    if (kind == u"jpeg")
        bytes = exif ? withExifOrientation(jpegOfSize(size), exif) : jpegOfSize(size);
    else if (kind == u"gif")
        bytes = testing::checkGif(size);
    else if (kind == u"crafted")
        bytes = craftedJpeg(size);
    else if (kind == u"truncated data") {
        const QByteArray whole = jpegOfSize(size);
        // The header survives whole; only the scan data is cut.
        bytes = whole.left(whole.size() / 2);
    } else if (kind == u"truncated header")
        bytes = jpegOfSize(size).left(40);
    else if (kind == u"text")
        bytes = "This is not a picture.\n";
    else if (kind == u"png") {
        // PNG content under a .JPG name, so the loader has to judge by content.
        gradientImage(size, QImage::Format_RGB32).save(path, "PNG");
        return path;
    } else if (kind == u"missing") {
        return m_dir->filePath(QStringLiteral("gone.jpg"));
    } else if (kind == u"directory") {
        const QString folder = m_dir->filePath(QStringLiteral("folder.jpg"));
        QDir().mkdir(folder);
        return folder;
    } else if (kind == u"fifo") {
        // Opening a pipe for reading waits for a writer that never comes.
        const QString fifo = m_dir->filePath(QStringLiteral("pipe.jpg"));
        // Mode 0600 gives the owner read and write. On failure the empty path makes load fail at
        // its fixture check.
        if (mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return {};
        return fifo;
    }
    // "empty" writes nothing.
    if (!writeFile(path, bytes))
        return {};
    return path;
}

void TestPictureLoader::load_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size"); // as stored in the file
    QTest::addColumn<int>("exif");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<QSize>("hmm");
    QTest::addColumn<QString>("reason"); // in the log, when it does not load

    // A default QSize is invalid. Rows that must not load use it, and load compares sizes only for
    // rows that load.
    const QSize none;
    // Decode size: the smallest of 1/1, 1/2, 1/4, 1/8 still covering 547 x 410 times dpr.
    QTest::newRow("24 MP decodes at 1/8") << "jpeg" << QSize(6000, 4000) << 0 << 1.0 << true
                                          << QSize(750, 500) << QSize(158750, 105833) << QString();
    // At dpr 2 the target becomes 1094 x 820. 750 falls short of it, so a quarter gives 1500 x
    // 1000.
    QTest::newRow("24 MP at dpr 2 decodes at 1/4")
        << "jpeg" << QSize(6000, 4000) << 0 << 2.0 << true << QSize(1500, 1000)
        << QSize(158750, 105833) << QString();
    // 547 x 1.5 = 820.5 needs at least 821, again more than 750, so a quarter is used here too.
    QTest::newRow("24 MP at dpr 1.5 decodes at 1/4")
        << "jpeg" << QSize(6000, 4000) << 0 << 1.5 << true << QSize(1500, 1000)
        << QSize(158750, 105833) << QString();
    // Decoded sides round down (6001 / 8 gives 750), but hmm comes from the stored sides: 6001
    // gives 158776 and 4003 gives 105913.
    QTest::newRow("sides not a multiple of 8")
        << "jpeg" << QSize(6001, 4003) << 0 << 1.0 << true << QSize(750, 500)
        << QSize(158776, 105913) << QString();
    QTest::newRow("2 MP decodes at 1/2") << "jpeg" << QSize(1600, 1200) << 0 << 1.0 << true
                                         << QSize(800, 600) << QSize(42333, 31750) << QString();
    QTest::newRow("exactly the view decodes whole")
        << "jpeg" << QSize(547, 410) << 0 << 1.0 << true << QSize(547, 410) << QSize(14473, 10848)
        << QString();
    // 800 / 2 = 400 is under 547, so the picture stays whole.
    QTest::newRow("half would fall short") << "jpeg" << QSize(800, 600) << 0 << 1.0 << true
                                           << QSize(800, 600) << QSize(21167, 15875) << QString();
    QTest::newRow("smaller than the view") << "jpeg" << QSize(160, 120) << 0 << 1.0 << true
                                           << QSize(160, 120) << QSize(4233, 3175) << QString();
    // The long side is compared with the long side: 1600 / 2 = 800 covers 547 and 1200 / 2 = 600
    // covers 410.
    QTest::newRow("portrait") << "jpeg" << QSize(1200, 1600) << 0 << 1.0 << true << QSize(600, 800)
                              << QSize(31750, 42333) << QString();
    QTest::newRow("square") << "jpeg" << QSize(500, 500) << 0 << 1.0 << true << QSize(500, 500)
                            << QSize(13229, 13229) << QString();
    // EXIF: sizes are reported upright, and the decode is still reduced.
    QTest::newRow("exif 6 turns landscape upright")
        << "jpeg" << QSize(1600, 1200) << 6 << 1.0 << true << QSize(600, 800) << QSize(31750, 42333)
        << QString();
    // The 24 MP picture is still reduced by 8 to 750 x 500, then reported upright as 500 x 750,
    // with hmm swapped to match.
    QTest::newRow("exif 8 on 24 MP") << "jpeg" << QSize(6000, 4000) << 8 << 1.0 << true
                                     << QSize(500, 750) << QSize(105833, 158750) << QString();
    QTest::newRow("exif 3 keeps the shape") << "jpeg" << QSize(1600, 1200) << 3 << 1.0 << true
                                            << QSize(800, 600) << QSize(42333, 31750) << QString();
    // GIFs of this size are not reduced. In the dpr 2 row the ratio is set on the image while its
    // pixel size stays 20 x 40.
    QTest::newRow("gif") << "gif" << QSize(40, 20) << 0 << 1.0 << true << QSize(40, 20)
                         << QSize(1058, 529) << QString();
    QTest::newRow("gif at dpr 2") << "gif" << QSize(20, 40) << 0 << 2.0 << true << QSize(20, 40)
                                  << QSize(529, 1058) << QString();
    // Qt fills a truncated scan with grey and keeps the picture.
    QTest::newRow("truncated scan data") << "truncated data" << QSize(800, 600) << 0 << 1.0 << true
                                         << QSize(800, 600) << QSize(21167, 15875) << QString();
    // The hand-made header decodes when its size is sane, so the refusals
    // below are for the size alone.
    QTest::newRow("hand-made header, sane size")
        << "crafted" << QSize(640, 480) << 0 << 1.0 << true << QSize(640, 480)
        << QSize(16933, 12700) << QString();
    // Each crafted refusal names the claimed size. The 40000 x 100 row shows one long side is
    // enough to be refused.
    QTest::newRow("header claims 60000 x 60000")
        << "crafted" << QSize(60000, 60000) << 0 << 1.0 << false << none << none
        << QString("claims a size of 60000 x 60000");
    QTest::newRow("header claims 400 MP")
        << "crafted" << QSize(20000, 20000) << 0 << 1.0 << false << none << none
        << QString("claims a size of 20000 x 20000");
    QTest::newRow("header claims a side of 40000")
        << "crafted" << QSize(40000, 100) << 0 << 1.0 << false << none << none
        << QString("claims a size of 40000 x 100");
    // A header cut short has its own reason, apart from the not-a-picture cases below.
    QTest::newRow("truncated header")
        << "truncated header" << QSize(800, 600) << 0 << 1.0 << false << none << none
        << QString("JPEG header cut short or damaged");
    QTest::newRow("empty file") << "empty" << none << 0 << 1.0 << false << none << none
                                << QString("empty file");
    QTest::newRow("text named .jpg")
        << "text" << none << 0 << 1.0 << false << none << none << QString("not a picture");
    QTest::newRow("png named .jpg") << "png" << QSize(64, 48) << 0 << 1.0 << false << none << none
                                    << QString("a PNG picture, not a JPEG or GIF");
    // For a missing file the expected reason is the system's error text.
    QTest::newRow("missing file") << "missing" << none << 0 << 1.0 << false << none << none
                                  << QString("No such file or directory");
    QTest::newRow("folder named .jpg") << "directory" << none << 0 << 1.0 << false << none << none
                                       << QString("it is a folder, not a file");
    // The pipe must be refused by what it is, rather than left waiting on an open that never
    // returns.
    QTest::newRow("pipe named .jpg") << "fifo" << none << 0 << 1.0 << false << none << none
                                     << QString("it is a pipe, not a file");
}

void TestPictureLoader::load()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(int, exif);
    QFETCH(qreal, dpr);
    QFETCH(bool, ok);
    QFETCH(QSize, decoded);
    QFETCH(QSize, hmm);
    QFETCH(QString, reason);

    const QString path = makeFixture(kind, size, exif);
    // An empty path means makeFixture could not build the file.
    QVERIFY2(!path.isEmpty(), "fixture");

    // A picture that does not load says why, once; one that loads says
    // nothing.
    if (ok)
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^cannot show")));
    else
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^cannot show ") +
                                                QRegularExpression::escape(path) + " - .*" +
                                                QRegularExpression::escape(reason)));
    // Every row decodes for the largest view with the row's dpr.
    const Picture picture = pictures::loadPicture(path, pictures::LargestView, dpr);
    // A null picture is the only failure signal; both hmm must then be zero.
    QCOMPARE(picture.isNull(), !ok);
    if (!ok) {
        QCOMPARE(picture.widthHmm, 0);
        QCOMPARE(picture.heightHmm, 0);
        return;
    }
    QCOMPARE(picture.image.size(), decoded);
    QCOMPARE(QSize(picture.widthHmm, picture.heightHmm), hmm);
    // The ratio must equal dpr exactly, for GIFs as well as JPEGs.
    QCOMPARE(picture.image.devicePixelRatio(), dpr);
    // (a > b) - (a < b) gives 1, 0 or -1. orientationOf must agree in sign with the reported hmm,
    // so it is positive for 158750 x 105833.
    const int sign = (hmm.width() > hmm.height()) - (hmm.width() < hmm.height());
    const int orientation = pictures::orientationOf(picture);
    QCOMPARE((orientation > 0) - (orientation < 0), sign);
}

// The reduced decode must be turned too: orientation 6 turns the stored
// picture a quarter clockwise, so its dark left half ends up on top.
void TestPictureLoader::exifTurnIsAppliedToTheReducedDecode()
{
    // 4800 x 3600 reduces by 8 to 600 x 450 for the largest view, and the turn makes that 450 x
    // 600.
    QImage stored(4800, 3600, QImage::Format_Grayscale8);
    stored.fill(255);
    for (int y = 0; y < stored.height(); ++y)
        memset(stored.scanLine(y), 0, stored.width() / 2);
    const QString path = m_dir->filePath(QStringLiteral("turned.jpg"));
    QVERIFY(writeFile(path, withExifOrientation(jpegBytes(stored), 6)));

    const Picture picture = pictures::loadPicture(path, pictures::LargestView, 1.0);
    QCOMPARE(picture.image.size(), QSize(450, 600));
    const QImage &upright = picture.image;
    // After the turn the dark half fills rows 0 to 299. The points sit 200 rows either side of
    // that edge, and the 64 and 192 thresholds leave room for JPEG blur.
    QVERIFY(qGray(upright.pixel(225, 100)) < 64);
    QVERIFY(qGray(upright.pixel(225, 500)) > 192);
    QVERIFY(picture.widthHmm < picture.heightHmm);
}

// Small files whose header claims a decode beyond the budget are refused
// before decoding; big ones within it still load.
void TestPictureLoader::decodeBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QSize>("decoded"); // when it loads
    const QSize none;
    QTest::newRow("progressive 10000 x 12000, components at full size")
        << testing::jpegClaiming(QSize(10000, 12000), true) << false << none;
    QTest::newRow("progressive 9000 x 9000, components at full size")
        << testing::jpegClaiming(QSize(9000, 9000), true) << false << none;
    // The same claimed size is refused as progressive yet loads as baseline, at 1250 x 1500, so
    // the cost depends on more than the sides.
    QTest::newRow("baseline 10000 x 12000")
        << testing::jpegClaiming(QSize(10000, 12000), false) << true << QSize(1250, 1500);
    // 4000 / 8 = 500 is under 547, so a quarter gives 1000 x 750.
    QTest::newRow("progressive 4000 x 3000")
        << testing::jpegClaiming(QSize(4000, 3000), true) << true << QSize(1000, 750);
    QTest::newRow("GIF 8000 x 8000 that keeps a second frame buffer")
        << testing::oneColourGif(QSize(8000, 8000), true) << false << none;
    QTest::newRow("GIF 12000 x 12000")
        << testing::oneColourGif(QSize(12000, 12000)) << false << none;
    // libjpeg skips stray bytes between segments, and so must the header's
    // reader.
    QByteArray stray = jpegOfSize(QSize(800, 600));
    // Bytes 4 and 5 are the big-endian length of the first segment after start-of-image. It counts
    // its own two bytes, so 4 + length lands just past that segment, and three zero bytes go
    // there.
    stray.insert(4 + ((uchar(stray[4]) << 8) | uchar(stray[5])), QByteArray(3, '\0'));
    QTest::newRow("stray bytes between segments") << stray << true << QSize(800, 600);
    // GIFs are decoded whole and kept at the size a JPEG would be decoded at.
    QTest::newRow("GIF 2000 x 1500")
        << testing::oneColourGif(QSize(2000, 1500)) << true << QSize(1000, 750);
    QTest::newRow("GIF 2000 x 1500 that keeps a second frame buffer")
        << testing::oneColourGif(QSize(2000, 1500), true) << true << QSize(1000, 750);
    QTest::newRow("GIF 1000 x 800")
        << testing::oneColourGif(QSize(1000, 800)) << true << QSize(1000, 800);
}

void TestPictureLoader::decodeBudget()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QSize, decoded);
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir->filePath(QStringLiteral("PIC00001.JPG"));
    QVERIFY(writeFile(path, bytes));

    // Planning comes first, and the plan alone must already tell whether the file will load.
    const pictures::DecodePlan plan = pictures::planPicture(path, pictures::LargestView, 1.0);
    QCOMPARE(plan.willLoad(), ok);
    QCOMPARE(plan.cost > 0, ok);
    // << binds tighter than <=, so the cost is compared with the budget turned from megabytes into
    // bytes; refused plans must stay within it too.
    QVERIFY(plan.cost <= qint64(pictures::DecodeBudgetMB) << 20);
    // The message is expected only after planning, so decodePicture must be what reports the
    // refusal.
    if (!ok)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot show .* - (claims a size of "
                                                              "|decoding .* more than the loader "
                                                              "allows)"));
    const Picture picture = pictures::decodePicture(plan);
    QCOMPARE(picture.isNull(), !ok);
    if (ok)
        QCOMPARE(picture.image.size(), decoded);
}

// Pictures with a colour profile reach the screen in sRGB; pictures without
// one (or with sRGB's) are left as decoded, and so are those whose profile
// is larger than any camera's, which the log tells.
void TestPictureLoader::colourProfiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QColor>("shown");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<qint64>("profileBytes"); // as the plan counts them
    QTest::addColumn<bool>("converted");
    const QColor green(60, 160, 60);
    const QColor adobeGreen(0, 161, 46);
    const QByteArray small = testing::plainJpeg(QSize(64, 48), green);
    const QByteArray big = testing::plainJpeg(QSize(1600, 1200), green);
    // The exact size of Qt's own Adobe RGB profile, which the plan must count for the rows that
    // embed it plainly.
    const qint64 adobeBytes = QColorSpace(QColorSpace::AdobeRgb).iccProfile().size();
    const qint64 limit = pictures::MaxColourProfileBytes;
    QTest::newRow("no profile") << small << green << QSize(64, 48) << qint64(0) << false;
    QTest::newRow("sRGB profile") << testing::withColourProfile(small, QColorSpace::SRgb) << green
                                  << QSize(64, 48)
                                  << qint64(QColorSpace(QColorSpace::SRgb).iccProfile().size())
                                  << true;
    QTest::newRow("Adobe RGB") << testing::withColourProfile(small, QColorSpace::AdobeRgb)
                               << adobeGreen << QSize(64, 48) << adobeBytes << true;
    QTest::newRow("Display P3") << testing::withColourProfile(small, QColorSpace::DisplayP3)
                                << QColor(0, 163, 40) << QSize(64, 48)
                                << qint64(QColorSpace(QColorSpace::DisplayP3).iccProfile().size())
                                << true;
    QTest::newRow("Adobe RGB, reduced decode")
        << testing::withColourProfile(big, QColorSpace::AdobeRgb) << adobeGreen << QSize(800, 600)
        << adobeBytes << true;
    // Here the plan must count 200,000 bytes rather than the profile's own size.
    QTest::newRow("Adobe RGB in 1,000 pieces")
        << testing::withColourProfile(small, QColorSpace::AdobeRgb, 200'000, 200) << adobeGreen
        << QSize(64, 48) << qint64(200'000) << true;
    // The boundary pair: a profile exactly at the limit is converted, and one byte more is left as
    // decoded, showing the plain green.
    QTest::newRow("Adobe RGB of the largest size allowed")
        << testing::withColourProfile(small, QColorSpace::AdobeRgb, limit) << adobeGreen
        << QSize(64, 48) << limit << true;
    QTest::newRow("Adobe RGB a byte larger: shown as decoded")
        << testing::withColourProfile(small, QColorSpace::AdobeRgb, limit + 1) << green
        << QSize(64, 48) << limit + 1 << false;
    QTest::newRow("Adobe RGB a byte larger, reduced decode")
        << testing::withColourProfile(big, QColorSpace::AdobeRgb, limit + 1) << green
        << QSize(800, 600) << limit + 1 << false;
}

void TestPictureLoader::colourProfiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, shown);
    QFETCH(QSize, decoded);
    QFETCH(qint64, profileBytes);
    QFETCH(bool, converted);
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir->filePath(QStringLiteral("PIC00001.JPG"));
    QVERIFY(writeFile(path, bytes));

    // The profile counts into the decode's cost while it is read: against
    // the same picture without one (the big ones decode at half size).
    const QSize stored = decoded.width() > 100 ? decoded * 2 : decoded;
    const QString plainPath = m_dir->filePath(QStringLiteral("plain.jpg"));
    QVERIFY(writeFile(plainPath, testing::plainJpeg(stored, QColor(60, 160, 60))));
    const pictures::DecodePlan plain = pictures::planPicture(plainPath, pictures::LargestView, 1.0);
    const pictures::DecodePlan plan = pictures::planPicture(path, pictures::LargestView, 1.0);
    QVERIFY(plan.willLoad());
    QCOMPARE(plan.profileBytes, profileBytes);
    // unconverted is non-empty only for a profile that is present but not converted, which here
    // means the rows one byte over the limit.
    QCOMPARE(plan.unconverted.isEmpty(), converted || profileBytes == 0);
    // A converted profile adds at least its size to the cost; an unconverted one adds nothing
    // against the plain file.
    if (converted)
        QVERIFY(plan.cost - plain.cost >= profileBytes);
    else
        QCOMPARE(plan.cost, plain.cost);

    // From here any warning fails. The info message for an oversized profile is still required,
    // worded with its byte count.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    if (!plan.unconverted.isEmpty()) {
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^showing ") +
                                                QRegularExpression::escape(path) +
                                                " without colour conversion - its colour profile "
                                                "takes \\d+ bytes, more than the 4 MB the loader "
                                                "allows$"));
    }
    const Picture picture = pictures::decodePicture(plan);
    QCOMPARE(picture.image.size(), decoded);
    // Only the centre pixel is checked, within 3 a channel for JPEG rounding.
    const QColor c = picture.image.pixelColor(decoded.width() / 2, decoded.height() / 2);
    QVERIFY2(
        qAbs(c.red() - shown.red()) <= 3 && qAbs(c.green() - shown.green()) <= 3 &&
            qAbs(c.blue() - shown.blue()) <= 3,
        qPrintable(QStringLiteral("shown as %1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue())));
    // Matches the rows showing plain green at 64 x 48: no profile, sRGB's profile, and the
    // oversized one. Colour spaces are cleared on both sides and the ratio reset to 1 before the
    // two are compared as RGB32.
    if (shown == QColor(60, 160, 60) && decoded == QSize(64, 48)) {
        // Exactly what Qt's own decode gives.
        QImage plain(path);
        plain.setColorSpace(QColorSpace());
        QImage ours = picture.image;
        ours.setColorSpace(QColorSpace());
        ours.setDevicePixelRatio(1);
        QCOMPARE(ours.convertToFormat(QImage::Format_RGB32),
                 plain.convertToFormat(QImage::Format_RGB32));
    }
}

// Every Exif turn converts the colours: a flat Adobe RGB picture shows the
// same sRGB colour in its centre, turned or not.
void TestPictureLoader::colourProfileWhateverTheTurn_data()
{
    QTest::addColumn<int>("exif");
    // One row for each EXIF orientation, 1 to 8.
    for (int exif = 1; exif <= 8; ++exif)
        QTest::addRow("orientation %d", exif) << exif;
}

void TestPictureLoader::colourProfileWhateverTheTurn()
{
    QFETCH(int, exif);
    const QByteArray flat = testing::plainJpeg(QSize(64, 48), QColor(60, 160, 60));
    const QString path = m_dir->filePath(QStringLiteral("PIC00001.JPG"));
    QVERIFY(writeFile(
        path, testing::withColourProfile(withExifOrientation(flat, exif), QColorSpace::AdobeRgb)));
    const Picture picture = pictures::loadPicture(path, pictures::LargestView, 1.0);
    // Orientations 5 to 8 swap the sides.
    QCOMPARE(picture.image.size(), exif >= 5 ? QSize(48, 64) : QSize(64, 48));
    const QColor c =
        picture.image.pixelColor(picture.image.width() / 2, picture.image.height() / 2);
    // The Adobe RGB green must show as 0,161,46 in sRGB, whichever turn.
    QVERIFY2(
        qAbs(c.red() - 0) <= 3 && qAbs(c.green() - 161) <= 3 && qAbs(c.blue() - 46) <= 3,
        qPrintable(QStringLiteral("shown as %1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue())));
}

// The direct decode into the screen's format shows exactly what Qt's
// reader and a conversion after it showed, at full and reduced size (sides
// not a multiple of the scale are shrunk the same way), for every Exif turn,
// with and without a colour profile, progressive or not, and for a file cut
// short; a scan that libjpeg gives up on is damaged for both.
void TestPictureLoader::directDecodeMatchesQtReader_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("exif");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QSize>("largestView");
    QTest::addColumn<QSize>("decoded");          // before the turn
    const QSize reduced = pictures::LargestView; // 1203 x 853 at 1/2, shrunk from 602 x 427
    // 8 orientations x 2 profile choices x 2 views make 32 rows, then five more. An invalid view
    // keeps the whole 1203 x 853. The largest view gives half, since 601 and 426 cover 547 x 410
    // while a quarter (300 x 213) does not.
    for (int exif = 1; exif <= 8; ++exif) {
        for (bool profile : {false, true}) {
            for (const QSize &view : {QSize(), reduced}) {
                QTest::addRow("orientation %d%s, %s", exif, profile ? ", Adobe RGB" : "",
                              view.isValid() ? "reduced" : "full")
                    << "baseline" << exif << profile << view
                    << (view.isValid() ? QSize(601, 426) : QSize(1203, 853));
            }
        }
    }
    QTest::newRow("progressive, reduced")
        << "progressive" << 6 << true << reduced << QSize(601, 426);
    QTest::newRow("no chroma subsampling, full")
        << "444" << 1 << false << QSize() << QSize(1203, 853);
    QTest::newRow("cut short, reduced") << "truncated" << 1 << false << reduced << QSize(601, 426);
    QTest::newRow("cut short, progressive")
        << "truncated progressive" << 3 << true << QSize() << QSize(1203, 853);
    // An invalid decoded size marks the row where both decoders must fail.
    QTest::newRow("damaged scan") << "damaged" << 1 << false << reduced << QSize();
}

void TestPictureLoader::directDecodeMatchesQtReader()
{
    QFETCH(QString, variant);
    QFETCH(int, exif);
    QFETCH(bool, profile);
    QFETCH(QSize, largestView);
    QFETCH(QSize, decoded);

    // Colours that change in both directions, with noise, like a photo.
    QImage scene(1203, 853, QImage::Format_RGB32);
    // A fixed seed and a linear congruential step make every run encode the same scene; unsigned
    // overflow wraps. Five bits of the state give n from -16 to 15.
    quint32 noise = 12345;
    for (int y = 0; y < scene.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            noise = noise * 1103515245 + 12345;
            const int n = int((noise >> 16) & 31) - 16;
            line[x] = qRgb(std::clamp(x / 5 + n, 0, 255), std::clamp(y / 4 + n, 0, 255),
                           std::clamp((x + y) / 9 - n, 0, 255));
        }
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(variant == u"444" ? 100 : 85);
        // The damaged variant is also written progressive, because its damage goes into the second
        // scan marker, and it relies on that second marker being present.
        writer.setProgressiveScanWrite(variant.contains(u"progressive") || variant == u"damaged");
        QVERIFY(writer.write(scene));
    }
    bytes = withExifOrientation(bytes, exif);
    if (profile)
        bytes = testing::withColourProfile(bytes, QColorSpace::AdobeRgb);
    if (variant.startsWith(u"truncated"))
        bytes.truncate(bytes.size() * 3 / 5);
    if (variant == u"damaged") {
        // The second scan names a component the frame does not have.
        const qsizetype first = bytes.indexOf("\xFF\xDA");
        const qsizetype second = bytes.indexOf("\xFF\xDA", first + 2);
        QVERIFY(second > 0);
        // Offset 5 passes the marker, the two-byte length and the component count, reaching the
        // first component selector.
        bytes[second + 5] = '\x09';
    }
    const QString path = m_dir->filePath(QStringLiteral("PIC00001.JPG"));
    QVERIFY(writeFile(path, bytes));

    // Each decoder gets its own plan of the same file at the row's view.
    auto decodeWith = [&](pictures::JpegDecoder decoder) {
        const pictures::DecodePlan plan = pictures::planPicture(path, largestView, 1.0);
        return pictures::decodePicture(plan, decoder);
    };
    if (variant == u"damaged") {
        // Two warnings are expected, one from each decoder.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot show ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot show ")));
    }
    const Picture direct = decodeWith(pictures::JpegDecoder::Direct);
    const Picture qt = decodeWith(pictures::JpegDecoder::QtReader);
    if (!decoded.isValid()) {
        QVERIFY(direct.isNull());
        QVERIFY(qt.isNull());
        // Both decoders must give the same problem text.
        QCOMPARE(direct.problem, QStringLiteral("JPEG picture is damaged"));
        QCOMPARE(direct.problem, qt.problem);
        return;
    }
    // decoded is the size before the turn, so orientations 5 to 8 swap it.
    const QSize upright = exif >= 5 ? decoded.transposed() : decoded;
    QCOMPARE(qt.image.size(), upright);
    QCOMPARE(direct.image.size(), upright);
    QCOMPARE(direct.image.format(), QImage::Format_RGB32);
    // The colour space and both hmm must match as well as the pixels.
    QCOMPARE(direct.image.colorSpace(), qt.image.colorSpace());
    QCOMPARE(direct.widthHmm, qt.widthHmm);
    QCOMPARE(direct.heightHmm, qt.heightHmm);
    // Keeps the largest channel difference and the first pixel that reached it, so a failure says
    // where. Any difference at all fails the row.
    int worst = 0;
    QPoint where;
    for (int y = 0; y < upright.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(direct.image.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(qt.image.constScanLine(y));
        for (int x = 0; x < upright.width(); ++x) {
            const int d =
                std::max({qAbs(qRed(a[x]) - qRed(b[x])), qAbs(qGreen(a[x]) - qGreen(b[x])),
                          qAbs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > worst) {
                worst = d;
                where = QPoint(x, y);
            }
        }
    }
    QVERIFY2(
        worst == 0,
        qPrintable(
            QStringLiteral("differs by %1 at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
}

// The plan decodes the file it opened, even when the name is given to
// another file in between; and it finds the Exif segment for its readers.
void TestPictureLoader::planKeepsTheFileItOpened()
{
    const QString path = m_dir->filePath(QStringLiteral("PIC00001.JPG"));
    const QByteArray exif = exifOrientationSegment(6);
    // insert(2, ...) puts the segment after start-of-image, as withExifOrientation does.
    QVERIFY(writeFile(path, jpegOfSize(QSize(1600, 1200)).insert(2, exif)));
    const pictures::DecodePlan plan = pictures::planPicture(path, pictures::LargestView, 1.0);
    QVERIFY(plan.willLoad());
    QCOMPARE(plan.format, pictures::PictureFormat::Jpeg);
    QCOMPARE(plan.stored, QSize(1600, 1200));
    QCOMPARE(plan.upright, QSize(1200, 1600));
    // 1600 / 2 = 800 and 1200 / 2 = 600 cover 547 x 410, while a quarter (400 wide) does not.
    QCOMPARE(plan.scale, 2);
    // exifBytes must give the TIFF block, which is the segment without its first 10 bytes.
    QCOMPARE(pictures::exifBytes(plan), exif.mid(10));

    // The name now points at a text file. The plan must still decode the JPEG it opened, and do so
    // twice.
    QVERIFY(QFile::remove(path));
    QVERIFY(writeFile(path, "This is not a picture.\n"));
    const Picture picture = pictures::decodePicture(plan);
    QCOMPARE(picture.image.size(), QSize(600, 800));
    QCOMPARE(pictures::decodePicture(plan).image.size(), QSize(600, 800)); // decoded again
}

void TestPictureLoader::reducedScale_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<int>("scale");

    const QSize view = pictures::LargestView;
    // 4376 / 8 = 547 and 3280 / 8 = 410 exactly.
    QTest::newRow("eighth just covers") << QSize(4376, 3280) << view << 1.0 << 8;
    // 4375 / 8 = 546.875 is not rounded up, so the eighth falls short.
    QTest::newRow("eighth one pixel short") << QSize(4375, 3280) << view << 1.0 << 4;
    // 3279 / 8 is under 410, however ample the long side is.
    QTest::newRow("short side decides") << QSize(8000, 3279) << view << 1.0 << 4;
    QTest::newRow("portrait compares long with long") << QSize(3280, 4376) << view << 1.0 << 8;
    QTest::newRow("half") << QSize(1094, 820) << view << 1.0 << 2;
    QTest::newRow("whole") << QSize(1093, 820) << view << 1.0 << 1;
    // At dpr 2 the target doubles to 1094 x 820, and 8752 / 8 = 1094.
    QTest::newRow("dpr 2") << QSize(8752, 6560) << view << 2.0 << 8;
    QTest::newRow("dpr 2, a pixel short") << QSize(8751, 6560) << view << 2.0 << 4;
    // 547 x 1.1 = 601.7 rounds up to 602. 4800 / 8 = 600 falls short, so a quarter (1200) is used.
    QTest::newRow("fractional dpr rounds up") << QSize(4800, 3600) << view << 1.1 << 4;
    QTest::newRow("dpr 0 counts as 1") << QSize(4376, 3280) << view << 0.0 << 8;
    // With no view there is no reduction.
    QTest::newRow("no view: whole") << QSize(6000, 4000) << QSize() << 1.0 << 1;
}

void TestPictureLoader::reducedScale()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, view);
    QFETCH(qreal, dpr);
    QFETCH(int, scale);
    QCOMPARE(pictures::reducedScale(stored, view, dpr), scale);
}

void TestPictureLoader::hmmAndOrientation_data()
{
    QTest::addColumn<qint64>("px");
    QTest::addColumn<qint32>("hmm");

    QTest::newRow("zero") << qint64(0) << 0;
    QTest::newRow("one pixel") << qint64(1) << 26;
    // 12 x 2540 / 96 = 317.5.
    QTest::newRow("half rounds to even, up") << qint64(12) << 318;   // 317.5
    QTest::newRow("half rounds to even, down") << qint64(36) << 952; // 952.5
    QTest::newRow("an inch") << qint64(96) << 2540;
    // 30000 pixels give 793750, which still fits in qint32.
    QTest::newRow("largest side") << qint64(30000) << 793750;
}

void TestPictureLoader::hmmAndOrientation()
{
    QFETCH(qint64, px);
    QFETCH(qint32, hmm);
    // 96 pixels give 2540.
    QCOMPARE(pictures::pixelsToHmm(px), hmm);
}

// Only the sign survives the 16-bit limit.
void TestPictureLoader::orientationKeepsTheSign()
{
    // orientationOf gives width minus height clamped to 16 bits: +40000 saturates to 32767, -40000
    // to -32768, and 5 stays 5. The 793750 pass shows the clamp works on the difference; 793750 +
    // 40000 still fits in 32 bits.
    for (const qint32 hmm : {0, 793750}) {
        QCOMPARE(pictures::orientationOf(hmm + 40000, hmm), qint16(32767));
        QCOMPARE(pictures::orientationOf(hmm, hmm + 40000), qint16(-32768));
        QCOMPARE(pictures::orientationOf(hmm, hmm), qint16(0));
        QCOMPARE(pictures::orientationOf(hmm + 5, hmm), qint16(5));
    }
}

// The test runs under a QCoreApplication, with no GUI. The moc output is included because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestPictureLoader)
#include "test_pictureloader.moc"
