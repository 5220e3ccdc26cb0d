// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/shortnames.h"

#include <algorithm>

namespace browse {

namespace {

const QChar Ellipsis(0x2026);

qsizetype sharedStart(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a.at(i) == b.at(i))
        ++i;
    return i;
}

qsizetype sharedEnd(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a.at(a.size() - 1 - i) == b.at(b.size() - 1 - i))
        ++i;
    return i;
}

// The largest k in [0, most] for which fits(k) holds, fits() being true up to
// some k and false above it; -1 when not even fits(0) holds.
template <typename Fits> qsizetype largest(qsizetype most, Fits fits)
{
    if (!fits(0))
        return -1;
    qsizetype lo = 0, hi = most;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The first `count` characters of `s`, without half of a surrogate pair.
QString head(const QString &s, qsizetype from, qsizetype count)
{
    if (from > 0 && from < s.size() && s.at(from).isLowSurrogate())
        ++from, --count;
    count = std::clamp<qsizetype>(count, 0, s.size() - from);
    if (count > 0 && from + count < s.size() && s.at(from + count - 1).isHighSurrogate())
        --count;
    return s.mid(from, count);
}

QString tail(const QString &s, qsizetype count)
{
    count = std::clamp<qsizetype>(count, 0, s.size());
    if (count > 0 && count < s.size() && s.at(s.size() - count).isLowSurrogate())
        --count;
    return s.right(count);
}

} // namespace

QString shortName(const QString &name, const QString &above, const QString &below, qreal room,
                  const TextWidth &width)
{
    if (width(name) <= room)
        return name;
    // How far the name runs alike with its neighbours, from either end; the
    // shortened name must show a character past one of the two.
    qsizetype start = 0, end = 0;
    for (const QString &n : {above, below}) {
        if (n.isEmpty() || n == name)
            continue;
        start = std::max(start, sharedStart(name, n));
        end = std::max(end, sharedEnd(name, n));
    }
    const auto fits = [&](const QString &s) { return width(s) <= room; };

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const qsizetype stem = dot > 0 ? dot : name.size();

    const qsizetype first = largest(
        stem - 1, [&](qsizetype k) { return fits(head(name, 0, k) + Ellipsis + extension); });
    if (first > 0 && first > start)
        return head(name, 0, first) + Ellipsis + extension;

    const qsizetype last =
        largest(name.size() - 1, [&](qsizetype k) { return fits(Ellipsis + tail(name, k)); });
    if (last > end)
        return Ellipsis + tail(name, last);

    // Alike at both ends: where it first differs, with a little of what
    // comes before, and the extension when there is room for it.
    const qsizetype from = std::max<qsizetype>(1, start - 2);
    for (const bool withExtension : {true, false}) {
        const QString after = withExtension ? Ellipsis + extension : QString(Ellipsis);
        const qsizetype most = (withExtension ? stem : name.size()) - from;
        const qsizetype count = largest(
            most, [&](qsizetype k) { return fits(Ellipsis + head(name, from, k) + after); });
        if (count > start - from)
            return Ellipsis + head(name, from, count) + after;
    }
    return Ellipsis + tail(name, std::max<qsizetype>(0, last));
}

} // namespace browse
