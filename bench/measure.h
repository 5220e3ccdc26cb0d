// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Figures the benchmarks share: the median of timings and the memory of this
// process as Linux reports it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>

namespace bench {

// The middle value (the upper one of an even count), 0 for none.
template <typename List> double median(List v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A figure of /proc/self/status given in kB (VmRSS:, VmHWM:, ...), in
// megabytes; -1 where there is none.
inline double statusMB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak resident figure afresh (Linux: "5" to clear_refs).
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace bench
