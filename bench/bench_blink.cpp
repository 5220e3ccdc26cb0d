// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what the blink loop of the no-details mode costs over five seconds
// of real time, with the real desktop services: processor time, and how
// often the main thread wakes up (the event dispatcher's wake-ups and the
// thread's voluntary context switches), per second.
// Offscreen unless QT_QPA_PLATFORM names another platform (xcb under Xvfb).

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "app/roriruv1.h"
#include "platform/desktopplatform.h"
#include "support/harness.h"

static double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The main thread's voluntary context switches: each is a sleep it woke from.
static long voluntarySwitches()
{
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return -1;
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    testing::writeJpeg(dir.filePath(QStringLiteral("A.JPG")), 640, 480);
    testing::writeJpeg(dir.filePath(QStringLiteral("B.JPG")), 640, 480);

    platform::DesktopPlatform desktop;
    {
        app::Roriruv1 w(desktop);
        w.show();
        w.Command2_Click(0);
        // Let the start settle (first paints, decodes ahead) before counting.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        long wakes = 0;
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &w,
                         [&wakes] { ++wakes; });
        QTimer::singleShot(5000, &w, [&w] { w.Command2_Click(0); });
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds();
        const long switches0 = voluntarySwitches();
        w.Command4_Click(); // no block: blinks until the timer shows B
        const long switches = voluntarySwitches() - switches0;
        const double cpu = cpuSeconds() - cpu0;
        const double secs = wall.nsecsElapsed() / 1e9;
        std::printf(
            "blink loop: %.2f s of real time, %.3f s of processor time = %.1f%% of one core\n",
            secs, cpu, 100.0 * cpu / secs);
        std::printf("blink loop: %.1f dispatcher wake-ups per second, %.1f voluntary context "
                    "switches of the main thread per second (goal: at most 15)\n",
                    wakes / secs, switches0 < 0 ? -1.0 : switches / secs);
    }
    QDir::setCurrent(old);
    return 0;
}
