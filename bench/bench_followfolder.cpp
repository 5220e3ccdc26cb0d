// SPDX-License-Identifier: GPL-3.0-or-later
// The file list following its folder while another program writes into it:
// a burst of 1,000 pictures copied in, and a steady stream of one picture
// every 20 ms for 3 s. Prints the readings of the folder, the readings of
// the folder list (none: no folder was made), the time from the last file
// written until the list holds it, the longest time the event loop did not
// answer (a 2 ms timer's longest gap) and the CPU time of the program's
// thread.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

#include "browse/lists.h"
#include "measure.h"
#include "support/harness.h"

namespace {

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Figures {
    int readings = 0;
    int folderListReadings = 0;
    double untilCurrentMs = -1;
    double longestGapMs = 0;
    double cpuMs = 0;
};

// Runs the event loop while `write` runs on a thread of its own, writing
// `files` pictures; ends a second after the list holds them all.
Figures follow(testing::Harness &h, int files,
               const std::function<void(const std::function<void(int)> &)> &write)
{
    app::Roriruv1 &w = *h.window;
    const int before = w.File1->count();
    const int readingsBefore = w.File1->followCount();
    const int folderListReadingsBefore = w.Dir1->followCount();
    const QByteArray bytes = testing::readBytes(h.picture(QStringLiteral("A.jpg")));

    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> lastWritten{-1};
    std::thread writer([&] {
        write([&](int i) {
            testing::writeBytes(h.picture(QStringLiteral("N_%1.jpg").arg(i, 5, 10, QChar(u'0'))),
                                bytes);
            lastWritten = clock.nsecsElapsed();
        });
    });

    Figures f;
    const double cpuStart = threadCpuMs();
    qint64 lastTick = clock.nsecsElapsed();
    qint64 currentAt = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        f.longestGapMs = std::max(f.longestGapMs, double(now - lastTick) / 1e6);
        lastTick = now;
        // All written once all are listed.
        if (currentAt < 0 && w.File1->count() == before + files)
            currentAt = now;
    });
    tick.start(2);
    while (currentAt < 0 || clock.nsecsElapsed() - currentAt < 1'000'000'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock.nsecsElapsed() > 60'000'000'000LL)
            break; // never current: printed as -1
    }
    writer.join();
    f.cpuMs = threadCpuMs() - cpuStart;
    f.readings = w.File1->followCount() - readingsBefore;
    f.folderListReadings = w.Dir1->followCount() - folderListReadingsBefore;
    if (currentAt >= 0)
        f.untilCurrentMs = double(currentAt - lastWritten) / 1e6;
    return f;
}

void print(const char *what, const Figures &f)
{
    std::printf("%-34s readings %3d (folder list %d)   list current after last write %7.1f ms   "
                "longest unanswered %6.1f ms   program CPU %7.1f ms\n",
                what, f.readings, f.folderListReadings, f.untilCurrentMs, f.longestGapMs, f.cpuMs);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Following the folder (quiet %d ms, longest wait %d ms)\n", browse::FollowQuietMs,
                browse::FollowLongestWaitMs);
    {
        testing::Harness h;
        h.startShowing({QStringLiteral("A.jpg"), QStringLiteral("Z.jpg")}, QStringLiteral("Z.jpg"));
        print("burst of 1,000 pictures", follow(h, 1000, [](const std::function<void(int)> &one) {
                  for (int i = 0; i < 1000; ++i)
                      one(i);
              }));
    }
    {
        testing::Harness h;
        h.startShowing({QStringLiteral("A.jpg"), QStringLiteral("Z.jpg")}, QStringLiteral("Z.jpg"));
        print("one picture per 20 ms for 3 s",
              follow(h, 150, [](const std::function<void(int)> &one) {
                  for (int i = 0; i < 150; ++i) {
                      one(i);
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  }
              }));
    }
    return 0;
}
