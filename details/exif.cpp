// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/exif.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "details/summary.h"
#include "fs/fileio.h"
#include "pictures/heiffile.h"

namespace details {

namespace {

// Only its size is used: parseExif hands libexif nothing shorter than these six bytes.
constexpr char ExifHeader[] = {'E', 'x', 'i', 'f', '\0', '\0'};

using ExifDataPtr = std::unique_ptr<ExifData, decltype(&exif_data_unref)>;

// The Exif IFD is looked at first, so when both directories hold the tag, the Exif IFD's entry is
// the one used.
ExifEntry *entryOf(ExifData *data, ExifTag tag)
{
    // The Exif IFD is where these tags belong; some writers put them in IFD0.
    if (ExifEntry *e = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], tag))
        return e;
    return exif_content_get_entry(data->ifd[EXIF_IFD_0], tag);
}

// Whether component `index` is present and its bytes lie inside the entry's data. For example, a
// RATIONAL takes 8 bytes, so index 1 needs a size of at least 16. A format of unknown size (0)
// never holds anything.
bool holds(const ExifEntry *e, unsigned index)
{
    if (!e || !e->data || e->components <= index)
        return false;
    const unsigned size = exif_format_get_size(e->format);
    return size > 0 && e->size >= size * (index + 1);
}

// A usable rational from a RATIONAL, SRATIONAL, SHORT or LONG value.
std::optional<Rational> rationalOf(const ExifEntry *e, ExifByteOrder order, unsigned index = 0)
{
    if (!holds(e, index))
        return std::nullopt;
    // Components are packed back to back, so component `index` starts `index` times the format's
    // size into the data.
    const unsigned char *p = e->data + exif_format_get_size(e->format) * index;
    Rational r;
    switch (e->format) {
    case EXIF_FORMAT_RATIONAL: {
        const ExifRational v = exif_get_rational(p, order);
        r = {v.numerator, v.denominator};
        break;
    }
    case EXIF_FORMAT_SRATIONAL: {
        const ExifSRational v = exif_get_srational(p, order);
        // Rational is unsigned, so a negative signed value cannot be kept and counts as missing.
        if (v.numerator < 0 || v.denominator < 0)
            return std::nullopt;
        r = {quint32(v.numerator), quint32(v.denominator)};
        break;
    }
    // A SHORT or LONG is a whole number, kept over a denominator of 1.
    case EXIF_FORMAT_SHORT:
        r = {exif_get_short(p, order), 1};
        break;
    case EXIF_FORMAT_LONG:
        r = {exif_get_long(p, order), 1};
        break;
    default:
        return std::nullopt;
    }
    // A zero numerator or denominator makes the value missing; this is what keeps every Rational
    // returned here usable.
    if (r.num == 0 || r.den == 0)
        return std::nullopt;
    return r;
}

// An APEX value (RATIONAL or SRATIONAL, logarithms of base 2); 0 counts as
// missing like every other Exif value.
std::optional<double> apexOf(const ExifEntry *e, ExifByteOrder order)
{
    if (!holds(e, 0))
        return std::nullopt;
    double value = 0;
    // Unlike rationalOf, SHORT and LONG are not accepted here, because APEX values are stored as
    // fractions.
    if (e->format == EXIF_FORMAT_RATIONAL) {
        const ExifRational v = exif_get_rational(e->data, order);
        if (v.numerator == 0 || v.denominator == 0)
            return std::nullopt;
        value = double(v.numerator) / double(v.denominator);
    } else if (e->format == EXIF_FORMAT_SRATIONAL) {
        const ExifSRational v = exif_get_srational(e->data, order);
        if (v.numerator == 0 || v.denominator == 0)
            return std::nullopt;
        value = double(v.numerator) / double(v.denominator);
    } else {
        return std::nullopt;
    }
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// The f-number of an ApertureValue, 2^(Av/2), to one decimal.
std::optional<Rational> fNumberOfApex(double av)
{
    // For example, Av = 5 gives 2^2.5 ≈ 5.657, which is rounded to 57/10 and shown as F5.7.
    const double f = std::exp2(av / 2);
    // The bounds check runs before the value is scaled and turned into a quint32, so a huge or NaN
    // value is never converted.
    if (!(f >= 0.4 && f <= 200))
        return std::nullopt;
    const Rational r{quint32(std::nearbyint(f * 10)), 10};
    return FNumberRange.holds(r) ? std::optional(r) : std::nullopt;
}

// The exposure time of a ShutterSpeedValue, 2^(-Tv) seconds, as the camera
// would have shown it: the nearest time of the usual third- and half-stop
// series, or whole seconds beyond them.
std::optional<Rational> exposureOfApex(double tv)
{
    // For example, Tv = 7 gives stops = -7, which is 1/128 s; the nearest series entry is 1/125
    // (about 0.03 stop away), so 1/125 is returned.
    const double stops = -tv; // log2 of the time
    if (!(stops >= -17.0 && stops <= 12.0))
        return std::nullopt;
    static constexpr Rational Series[] = {
        {1, 100000}, {1, 80000}, {1, 64000}, {1, 50000}, {1, 40000}, {1, 32000}, {1, 25000},
        {1, 20000},  {1, 16000}, {1, 12800}, {1, 10000}, {1, 8000},  {1, 6400},  {1, 6000},
        {1, 5000},   {1, 4000},  {1, 3200},  {1, 3000},  {1, 2500},  {1, 2000},  {1, 1600},
        {1, 1500},   {1, 1250},  {1, 1000},  {1, 800},   {1, 750},   {1, 640},   {1, 500},
        {1, 400},    {1, 350},   {1, 320},   {1, 250},   {1, 200},   {1, 180},   {1, 160},
        {1, 125},    {1, 100},   {1, 90},    {1, 80},    {1, 60},    {1, 50},    {1, 45},
        {1, 40},     {1, 30},    {1, 25},    {1, 20},    {1, 15},    {1, 13},    {1, 10},
        {1, 8},      {1, 6},     {1, 5},     {1, 4},     {1, 3},     {10, 25},   {1, 2},
        {10, 16},    {7, 10},    {10, 13},   {1, 1},     {13, 10},   {15, 10},   {16, 10},
        {2, 1},      {25, 10},   {3, 1},     {32, 10},   {4, 1},     {5, 1},     {6, 1},
        {8, 1},      {10, 1},    {12, 1},    {13, 1},    {15, 1},    {20, 1},    {25, 1},
        {30, 1}};
    const Rational *nearest = nullptr;
    // Only series entries within a sixth of a stop count. Because the test is "<=", the later of
    // two equally near entries wins.
    double distance = 1.0 / 6; // stops
    for (const Rational &r : Series) {
        const double d = std::abs(std::log2(r.value()) - stops);
        if (d <= distance) {
            distance = d;
            nearest = &r;
        }
    }
    Rational t;
    // With no series entry near enough, the time becomes whole seconds or 1/n. For example, stops
    // = 11 gives 2048/1, while stops = 12 gives 4096 s, which lies beyond ExposureRange and gives
    // none.
    if (nearest)
        t = *nearest;
    else if (stops < 0)
        t = {1, quint32(std::nearbyint(std::exp2(-stops)))};
    else
        t = {quint32(std::nearbyint(std::exp2(stops))), 1};
    return ExposureRange.holds(t) ? std::optional(t) : std::nullopt;
}

// A missing value never counts as in range.
bool inRange(const std::optional<Rational> &r, const PlausibleRange &range)
{
    return r && range.holds(*r);
}

// Only values with a denominator of 1 pass, so a RATIONAL 200/1 gives 200 but 100/3 gives none.
std::optional<quint32> wholeOf(const ExifEntry *e, ExifByteOrder order)
{
    const std::optional<Rational> r = rationalOf(e, order);
    if (!r || r->den != 1)
        return std::nullopt;
    return r->num;
}

// "YYYY:MM:DD HH:MM:SS" and its closing NUL, nothing else: digits where
// digits belong, ':' and ' ' where they belong, a valid date and time.
// Blanks or zeros for an unset clock give none.
QDateTime dateTimeOf(const ExifEntry *e)
{
    // Nineteen characters is the length of "YYYY:MM:DD HH:MM:SS" without its NUL.
    if (!e || !e->data || e->format != EXIF_FORMAT_ASCII || e->size < 19)
        return {};
    const QByteArray text(reinterpret_cast<const char *>(e->data), 19);
    // A longer entry must end its text right at the twentieth byte; any other character there
    // rejects the entry.
    if (e->size > 19 && e->data[19] != '\0')
        return {};
    for (const auto &[at, separator] :
         {std::pair{4, ':'}, {7, ':'}, {10, ' '}, {13, ':'}, {16, ':'}}) {
        if (text.at(at) != separator)
            return {};
    }
    // A non-digit makes the part -1, which QDate or QTime then rejects as invalid.
    auto number = [&text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char c = text.at(i);
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // A year of 0 gives no date either, as an unset clock would write.
    if (!date.isValid() || !time.isValid() || number(0, 4) < 1)
        return {};
    // The camera's clock has no time zone: shown as it reads.
    return QDateTime(date, time);
}

// A missing value gives empty text, so its entry reads only "F=" and similar. For example, {71,
// 10} gives "71/10".
QByteArray rationalText(const std::optional<Rational> &r)
{
    if (!r)
        return {};
    return QByteArray::number(r->num) + '/' + QByteArray::number(r->den);
}

// Reverses rationalText: "71/10" gives {71, 10}. Text without a slash, a zero part, or a part
// beyond 32 bits gives none.
std::optional<Rational> rationalFromText(const QByteArray &text)
{
    const qsizetype slash = text.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool okNum = false, okDen = false;
    const qulonglong num = text.left(slash).toULongLong(&okNum);
    const qulonglong den = text.mid(slash + 1).toULongLong(&okDen);
    if (!okNum || !okDen || num == 0 || den == 0 || num > 0xffffffffULL || den > 0xffffffffULL)
        return std::nullopt;
    return Rational{quint32(num), quint32(den)};
}

// The value of `entry` when it is "label=value", else none.
std::optional<QByteArray> labelled(const QList<QByteArray> &entries, int index, const char *label)
{
    // QList::value gives an empty array past the end, so a short list yields none rather than
    // failing.
    const QByteArray entry = entries.value(index);
    const QByteArray prefix = QByteArray(label) + '=';
    if (!entry.startsWith(prefix))
        return std::nullopt;
    return entry.mid(prefix.size());
}

// With at most one decimal, half to even, a trailing ".0" dropped.
QString oneDecimal(double value)
{
    // For example, 7.14 gives "7.1" and 2.0 gives "2". Rounding goes through nearbyint, so it
    // follows the current rounding mode.
    QString text = QString::number(std::nearbyint(value * 10) / 10, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

// Rounded to a whole number and written without decimals, for example 124.6 gives "125".
QString wholeNumber(double value)
{
    return QString::number(std::nearbyint(value), 'f', 0);
}

} // namespace

// The walk's count is reported even when no Exif is found.
QByteArray readExifSegment(int fd, qint64 *bytesRead)
{
    pictures::JpegHeaderSource source(fd);
    QByteArray payload = pictures::readExifSegment(source);
    if (bytesRead)
        *bytesRead = source.bytesRead();
    return payload;
}

ExifFacts parseExif(const QByteArray &app1)
{
    ExifFacts facts;
    // Too short to hold the Exif header: no facts, and libexif is never called.
    if (app1.size() < qsizetype(sizeof ExifHeader))
        return facts;
    ExifDataPtr data(exif_data_new(), exif_data_unref);
    if (!data)
        return facts;
    // Read what is there; "following the standard" would add default values
    // for missing tags.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // libexif reads what it can, so a damaged payload still yields the tags it reached.
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char *>(app1.constData()),
                        unsigned(app1.size()));
    ExifData *d = data.get();
    // The payload's own byte order is used for every value read below.
    const ExifByteOrder order = exif_data_get_byte_order(d);

    facts.fNumber = rationalOf(entryOf(d, EXIF_TAG_FNUMBER), order);
    facts.exposureTime = rationalOf(entryOf(d, EXIF_TAG_EXPOSURE_TIME), order);
    // Some cameras record the exposure only in APEX units.
    if (!inRange(facts.fNumber, FNumberRange)) {
        if (const std::optional<double> av = apexOf(entryOf(d, EXIF_TAG_APERTURE_VALUE), order)) {
            if (const std::optional<Rational> f = fNumberOfApex(*av))
                facts.fNumber = f;
        }
    }
    if (!inRange(facts.exposureTime, ExposureRange)) {
        if (const std::optional<double> tv =
                apexOf(entryOf(d, EXIF_TAG_SHUTTER_SPEED_VALUE), order)) {
            if (const std::optional<Rational> t = exposureOfApex(*tv))
                facts.exposureTime = t;
        }
    }
    facts.focalLength = rationalOf(entryOf(d, EXIF_TAG_FOCAL_LENGTH), order);
    // Component 0 of LensSpecification is the shortest focal length, and it serves as the base of
    // the zoom factor.
    facts.shortestFocal = rationalOf(entryOf(d, EXIF_TAG_LENS_SPECIFICATION), order);

    // Speeds beyond 65535 do not fit the old SHORT tag; it then holds 65535
    // and the exact figure stands in a LONG tag of its own.
    std::optional<quint32> iso = wholeOf(entryOf(d, EXIF_TAG_ISO_SPEED_RATINGS), order);
    // The replacement tags are tried in the order listed, and the first whole value wins. If none
    // has one, a 65535 or missing value stays as it was.
    if (!iso || *iso == 65535) {
        for (ExifTag tag : {EXIF_TAG_ISO_SPEED, EXIF_TAG_RECOMMENDED_EXPOSURE_INDEX,
                            EXIF_TAG_STANDARD_OUTPUT_SENSITIVITY}) {
            if (const std::optional<quint32> exact = wholeOf(entryOf(d, tag), order)) {
                iso = exact;
                break;
            }
        }
    }
    facts.iso = iso;

    const ExifEntry *flash = entryOf(d, EXIF_TAG_FLASH);
    // Flash is read only as SHORT or LONG. Any other format leaves both flash flags false, so it
    // counts as not recorded.
    if (holds(flash, 0) &&
        (flash->format == EXIF_FORMAT_SHORT || flash->format == EXIF_FORMAT_LONG)) {
        facts.flashRecorded = true;
        const quint32 value = flash->format == EXIF_FORMAT_SHORT
                                  ? exif_get_short(flash->data, order)
                                  : exif_get_long(flash->data, order);
        facts.flashFired = value & 1;
    }
    facts.dateTaken = dateTimeOf(entryOf(d, EXIF_TAG_DATE_TIME_ORIGINAL));
    return facts;
}

ExifFacts readExifFacts(const QString &path, qint64 *bytesRead)
{
    // Set to zero first, so every early return reports no bytes read.
    if (bytesRead)
        *bytesRead = 0;
    // A picture may be a link; what it points to must be a regular file.
    const fs::OpenedFile file = fs::openRegular(path, O_RDONLY, fs::Links::Follow);
    if (!file.ok())
        return {};
    QByteArray app1 = readExifSegment(file.fd.get(), bytesRead);
    // A phone's HEIC picture keeps the same Exif in a block of its own.
    if (app1.isEmpty()) {
        qint64 heifBytes = 0;
        app1 = pictures::readHeifExif(file.fd.get(), file.info.size, &heifBytes);
        if (bytesRead)
            *bytesRead += heifBytes;
    }
    return parseExif(app1);
}

QDateTime dateTaken(const QString &path)
{
    return readExifFacts(path).dateTaken;
}

ExifFacts exifFactsOf(const QByteArray &exif, const fs::FileStamp &read, const QString &path)
{
    // The Exif that was handed in is reused only when the stamp taken at load time names a
    // regular, settled file that still stamps the same; anything else reads the file anew.
    if (read.regular && fs::isSettled(read) && fs::fileStamp(path) == read)
        return parseExif(exif);
    return readExifFacts(path);
}

QString buildExifSummary(const ExifFacts &facts, std::optional<qint64> fileLength,
                         const QLocale &locale)
{
    const QString crlf = QStringLiteral("\r\n");

    // Only the f-number line vanishes entirely when its value is out of range; the Shutter and
    // Zoom lines keep their labels.
    QString line1;
    if (inRange(facts.fNumber, FNumberRange))
        line1 = QLatin1Char('F') + oneDecimal(facts.fNumber->value());

    QString line2 = QStringLiteral("Shutter= ");
    if (const auto &t = facts.exposureTime; inRange(t, ExposureRange)) {
        // For example, 1/125 gives "1/125", while 13/10 gives "1.3s". Times above a quarter second
        // are written as decimal seconds.
        if (t->value() <= 0.25)
            line2 += QStringLiteral("1/") + wholeNumber(double(t->den) / double(t->num));
        else
            line2 += oneDecimal(t->value()) + QLatin1Char('s');
    }

    QString line3 = QStringLiteral("Zoom= ");
    if (const auto &f = facts.focalLength; inRange(f, FocalLengthRange)) {
        line3 += wholeNumber(f->value()) + QStringLiteral("mm");
        const auto &shortest = facts.shortestFocal;
        // A zoom factor is 1 or more; from 1000 on, its first three
        // characters would no longer be its whole part.
        const double zoom =
            inRange(shortest, FocalLengthRange) ? f->value() / shortest->value() : 0;
        if (zoom >= 1 && zoom < 1000) {
            QString factor = decimalText(zoom, locale).left(3);
            // "12.5" cut to "12." reads better without its separator.
            if (factor.endsWith(locale.decimalPoint()))
                factor.chop(locale.decimalPoint().size());
            line3 += QLatin1Char('-') + factor + QLatin1Char('x');
        }
    }

    QString line4;
    if (facts.iso && IsoRange.holds(Rational{*facts.iso, 1}))
        line4 = QStringLiteral("ISO ") + QString::number(*facts.iso) + QStringLiteral(" -");
    // The size part is always added, even when there is no ISO to show.
    line4 += QStringLiteral(" Kb ") + QLatin1Char(' ') + sizeText(fileLength);

    // A Flash tag that is absent shows "NO", the same as an unfired flash.
    const QString line5 =
        facts.flashFired ? QStringLiteral("Flash = YES") : QStringLiteral("Flash = NO");
    return line1 + crlf + line2 + crlf + line3 + crlf + line4 + crlf + line5;
}

bool ExifFacts::hasExposure() const
{
    return inRange(exposureTime, ExposureRange) || inRange(fNumber, FNumberRange);
}

// The order here must match the fixed places that factsFromEntries reads, entries 2 to 7.
QList<QByteArray> exifEntries(const ExifFacts &facts)
{
    QByteArray flash;
    if (facts.flashRecorded)
        flash = facts.flashFired ? "1" : "0";
    return {QByteArray(),
            ExifEntryMark,
            "F=" + rationalText(facts.fNumber),
            "T=" + rationalText(facts.exposureTime),
            "FL=" + rationalText(facts.focalLength),
            "LENS=" + rationalText(facts.shortestFocal),
            "ISO=" + (facts.iso ? QByteArray::number(*facts.iso) : QByteArray()),
            "FLASH=" + flash};
}

ExifFacts factsFromEntries(const QList<QByteArray> &entries)
{
    ExifFacts facts;
    // An entry whose label does not match, or whose text does not parse, leaves that fact missing.
    auto rationalAt = [&entries](int index, const char *label) -> std::optional<Rational> {
        const std::optional<QByteArray> value = labelled(entries, index, label);
        return value ? rationalFromText(*value) : std::nullopt;
    };
    facts.fNumber = rationalAt(2, "F");
    facts.exposureTime = rationalAt(3, "T");
    facts.focalLength = rationalAt(4, "FL");
    facts.shortestFocal = rationalAt(5, "LENS");
    if (const std::optional<QByteArray> iso = labelled(entries, 6, "ISO")) {
        bool ok = false;
        const qulonglong value = iso->toULongLong(&ok);
        // A value of 0 or one beyond 32 bits is dropped, just as wholeOf treats Exif.
        if (ok && value > 0 && value <= 0xffffffffULL)
            facts.iso = quint32(value);
    }
    if (const std::optional<QByteArray> flash = labelled(entries, 7, "FLASH")) {
        // Any value other than "1" or "0" reads as not recorded and not fired.
        facts.flashRecorded = *flash == "1" || *flash == "0";
        facts.flashFired = *flash == "1";
    }
    return facts;
}

bool isExifDetails(const QList<QByteArray> &entries, const QList<QByteArray> &names)
{
    // A list with fewer than two entries cannot hold the mark, so it is never taken for an Exif
    // summary.
    if (entries.size() < 2 || entries.at(1) != ExifEntryMark)
        return false;
    const QByteArray &first = entries.at(0);
    return first.isEmpty() || names.contains(first);
}

} // namespace details
