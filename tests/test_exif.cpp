// SPDX-License-Identifier: GPL-3.0-or-later
// The exposure summary of pictures that carry Exif instead of an info block:
// the five lines from odd and damaged Exif, reading only the APP1 segment,
// and the details entries kept in the memo file.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "details/exif.h"
#include "details/memofile.h"
#include "support/exifbytes.h"
#include "support/harness.h"
#include "support/outcome.h"

using namespace testing;
using details::ExifFacts;

namespace {

// Tests the Exif exposure summary. Payloads built with ExifBytes are parsed by parseExif into
// ExifFacts, and buildExifSummary turns the facts, a file length and a locale into five lines
// joined by CRLF. Other tests check that readExifSegment walks the JPEG segment headers and counts
// the bytes it reads, that readExifFacts handles links, FIFOs, folders and missing files, and that
// the facts survive a round trip through a memo line and recallDetails. The last test runs
// exiftool, failing if it is not installed, and summarizes the file it wrote. The English locale
// fixes a point as the decimal separator unless a test passes another locale.
const QLocale English(QLocale::English, QLocale::UnitedStates);
constexpr qint64 EightKb = 8 * 1024;

// Tag numbers that the rows write with ExifBytes, named as this test uses them.
enum Tag : quint16 {
    FNumber = 0x829d,
    ExposureTime = 0x829a,
    FocalLength = 0x920a,
    LensSpecification = 0xa432,
    IsoSpeedRatings = 0x8827,
    IsoSpeed = 0x8833,
    Flash = 0x9209,
    DateTimeOriginal = 0x9003,
    ShutterSpeedValue = 0x9201,
    ApertureValue = 0x9202,
};

QStringList linesOf(const QString &caption)
{
    // With the default split behaviour, an empty summary gives a list of one empty string.
    return caption.split(QStringLiteral("\r\n"));
}

QStringList summaryOf(const QByteArray &payload, qint64 length = EightKb)
{
    return linesOf(details::buildExifSummary(details::parseExif(payload), length, English));
}

// The camera's lines with line `n` (from 1) replaced.
QStringList cameraWith(int n, const QString &text)
{
    // The five lines that ExifBytes::camera() yields, as the "camera" row checks. `n` must be from
    // 1 to 5.
    QStringList lines{"F7.1", "Shutter= 1/125", "Zoom= 56mm-1.5x", "ISO 100 - Kb  8",
                      "Flash = YES"};
    lines[n - 1] = text;
    return lines;
}

// Reads the Exif segment of `bytes` written to a file; `bytesRead` as counted.
QByteArray segmentOfFile(const QByteArray &bytes, qint64 *bytesRead)
{
    // The folder lives until the function returns, so the file exists while it is read and is
    // deleted afterwards. If the write fails, `bytesRead` is left untouched.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    if (!writeBytes(path, bytes))
        return {};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const QByteArray segment = details::readExifSegment(fd, bytesRead);
    ::close(fd);
    return segment;
}

QByteArray segmentHeader(uchar marker, int payloadLength)
{
    // A JPEG segment length counts its own two bytes but not the marker, and is stored big-endian.
    // For example, segmentHeader(0xE2, 60000) gives FF E2 EA 62, since 60002 is 0xEA62.
    const int length = payloadLength + 2;
    QByteArray h("\xFF", 1);
    h += char(marker);
    h += char(length >> 8);
    h += char(length & 0xff);
    return h;
}

} // namespace

class TestExif : public QObject
{
    Q_OBJECT

  private slots:
    void summary_data();
    void summary();
    void noExposureMeansNoSummary_data();
    void noExposureMeansNoSummary();
    void sizeAsTheBlocksLine4_data();
    void sizeAsTheBlocksLine4();
    void commaLocale();
    void dateTaken_data();
    void dateTaken();
    void segmentReadsOnlyApp1_data();
    void segmentReadsOnlyApp1();
    void readsOnlyRegularFiles();
    void memoEntriesKeepTheSummary_data();
    void memoEntriesKeepTheSummary();
    void blockLinesAreNeverExif_data();
    void blockLinesAreNeverExif();
    void recallFindsExifLinesByListedName();
    void exiftoolPictures_data();
    void exiftoolPictures();
};

void TestExif::summary_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("expected");

    // Rows that set a tag again on camera() expect the new value, so a later setting of a tag wins
    // over the camera's.
    auto camera = [] { return ExifBytes::camera(); };
    auto row = [](const char *name, const ExifBytes &b, const QStringList &lines) {
        QTest::newRow(name) << b.payload() << lines;
    };
    auto exposure = [](quint32 num, quint32 den) {
        return ExifBytes().rational(FNumber, 4, 1).rational(ExposureTime, num, den);
    };
    auto shutter = [](const QString &text) {
        return QStringList{"F4", text, "Zoom= ", " Kb  8", "Flash = NO"};
    };

    row("camera", camera(), cameraWith(1, "F7.1"));
    row("camera, big-endian", ExifBytes::camera(true), cameraWith(1, "F7.1"));

    // Line 1: one decimal, a trailing ".0" dropped.
    for (const auto &[num, den, text] : {std::tuple{9u, 1u, "F9"},
                                         {28u, 10u, "F2.8"},
                                         {11u, 1u, "F11"},
                                         {110u, 10u, "F11"},
                                         {14u, 10u, "F1.4"},
                                         {45u, 10u, "F4.5"},
                                         {3000u, 1000u, "F3"}}) {
        const QByteArray name =
            "f-number " + QByteArray::number(num) + '/' + QByteArray::number(den);
        // For example, 28/10 gives "F2.8", while 110/10 and 3000/1000 give "F11" and "F3" without
        // ".0".
        row(name.constData(), camera().rational(FNumber, num, den), cameraWith(1, text));
    }
    row("f-number missing", ExifBytes().rational(ExposureTime, 1, 60).rational(FocalLength, 35, 1),
        {"", "Shutter= 1/60", "Zoom= 35mm", " Kb  8", "Flash = NO"});
    row("f-number 0/0", camera().rational(FNumber, 0, 0), cameraWith(1, ""));
    row("f-number 0", camera().rational(FNumber, 0, 1), cameraWith(1, ""));
    row("f-number 1/2", camera().rational(FNumber, 1, 2), cameraWith(1, "F0.5"));
    row("f-number 49/100: no lens's", camera().rational(FNumber, 49, 100), cameraWith(1, ""));
    row("f-number 128", camera().rational(FNumber, 128, 1), cameraWith(1, "F128"));
    row("f-number 4294967295: no lens's", camera().rational(FNumber, 4294967295u, 1),
        cameraWith(1, ""));

    // Where FNumber or ExposureTime is missing or out of range, ApertureValue
    // and ShutterSpeedValue (APEX: f = 2^(Av/2), t = 2^-Tv) give them, as a
    // camera would show them.
    auto apexShutter = [](qint32 num, qint32 den) {
        return ExifBytes().rational(FNumber, 4, 1).srational(ShutterSpeedValue, num, den);
    };
    auto apexAperture = [](quint32 num, quint32 den) {
        return ExifBytes().rational(ApertureValue, num, den).rational(ExposureTime, 1, 60);
    };
    auto aperture = [](const QString &text) {
        return QStringList{text, "Shutter= 1/60", "Zoom= ", " Kb  8", "Flash = NO"};
    };
    // Av 4.9708 gives 2^2.4854, about 5.6.
    row("Av of f/5.6", apexAperture(49708, 10000), aperture("F5.6"));
    row("Av of f/2.8", apexAperture(297, 100), aperture("F2.8"));
    // Av 5 gives 2^2.5 = 5.657, shown to one decimal as F5.7 rather than snapped to a marked stop,
    // unlike the shutter speeds.
    row("Av 5: f/5.66 to one decimal", apexAperture(5, 1), aperture("F5.7"));
    row("Av 6", apexAperture(6, 1), aperture("F8"));
    row("Av of f/1.4", apexAperture(97, 100), aperture("F1.4"));
    // Av 0 would be f/1, but it is taken as no value.
    row("Av 0 says nothing", apexAperture(0, 1), aperture(""));
    // Av 16 gives f/256, above the 128 limit.
    row("Av of f/256: no lens's", apexAperture(16, 1), aperture(""));
    row("Av huge", apexAperture(4294967295u, 1), aperture(""));
    row("FNumber before Av", camera().rational(ApertureValue, 8, 1), cameraWith(1, "F7.1"));
    // The FNumber tag is out of range, so Av 6 supplies f/8 instead.
    row("Av where FNumber is no lens's",
        camera().rational(FNumber, 4294967295u, 1).rational(ApertureValue, 6, 1),
        cameraWith(1, "F8"));
    // Tv 6.9658 gives 2^-6.9658, about 1/125 s.
    row("Tv of 1/125", apexShutter(69658, 10000), shutter("Shutter= 1/125"));
    // From here, times are shown as the nearest marked speed: 1/128 becomes 1/125 and 1/1024
    // becomes 1/1000.
    row("Tv 7: 1/128 shows as 1/125", apexShutter(7, 1), shutter("Shutter= 1/125"));
    row("Tv 10: 1/1024 shows as 1/1000", apexShutter(10, 1), shutter("Shutter= 1/1000"));
    row("Tv 13: 1/8192 shows as 1/8000", apexShutter(13, 1), shutter("Shutter= 1/8000"));
    row("Tv 6: 1/64 shows as 1/60", apexShutter(6, 1), shutter("Shutter= 1/60"));
    // Tv 6.5 gives about 1/90.5 s, the half stop shown as 1/90.
    row("Tv 6.5: the half stop 1/90", apexShutter(13, 2), shutter("Shutter= 1/90"));
    row("Tv 4: 1/16 shows as 1/15", apexShutter(4, 1), shutter("Shutter= 1/15"));
    row("Tv 2", apexShutter(2, 1), shutter("Shutter= 1/4"));
    // 2^-1.32 is about 0.40 s; anything longer than 1/4 s is written in seconds.
    row("Tv 1.32: 0.4 s", apexShutter(132, 100), shutter("Shutter= 0.4s"));
    row("Tv 1", apexShutter(1, 1), shutter("Shutter= 0.5s"));
    row("Tv -1: 2 s", apexShutter(-1, 1), shutter("Shutter= 2s"));
    // 32 s is shown as the marked 30 s, while 256 s below is kept as it is.
    row("Tv -5: 32 s shows as 30 s", apexShutter(-5, 1), shutter("Shutter= 30s"));
    row("Tv -8: 256 s", apexShutter(-8, 1), shutter("Shutter= 256s"));
    // Tv 0 would be 1 s, but like Av 0 it is taken as no value.
    row("Tv 0 says nothing", apexShutter(0, 1), shutter("Shutter= "));
    // The Tv range ends before 20 and before -12, since 1/1048576 s and 4096 s lie beyond the one
    // hour and 1/100000 s that the exposure rows allow.
    row("Tv 20: 1/1048576 s is no camera's", apexShutter(20, 1), shutter("Shutter= "));
    row("Tv -12: 4096 s is no camera's", apexShutter(-12, 1), shutter("Shutter= "));
    row("Tv with a zero denominator", apexShutter(7, 0), shutter("Shutter= "));
    // A valid ExposureTime is used and Tv 3 is ignored.
    row("ExposureTime before Tv", camera().srational(ShutterSpeedValue, 3, 1),
        cameraWith(2, "Shutter= 1/125"));

    // Line 2: 1/N up to 1/4 s, seconds with one decimal beyond.
    row("1/8000 s", exposure(1, 8000), shutter("Shutter= 1/8000"));
    // 10/1250 reduces to 1/125.
    row("10/1250 s", exposure(10, 1250), shutter("Shutter= 1/125"));
    row("1/4 s", exposure(1, 4), shutter("Shutter= 1/4"));
    // 2/25 s is 1/12.5, and the half goes to the even 12.
    row("2/25 s rounds half to even", exposure(2, 25), shutter("Shutter= 1/12"));
    row("2/5 s", exposure(2, 5), shutter("Shutter= 0.4s"));
    // 1/3 s is longer than 1/4 s, so it is written in seconds: 0.333 becomes "0.3s".
    row("1/3 s", exposure(1, 3), shutter("Shutter= 0.3s"));
    // Whole seconds drop the ".0".
    row("1 s", exposure(1, 1), shutter("Shutter= 1s"));
    row("13/10 s", exposure(13, 10), shutter("Shutter= 1.3s"));
    row("30 s", exposure(30, 1), shutter("Shutter= 30s"));
    row("exposure 0", exposure(0, 1), shutter("Shutter= "));
    row("exposure 0/0", exposure(0, 0), shutter("Shutter= "));
    row("exposure negative", ExifBytes().rational(FNumber, 4, 1).srational(ExposureTime, -1, 100),
        shutter("Shutter= "));
    // Only values some camera could record: 1/100000 s to an hour.
    row("1/100000 s", exposure(1, 100000), shutter("Shutter= 1/100000"));
    row("1/100001 s: no camera's", exposure(1, 100001), shutter("Shutter= "));
    row("exposure 1/4294967295: no camera's", exposure(1, 4294967295u), shutter("Shutter= "));
    row("an hour", exposure(3600, 1), shutter("Shutter= 3600s"));
    row("an hour and a second: no camera's", exposure(3601, 1), shutter("Shutter= "));

    // Line 3: focal length, and the factor over the lens's shortest one.
    row("no LensSpecification tag",
        ExifBytes().rational(FNumber, 4, 1).rational(FocalLength, 135, 1),
        {"F4", "Shutter= ", "Zoom= 135mm", " Kb  8", "Flash = NO"});
    // A lens specification of zeros gives no factor.
    row("LensSpecification of 0/0",
        camera().rationals(LensSpecification, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}),
        cameraWith(3, "Zoom= 56mm"));
    // The camera's shortest focal length is 36 mm, as 72 mm giving exactly 2x shows, so 107/36 =
    // 2.97 is cut to 2.9.
    row("factor cut, not rounded", camera().rational(FocalLength, 107, 1),
        cameraWith(3, "Zoom= 107mm-2.9x"));
    row("whole factor", camera().rational(FocalLength, 72, 1), cameraWith(3, "Zoom= 72mm-2x"));
    // 4.3 mm is shown as 4mm, and a lens of one focal length gives 1x.
    row("phone lens of one focal length",
        camera().rational(FocalLength, 43, 10).rationals(LensSpecification, {{43, 10}, {43, 10}}),
        cameraWith(3, "Zoom= 4mm-1x"));
    // 300/24 = 12.5 is shown as 12, without a decimal once the factor reaches ten.
    row("factor of ten and more",
        camera().rational(FocalLength, 300, 1).rational(LensSpecification, 24, 1),
        cameraWith(3, "Zoom= 300mm-12x"));
    row("focal length missing", camera().rational(FocalLength, 0, 0), cameraWith(3, "Zoom= "));
    // 5000/800 = 6.25 is cut to 6.2; 5000 mm is the longest focal length accepted.
    row("focal length 5000 mm",
        camera().rational(FocalLength, 5000, 1).rational(LensSpecification, 800, 1),
        cameraWith(3, "Zoom= 5000mm-6.2x"));
    row("focal length 5001 mm: no lens's", camera().rational(FocalLength, 5001, 1),
        cameraWith(3, "Zoom= "));
    row("focal length 4294967295 mm: no lens's", camera().rational(FocalLength, 4294967295u, 1),
        cameraWith(3, "Zoom= "));
    row("focal length 0.4 mm: no lens's", camera().rational(FocalLength, 4, 10),
        cameraWith(3, "Zoom= "));
    // A focal length of 1/100000 mm leaves the whole line bare, lens or no lens.
    row("focal length and lens of 1/100000 mm",
        camera().rational(FocalLength, 1, 100000).rational(LensSpecification, 1, 1),
        cameraWith(3, "Zoom= "));
    row("lens of 1/100000 mm: no factor", camera().rational(LensSpecification, 1, 100000),
        cameraWith(3, "Zoom= 56mm"));
    // A factor below 1 is dropped.
    row("lens longer than the focal length: no factor", camera().rational(FocalLength, 24, 1),
        cameraWith(3, "Zoom= 24mm"));
    // 4000/4 = 1000 is dropped as well.
    row("factor of a thousand: none",
        camera().rational(FocalLength, 4000, 1).rational(LensSpecification, 4, 1),
        cameraWith(3, "Zoom= 4000mm"));

    // Line 4: ISO where the block has its quality.
    row("ISO missing", camera().shortValue(IsoSpeedRatings, 0), cameraWith(4, " Kb  8"));
    // 65535 in IsoSpeedRatings makes way for IsoSpeed, and alone it is shown as it is.
    row("huge ISO in its own tag",
        camera().shortValue(IsoSpeedRatings, 65535).longValue(IsoSpeed, 409600),
        cameraWith(4, "ISO 409600 - Kb  8"));
    row("ISO 65535 alone", camera().shortValue(IsoSpeedRatings, 65535),
        cameraWith(4, "ISO 65535 - Kb  8"));
    row("ISO 10000000", camera().shortValue(IsoSpeedRatings, 65535).longValue(IsoSpeed, 10000000),
        cameraWith(4, "ISO 10000000 - Kb  8"));
    // The limit is 10000000; above it, ISO is left out.
    row("ISO 10000001: no camera's",
        camera().shortValue(IsoSpeedRatings, 65535).longValue(IsoSpeed, 10000001),
        cameraWith(4, " Kb  8"));

    // Line 5: bit 0 of the Flash tag.
    row("flash did not fire", camera().shortValue(Flash, 0x10), cameraWith(5, "Flash = NO"));
    row("flash tag absent", ExifBytes().rational(FNumber, 71, 10).rational(ExposureTime, 1, 125),
        {"F7.1", "Shutter= 1/125", "Zoom= ", " Kb  8", "Flash = NO"});

    // Damage: what lies inside the segment is read, nothing else.
    const QByteArray whole = ExifBytes::camera().payload();
    // The last 32 bytes hold the four rationals of LensSpecification, so only the factor is lost.
    QTest::newRow("cut inside the values")
        << whole.left(whole.size() - 32)
        << QStringList{"F7.1", "Shutter= 1/125", "Zoom= 56mm", "ISO 100 - Kb  8", "Flash = YES"};
    // Three entries left, the values of two of them cut away.
    QTest::newRow("cut inside the Exif IFD")
        << whole.left(6 + 8 + 18 + 2 + 12 * 3)
        << QStringList{"", "Shutter= ", "Zoom= ", "ISO 100 - Kb  8", "Flash = NO"};
    // Eight bytes give no tag at all: every line is at its empty form.
    QTest::newRow("cut after the header")
        << whole.left(8) << QStringList{"", "Shutter= ", "Zoom= ", " Kb  8", "Flash = NO"};
    // A value outside the segment blanks only its own line.
    row("value pointing outside the segment",
        camera().pointing(FNumber, ExifBytes::Rational, 1, 0xfffffff0u), cameraWith(1, ""));
    // 0x20000000 rationals of 8 bytes come to 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
    // The row expects the entry to be ignored.
    row("value count beyond the segment",
        camera().pointing(LensSpecification, ExifBytes::Rational, 0x20000000u, 40),
        cameraWith(3, "Zoom= 56mm"));
    // With the Exif IFD out of reach, none of the exposure tags are found.
    row("Exif IFD pointing outside the segment", camera().exifPointer(0x7ffffff0u),
        {"", "Shutter= ", "Zoom= ", " Kb  8", "Flash = NO"});
    row("Exif IFD pointing at IFD0", camera().exifPointer(8),
        {"", "Shutter= ", "Zoom= ", " Kb  8", "Flash = NO"});
    // Without the leading six-byte Exif header, the payload yields nothing.
    QTest::newRow("no Exif header")
        << whole.mid(6) << QStringList{"", "Shutter= ", "Zoom= ", " Kb  8", "Flash = NO"};
}

void TestExif::summary()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, expected);
    QCOMPARE(summaryOf(payload), expected);
}

void TestExif::noExposureMeansNoSummary_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("hasExposure");
    QTest::newRow("camera") << ExifBytes::camera().payload() << true;
    QTest::newRow("f-number alone") << ExifBytes().rational(FNumber, 8, 1).payload() << true;
    QTest::newRow("exposure alone") << ExifBytes().rational(ExposureTime, 1, 50).payload() << true;
    // A zero exposure does not count, even with a focal length present.
    QTest::newRow("zero exposure, no f-number")
        << ExifBytes().rational(ExposureTime, 0, 1).rational(FocalLength, 50, 1).payload() << false;
    // Values out of range count as absent, so the facts have no exposure.
    QTest::newRow("exposure and f-number no camera's")
        << ExifBytes()
               .rational(FNumber, 4294967295u, 1)
               .rational(ExposureTime, 1, 4294967295u)
               .payload()
        << false;
    QTest::newRow("ApertureValue alone")
        << ExifBytes().rational(ApertureValue, 6, 1).payload() << true;
    QTest::newRow("ShutterSpeedValue alone")
        << ExifBytes().srational(ShutterSpeedValue, 7, 1).payload() << true;
    // A date alone is not an exposure.
    QTest::newRow("date only")
        << ExifBytes().ascii(DateTimeOriginal, "2024:05:06 07:08:09").payload() << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestExif::noExposureMeansNoSummary()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, hasExposure);
    QCOMPARE(details::parseExif(payload).hasExposure(), hasExposure);
}

void TestExif::sizeAsTheBlocksLine4_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("line4");
    // 2560/1024 = 2.5, and the half goes to the even 2.
    QTest::newRow("2560 bytes, half to even") << qint64(2560) << "ISO 100 - Kb  2";
    // 513/1024 is just over a half, so it rounds up to 1.
    QTest::newRow("513 bytes") << qint64(513) << "ISO 100 - Kb  1";
    // 40 MiB is 40960 Kb, more than 16 bits can hold, so "?" is shown.
    QTest::newRow("beyond 16 bits") << qint64(40) * 1024 * 1024 << "ISO 100 - Kb  ?";
    QTest::newRow("vanished file") << qint64(-1) << "ISO 100 - Kb  ?";
}

void TestExif::sizeAsTheBlocksLine4()
{
    QFETCH(qint64, length);
    QFETCH(QString, line4);
    // A negative row value stands for a length that could not be found and is passed as nullopt.
    const std::optional<qint64> known = length < 0 ? std::nullopt : std::optional(length);
    const QStringList lines = linesOf(details::buildExifSummary(
        details::parseExif(ExifBytes::camera().payload()), known, English));
    // value(3) gives an empty string when there are fewer lines, so a short summary fails the
    // compare instead of indexing out of range.
    QCOMPARE(lines.value(3), line4);
}

void TestExif::commaLocale()
{
    // The factor takes the regional separator as the block's does; the
    // f-number and seconds are written as cameras write them.
    const QLocale german(QLocale::German, QLocale::Germany);
    // 13/10 s is shown as "1.3s" with a point even in German.
    const ExifFacts facts =
        details::parseExif(ExifBytes::camera().rational(ExposureTime, 13, 10).payload());
    QCOMPARE(linesOf(details::buildExifSummary(facts, EightKb, german)),
             (QStringList{"F7.1", "Shutter= 1.3s", "Zoom= 56mm-1,5x", "ISO 100 - Kb  8",
                          "Flash = YES"}));
}

void TestExif::dateTaken_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("camera clock") << QByteArray("2024:05:06 07:08:09")
                                  << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    QTest::newRow("midnight") << QByteArray("2023:12:31 00:00:00")
                              << QDateTime(QDate(2023, 12, 31), QTime(0, 0));
    // A clock that was never set gives an invalid QDateTime, the same as no date.
    QTest::newRow("clock not set") << QByteArray("0000:00:00 00:00:00") << QDateTime();
    QTest::newRow("blanks") << QByteArray("    :  :     :  :  ") << QDateTime();
    QTest::newRow("month 13") << QByteArray("2024:13:06 07:08:09") << QDateTime();
    QTest::newRow("cut short") << QByteArray("2024:05:06") << QDateTime();
    // Nothing but the form Exif gives it.
    QTest::newRow("dashes in the date") << QByteArray("2024-05-06 07:08:09") << QDateTime();
    QTest::newRow("T between date and time") << QByteArray("2024:05:06T07:08:09") << QDateTime();
    QTest::newRow("dots in the time") << QByteArray("2024:05:06 07.08.09") << QDateTime();
    QTest::newRow("digits for separators") << QByteArray("2024105106 07108109") << QDateTime();
    QTest::newRow("sign for a digit") << QByteArray("2024:+5:06 07:08:09") << QDateTime();
    QTest::newRow("hour 24") << QByteArray("2024:05:06 24:00:00") << QDateTime();
    QTest::newRow("second 60") << QByteArray("2024:05:06 07:08:60") << QDateTime();
    // Each field is in range, but the date does not exist.
    QTest::newRow("31 April") << QByteArray("2024:04:31 07:08:09") << QDateTime();
    QTest::newRow("text after it") << QByteArray("2024:05:06 07:08:09 PM") << QDateTime();
}

void TestExif::dateTaken()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    const ExifFacts facts = details::parseExif(
        ExifBytes().rational(FNumber, 4, 1).ascii(DateTimeOriginal, text).payload());
    QCOMPARE(facts.dateTaken, expected);
}

void TestExif::segmentReadsOnlyApp1_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expectedPayload");
    QTest::addColumn<qint64>("expectedBytesRead");

    const QByteArray jpeg = plainJpeg(); // SOI, JFIF APP0 (16 bytes), ...
    const QByteArray exif = ExifBytes::camera().payload();
    const QByteArray app1 = app1Segment(exif);
    // SOI takes 2 bytes and the APP1 marker with its length takes 4; then the whole payload is
    // read.
    const qint64 exifRead = 2 + 4 + exif.size();
    const QByteArray bigApp2 = segmentHeader(0xE2, 60000) + QByteArray(60000, 'x');
    const QByteArray xmp = app1Segment("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>");

    QTest::newRow("Exif first") << withSegmentsAfterSoi(jpeg, app1) << exif << exifRead;
    // The JFIF segment's header is read, its content skipped.
    const QByteArray jfifFirst = jpeg.left(2 + 18) + app1 + jpeg.mid(2 + 18);
    // +4 is the JFIF header that was read; its 16 bytes of content were skipped.
    QTest::newRow("after JFIF") << jfifFirst << exif << exifRead + 4;
    // A 60000-byte APP2 also costs only its 4 header bytes.
    QTest::newRow("after a large APP2")
        << withSegmentsAfterSoi(jpeg, bigApp2 + app1) << exif << exifRead + 4;
    // XMP also sits in an APP1 segment, so all of it is read to check for the Exif header before
    // it is passed over.
    QTest::newRow("after XMP") << withSegmentsAfterSoi(jpeg, xmp + app1) << exif
                               << exifRead + xmp.size();
    // JPEG allows 0xFF fill bytes before a marker; they are skipped on the way to the APP1.
    QTest::newRow("fill bytes before the marker")
        << withSegmentsAfterSoi(jpeg, QByteArray("\xFF\xFF", 2) + app1) << exif << exifRead + 8;
    // The file ends 100 bytes into the payload: those 100 bytes come back, and the count equals
    // the file's size.
    const QByteArray cut = withSegmentsAfterSoi(jpeg, app1).left(2 + 4 + 100);
    QTest::newRow("file ends inside the Exif") << cut << exif.left(100) << qint64(cut.size());
    // A plain JPEG: the headers up to the picture data, none of the data.
    qint64 headers = 2;
    // Walks plainJpeg's segments from just after SOI to the start-of-scan marker (0xDA), adding 4
    // for each header and jumping over its big-endian length.
    for (qsizetype p = 2; uchar(jpeg.at(p + 1)) != 0xDA;)
        headers += 4, p += 2 + ((uchar(jpeg.at(p + 2)) << 8) | uchar(jpeg.at(p + 3)));
    // +4 is the start-of-scan header, after which reading stops.
    QTest::newRow("no Exif") << jpeg << QByteArray() << headers + 4;
    // Only the two bytes that fail to be SOI are read.
    QTest::newRow("not a JPEG") << QByteArray("GIF89a......") << QByteArray() << qint64(2);
    QTest::newRow("empty file") << QByteArray() << QByteArray() << qint64(0);
    // An APP1 placed after the picture data is never reached.
    QTest::newRow("Exif after the picture data") << jpeg + app1 << QByteArray() << headers + 4;
    // A length of 0 is less than the length field itself, so the walk stops at this header: 2 + 4
    // = 6 bytes.
    QTest::newRow("segment length 0")
        << withSegmentsAfterSoi(jpeg, QByteArray("\xFF\xE2\x00\x00", 4) + app1) << QByteArray()
        << qint64(6);
    // Thousands of empty segments: given up after a few.
    QByteArray chain;
    for (int i = 0; i < 5000; ++i)
        chain += segmentHeader(0xE3, 0);
    // The walk gives up after 64 segment headers: 2 + 4 × 64 bytes.
    QTest::newRow("endless empty segments")
        << withSegmentsAfterSoi(jpeg, chain + app1) << QByteArray() << qint64(2 + 4 * 64);
}

void TestExif::segmentReadsOnlyApp1()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expectedPayload);
    QFETCH(qint64, expectedBytesRead);
    // Set to -1 so that a count the call never wrote would fail the compare.
    qint64 bytesRead = -1;
    QCOMPARE(segmentOfFile(file, &bytesRead), expectedPayload);
    QCOMPARE(bytesRead, expectedBytesRead);
}

void TestExif::readsOnlyRegularFiles()
{
    // A link to a picture is read; a FIFO or a folder by a picture's name
    // gives nothing and never blocks.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("a.jpg"));
    QVERIFY(writeBytes(picture, withSegmentsAfterSoi(plainJpeg(), ExifBytes::camera().segment())));
    QVERIFY(QFile::link(picture, dir.filePath(QStringLiteral("link.jpg"))));
    // A FIFO with no writer would block a plain open for reading.
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.jpg"))).constData(),
                     0644) == 0);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    QVERIFY(details::readExifFacts(dir.filePath(QStringLiteral("link.jpg"))).hasExposure());
    // A FIFO, a folder and a missing path each give default facts and a count of 0.
    for (const char *name : {"fifo.jpg", "folder.jpg", "missing.jpg"}) {
        qint64 bytesRead = -1;
        QCOMPARE(details::readExifFacts(dir.filePath(QString::fromLatin1(name)), &bytesRead),
                 ExifFacts());
        QCOMPARE(bytesRead, 0);
    }
}

void TestExif::memoEntriesKeepTheSummary_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("camera") << ExifBytes::camera().payload();
    QTest::newRow("f-number alone, flash absent") << ExifBytes().rational(FNumber, 8, 1).payload();
    // Every field at or past its limit must still survive the round trip.
    QTest::newRow("huge values") << ExifBytes()
                                        .rational(FNumber, 4294967295u, 1)
                                        .rational(ExposureTime, 1, 4294967295u)
                                        .rational(FocalLength, 4294967295u, 3)
                                        .rational(LensSpecification, 1, 4294967295u)
                                        .longValue(IsoSpeed, 4294967295u)
                                        .shortValue(IsoSpeedRatings, 65535)
                                        .shortValue(Flash, 0)
                                        .payload();
}

void TestExif::memoEntriesKeepTheSummary()
{
    // Memorized, saved as a memo line, recalled: the same facts, the same
    // five lines.
    QFETCH(QByteArray, payload);
    const ExifFacts facts = details::parseExif(payload);
    QTemporaryDir dir;
    const QString memo = dir.filePath(QStringLiteral("Tarvo.det"));
    // The line is the name, "Exif", and one "key=value|" per entry, ending with a bar.
    const QByteArray line = details::memoLine("IMG_0042.JPG", details::exifEntries(facts));
    QVERIFY(line.startsWith("IMG_0042.JPG|Exif|F="));
    QVERIFY(line.endsWith('|'));
    QString error;
    QVERIFY(testing::succeeded(details::appendMemoLine(memo, line), error));
    // The stored line ends with CRLF after the final bar.
    QVERIFY(details::readMemoFile(memo).list.bytes().endsWith("|\r\n"));

    const details::RecallResult found = details::recallDetails(memo, "IMG_0042.JPG");
    QCOMPARE(found.matchedLines, 1);
    QVERIFY(details::isExifDetails(found.entries, {"IMG_0042.JPG"}));
    ExifFacts kept = facts;
    kept.dateTaken = {}; // the title line's, not the summary's
    // Apart from the date, the recalled entries give back the same facts, and so the same summary.
    QCOMPARE(details::factsFromEntries(found.entries), kept);
    QCOMPARE(details::buildExifSummary(details::factsFromEntries(found.entries), EightKb, English),
             details::buildExifSummary(facts, EightKb, English));
}

void TestExif::blockLinesAreNeverExif_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("exif");
    QTest::addColumn<int>("matched");
    // An Exif line has a bar right after the name; a block line has "picture" right after it.
    QTest::newRow("Exif line") << QByteArray("IMG_1.JPG|Exif|F=4/1|T=|FL=|LENS=|ISO=|FLASH=|")
                               << QByteArray("IMG_1.JPG") << true << 1;
    QTest::newRow("block line") << QByteArray("PIC00001.JPGpicture info]|r1|r2=8000|")
                                << QByteArray("PIC00001.JPG") << false << 1;
    // A block whose second line reads "Exif" still has its "p" after the name.
    QTest::newRow("block with an Exif line")
        << QByteArray("PIC00001.JPGpicture|Exif|F=4/1|T=|FL=|LENS=|ISO=|FLASH=|")
        << QByteArray("PIC00001.JPG") << false << 1;
    // The name looked for is in capitals; the block's "p" never is.
    QTest::newRow("block that spells a longer name")
        << QByteArray("P.JPGpICTURE.JPG|Exif|P.JPGPICTURE.JPG|") << QByteArray("P.JPGPICTURE.JPG")
        << false << 1;
    // An Exif line is its own name's only: another picture's values would
    // be read as a block's rows.
    QTest::newRow("Exif line of a longer name, looked for by the shorter")
        << QByteArray("XIMG_1.JPG|Exif|F=4/1|") << QByteArray("IMG_1.JPG") << false << 0;
    QTest::newRow("Exif line of 11.JPG, looked for by 1.JPG")
        << QByteArray("11.JPG|Exif|F=4/1|T=1/60|FL=|LENS=|ISO=|FLASH=|") << QByteArray("1.JPG")
        << false << 0;
}

void TestExif::blockLinesAreNeverExif()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, key);
    QFETCH(bool, exif);
    QFETCH(int, matched);
    QTemporaryDir dir;
    const QString memo = dir.filePath(QStringLiteral("Tarvo.det"));
    QVERIFY(writeBytes(memo, line + "\r\n"));
    // matchedLines counts the lines found for `key`; 0 means the line was not taken as that
    // name's.
    const details::RecallResult found = details::recallDetails(memo, key);
    QCOMPARE(found.matchedLines, matched);
    QCOMPARE(details::isExifDetails(found.entries, {key}), exif);
}

void TestExif::recallFindsExifLinesByListedName()
{
    // Phones name their pictures in lower case; the name looked for is in
    // capitals, so the Exif line is found by the name as listed.
    QTemporaryDir dir;
    const QString memo = dir.filePath(QStringLiteral("Tarvo.det"));
    QVERIFY(writeBytes(memo, "img_2024.jpgpicture|r1|\r\n"
                             "img_2024.jpg|Exif|F=28/10|T=1/60|FL=|LENS=|ISO=|FLASH=|\r\n"
                             "ximg_2024.jpg|Exif|F=4/1|T=|FL=|LENS=|ISO=|FLASH=|\r\n"));
    // Names match by case, so the lower-case lines are not found under the capitals.
    QCOMPARE(details::recallDetails(memo, "IMG_2024.JPG").matchedLines, 0);
    // recallPicture looks lines up by the name as listed. "ximg_2024.jpg" is not taken for
    // "img_2024.jpg", and one line matches.
    const details::RecallResult found = details::recallPicture(memo, "img_2024.jpg");
    QCOMPARE(found.matchedLines, 1);
    QCOMPARE(found.ownLines, 1);
    // Either form of the name is accepted.
    QVERIFY(details::isExifDetails(found.entries, {"IMG_2024.JPG", "img_2024.jpg"}));
    // F=28/10 comes back as the rational 28/10, not reduced.
    QCOMPARE(details::factsFromEntries(found.entries).fNumber, details::Rational({28, 10}));
}

void TestExif::exiftoolPictures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("camera") << QStringList{"-FNumber=7.1",    "-ExposureTime=1/125",
                                           "-FocalLength=56", "-LensInfo=36 110 2.8 4",
                                           "-ISO=100",        "-EXIF:Flash#=25"}
                            << QStringList{"F7.1", "Shutter= 1/125", "Zoom= 56mm-1.5x", "ISO 100 -",
                                           "Flash = YES"};
    QTest::newRow("night, big-endian")
        << QStringList{"-ExifByteOrder=Big-endian", "-FNumber=2.8", "-ExposureTime=30",
                       "-FocalLength=24",           "-ISO=12800",   "-EXIF:Flash#=16"}
        << QStringList{"F2.8", "Shutter= 30s", "Zoom= 24mm", "ISO 12800 -", "Flash = NO"};
    QTest::newRow("one second, with a thumbnail and XMP")
        << QStringList{"-FNumber=11", "-ExposureTime=1", "-XMP:Title=sunset", "-Artist=someone"}
        << QStringList{"F11", "Shutter= 1s", "Zoom= ", "", "Flash = NO"};
}

void TestExif::exiftoolPictures()
{
    // The same lines from Exif that a well-known writer made.
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    // A missing exiftool fails the test rather than skipping it.
    if (exiftool.isEmpty())
        QFAIL("exiftool is missing: scripts/setup.sh installs libimage-exiftool-perl");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_0001.JPG"));
    QVERIFY(writeBytes(path, plainJpeg()));
    QProcess p;
    // -q keeps exiftool quiet and -overwrite_original leaves no backup copy beside the picture.
    p.start(exiftool, QStringList{"-q", "-overwrite_original"} + arguments + QStringList{path});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    qint64 bytesRead = 0;
    const ExifFacts facts = details::readExifFacts(path, &bytesRead);
    const QStringList lines = linesOf(details::buildExifSummary(facts, EightKb, English));
    QCOMPARE(lines.size(), 5);
    for (int i = 0; i < 5; ++i) {
        if (i == 3)
            QVERIFY2(lines[i].startsWith(expected[i] + QStringLiteral(" Kb ")),
                     qPrintable(lines[i]));
        else
            QCOMPARE(lines[i], expected[i]);
    }
    // The picture data is never read, so the count stays below the file's size.
    QVERIFY(bytesRead < QFileInfo(path).size());
}

QTEST_GUILESS_MAIN(TestExif)
#include "test_exif.moc"
