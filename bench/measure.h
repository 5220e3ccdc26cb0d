// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Figures the benchmarks share: the median of timings, the CPU time and the
// memory of this process as Linux reports it.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

// The middle value (the upper one of an even count), 0 for none.
template <typename List> double median(List v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The CPU time this process has used so far, in milliseconds.
inline double cpuNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// Medians of the wall and CPU time of `runs` runs of `work`, after one run
// that warms the page cache and the code.
inline Timing medianTiming(int runs, const std::function<void()> &work)
{
    std::vector<double> wall, cpu;
    work();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuStart = cpuNowMs();
        timer.start();
        work();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuNowMs() - cpuStart);
    }
    return {median(wall), median(cpu)};
}

// The median wall time of `runs` runs of `work` after a warm-up run, in
// milliseconds.
inline double medianMs(int runs, const std::function<void()> &work)
{
    return medianTiming(runs, work).wallMs;
}

// Waits `seconds` while the program handles its events, as a user's pause
// between two presses would.
inline void pauseServicing(double seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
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

// Starts the peak resident figure afresh (Linux: "5" to clear_refs); false
// where the kernel does not allow it.
inline bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace bench
