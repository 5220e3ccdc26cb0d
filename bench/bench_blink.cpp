// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the processor time the blink loop of the no-details mode uses over
// five seconds of real time, with the real desktop services (offscreen).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

int main(int argc, char *argv[])
{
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
        QTimer::singleShot(5000, &w, [&w] { w.Command2_Click(0); });
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds();
        w.Command4_Click(); // no block: blinks until the timer shows B
        const double cpu = cpuSeconds() - cpu0;
        const double secs = wall.nsecsElapsed() / 1e9;
        std::printf(
            "blink loop: %.2f s of real time, %.3f s of processor time = %.1f%% of one core\n",
            secs, cpu, 100.0 * cpu / secs);
    }
    QDir::setCurrent(old);
    return 0;
}
