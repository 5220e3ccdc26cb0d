// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/summary.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace details {

namespace {

// A camera whose zoom line can be computed, picked by the last four bytes of row 12. The focal
// length is baseFocal + span × (position − 257) / 1075, so position 257 gives baseFocal and 1332
// gives baseFocal + span. For DCHC, position 794.5 gives 50 + 100 × 537.5 / 1075 = 100 mm.
struct CameraModel {
    const char *code;
    double baseFocal; // mm at zoom position 257
    double span;      // mm added up to zoom position 1332
};

// Compared exactly, letter case included.
constexpr CameraModel CameraModels[] = {
    {"DCHC", 50, 100},
    {"DCHT", 36, 74},
};

QByteArray row(const QList<QByteArray> &rows, int index)
{
    return rows.value(index); // past the end reads as empty text
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Only the last byte of row 4 picks a label, each four characters long with its leading blank. Any
// other row, an empty one included, is shown as it stands.
QString qualityText(const QByteArray &row4)
{
    const QByteArray last = row4.right(1);
    if (last == "1")
        return QStringLiteral(" SQ -");
    if (last == "2")
        return QStringLiteral(" HQ -");
    if (last == "3")
        return QStringLiteral(" SHQ-");
    return latin1(row4);
}

// The denominator of the 1/x shutter text: a row value of 8000 gives 1000000 / 8000 = 125. A zero
// value is caught before the division, and a result past 16 bits shows UnknownValue.
QString shutterText(const QByteArray &row2)
{
    const std::optional<double> exposure = leadingNumber(rowValue(row2));
    if (!exposure || *exposure == 0)
        return UnknownValue;
    const std::optional<qint16> n = roundToInt16(1000000.0 / *exposure);
    return n ? QString::number(*n) : UnknownValue;
}

QString zoomLine(const QByteArray &row12, const QByteArray &row26, const QLocale &locale)
{
    // When no model's code matches, focal and factor stay empty and the line reads "Zoom= mm-x". A
    // matching model with an unreadable position or an out-of-range focal length shows
    // UnknownValue in both.
    const QByteArray code = row12.right(4);
    QString focal, factor;
    for (const CameraModel &model : CameraModels) {
        if (code != model.code)
            continue;
        focal = factor = UnknownValue;
        const std::optional<double> position = leadingNumber(rowValue(row26));
        if (!position)
            break;
        const std::optional<qint16> f =
            roundToInt16(model.baseFocal + model.span * (*position - 257) / 1075);
        if (!f)
            break;
        focal = QString::number(*f);
        // The factor is the focal length over the base. On DCHC, 87 mm gives 1.74, written "1.74"
        // (or "1,74") and cut to "1.7"; 100 mm gives exactly "2".
        factor = decimalText(*f / model.baseFocal, locale).left(3); // cut, not rounded
        break;
    }
    return QStringLiteral("Zoom= ") + focal + QStringLiteral("mm-") + factor + QLatin1Char('x');
}

} // namespace

QString sizeText(std::optional<qint64> fileLength)
{
    if (!fileLength)
        return UnknownValue;
    // Rounded to the nearest integer, halves to even: 1536 bytes (1.5 KiB) give 2, and 2560 bytes
    // (2.5 KiB) give 2 as well. From 32767.5 KiB up the result is UnknownValue.
    const std::optional<qint16> s = roundToInt16(double(*fileLength) / 1024);
    return s ? QString::number(*s) : UnknownValue;
}

QByteArray rowValue(const QByteArray &row)
{
    const qsizetype eq = row.indexOf('=');
    return eq < 0 ? row : row.mid(eq + 1);
}

std::optional<double> leadingNumber(const QByteArray &text)
{
    const char *p = text.constBegin();
    const char *const end = text.constEnd();
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char *const start = p;
    // When the value is out of range, a non-zero whole digit makes it infinity; otherwise the
    // value is taken as 0.
    bool nonZeroWhole = false;
    int digits = 0;
    while (p != end && *p >= '0' && *p <= '9') {
        nonZeroWhole |= *p != '0';
        ++p;
        ++digits;
    }
    // The digits of the fraction count too, so ".5" reads as 0.5, while a lone "." or sign is no
    // number.
    if (p != end && *p == '.') {
        const char *afterPoint = p + 1;
        while (afterPoint != end && *afterPoint >= '0' && *afterPoint <= '9') {
            ++afterPoint;
            ++digits;
        }
        p = afterPoint;
    }
    if (digits == 0)
        return std::nullopt;

    double value = 0;
    // Parsed over exactly the digits scanned, without the sign, which is applied afterwards.
    const auto [last, ec] = std::from_chars(start, p, value, std::chars_format::fixed);
    Q_UNUSED(last);
    if (ec == std::errc::result_out_of_range)
        value = nonZeroWhole ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<qint16> roundToInt16(double value)
{
    const double rounded = std::nearbyint(value); // to nearest, halves to even
    if (!(rounded >= std::numeric_limits<qint16>::min() &&
          rounded <= std::numeric_limits<qint16>::max()))
        return std::nullopt; // also NaN
    return qint16(rounded);
}

QString decimalText(double value, const QLocale &locale)
{
    // Fifteen significant digits drop the binary noise of a quotient, and 'g' drops trailing
    // zeros: 2.0 becomes "2", while 1.5 stays "1.5".
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

QString buildSummary(const QList<QByteArray> &rows, std::optional<qint64> fileLength,
                     const QLocale &locale)
{
    const QString crlf = QStringLiteral("\r\n");
    // Row 3's last byte alone decides the flash: "1" is YES, and anything else, a missing row
    // included, is NO.
    const QString flash =
        row(rows, 3).right(1) == "1" ? QStringLiteral("Flash = YES") : QStringLiteral("Flash = NO");
    return latin1(row(rows, 9)) + crlf                                        //
           + QStringLiteral("Shutter= 1/") + shutterText(row(rows, 2)) + crlf //
           + zoomLine(row(rows, 12), row(rows, 26), locale) + crlf            //
           + qualityText(row(rows, 4)) + QStringLiteral(" Kb ") + QLatin1Char(' ') +
           sizeText(fileLength) + crlf + flash;
}

} // namespace details
