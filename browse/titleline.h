// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates and times as the user's regional settings write them.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace browse {

// The short date, a space and the long time without its time zone; a time of
// exactly midnight gives the date alone.
QString formatStamp(const QDateTime &t, const QLocale &locale);

// The title line of a shown picture: the file name up to its first '.', a
// space and the stamp of its last change.
QString titleLineText(const QString &fileName, const QDateTime &modified, const QLocale &locale);

// The title line's text in full, for its tooltip and screen readers, when
// the label is too narrow for it: the whole file name, the stamp that
// `caption` (the title line of `fileName`) gives after the base name, and
// the picture's place in its list, "6 / 248" (left out when `number` is 0).
QString titleLineWhole(const QString &caption, const QString &fileName, int number, int count);

} // namespace browse
