// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five-line exposure summary built from the rows of the details list.
// Plain functions; no widgets.

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace details {

// Shown in place of a value that cannot be computed (a zero or missing
// exposure, an unreadable zoom position, a result beyond 16 bits, a vanished
// picture file).
inline const QString UnknownValue = QStringLiteral("?");

// The text after the first '=', the whole row when it holds none.
QByteArray rowValue(const QByteArray &row);

// Reads the leading decimal number of a text: optional blanks, an optional
// sign, digits with an optional '.' and fraction. Anything after it is
// ignored ("8000us" is 8000); no digits at all is no number.
std::optional<double> leadingNumber(const QByteArray &text);

// Rounds to the nearest integer, halves to the even neighbour, and keeps the
// result only when it fits a 16-bit signed integer.
std::optional<qint16> roundToInt16(double value);

// A quotient written with up to 15 significant digits, no trailing zeros and
// the locale's decimal separator.
QString decimalText(double value, const QLocale &locale);

// The file size of line 4: the length in KiB, rounded, or UnknownValue.
QString sizeText(std::optional<qint64> fileLength);

// The summary lines joined by CR LF. `rows` is the details list (Latin-1
// bytes); `fileLength` is the length of the picture file, none when unknown.
QString buildSummary(const QList<QByteArray> &rows, std::optional<qint64> fileLength,
                     const QLocale &locale);

} // namespace details
