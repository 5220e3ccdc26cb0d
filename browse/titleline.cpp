// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/titleline.h"

namespace browse {

namespace {

// Drops the time-zone field ('t' and its longer forms) from a time format,
// with the space that joins it to the rest. Quoted text is left alone.
QString withoutTimeZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == u't')
            ++i;
        if (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
        else if (i + 1 < format.size() && format.at(i + 1).isSpace())
            ++i;
    }
    return out.trimmed();
}

} // namespace

QString formatStamp(const QDateTime &t, const QLocale &locale)
{
    if (!t.isValid())
        return {};
    QString date = locale.toString(t.date(), QLocale::ShortFormat);
    const QTime time = t.time();
    // The stamp counts whole seconds; a file's milliseconds do not matter.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + u' ' +
           locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString titleLineText(const QString &fileName, const QDateTime &modified, const QLocale &locale)
{
    const qsizetype dot = fileName.indexOf(u'.');
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    return base + u' ' + formatStamp(modified, locale);
}

QString titleLineWhole(const QString &caption, const QString &fileName, int number, int count)
{
    const qsizetype dot = fileName.indexOf(u'.');
    const QString base = (dot < 0 ? fileName : fileName.left(dot)) + u' ';
    // The base name may be longer than the caption's (a rename edits only
    // its first 8 characters): then the caption is given whole.
    const QString stamp =
        caption.startsWith(base) ? caption.mid(base.size()).trimmed() : caption.trimmed();
    QStringList parts = {fileName};
    if (!stamp.isEmpty())
        parts << stamp;
    if (number > 0)
        parts << QStringLiteral("%1 / %2").arg(number).arg(count);
    return parts.join(QStringLiteral(", "));
}

} // namespace browse
