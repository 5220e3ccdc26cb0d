// SPDX-License-Identifier: GPL-3.0-or-later
// The full-screen view on a 1920 x 1080 screen with a folder of 24-megapixel
// camera pictures:
// - opening the view on a picture (from F11 to the picture painted, the
//   camera's smaller decode standing in, and to the fitted decode painted),
//   with nothing of that picture decoded at the screen's size yet;
// - the next picture after a pause of 0.8 s (decoded ahead at the screen's
//   size), from the key to the picture painted;
// - 100% (the key 1): the fitted picture painted enlarged, and the whole
//   picture decoded and painted;
// - the memory of the process with the view open.
//
// Run from the build folder: ./bench_fullscreen [rounds]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include "browse/lists.h"
#include "camerapictures.h"
#include "measure.h"
#include "support/harness.h"
#include "viewers/fullscreen.h"

using namespace bench;

namespace {

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the view's sharp picture is there, and paints it.
void waitSharp(viewers::FullScreenView *v)
{
    while (!v->sharp())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    v->repaint();
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-40s median %7.1f ms  (min %.1f, max %.1f, n=%zu)\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

} // namespace

int main(int argc, char *argv[])
{
    // A 1920 x 1080 screen for the offscreen platform.
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    {
        QFile f(screens);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,
                         "height": 1080, "logicalDpi": 96, "dpr": 1}]})") < 0)
            return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int pictures = 8;

    testing::Harness h;
    for (int i = 0; i < pictures; ++i)
        writeOldPicture(h.picture(pictureName(i + 1)), cameraPicture(6000, 4000, quint32(i + 1)));
    app::Roriruv1 &w = h.start();
    const QSize screen = w.screen()->geometry().size();
    std::printf("24 MP pictures, screen %d x %d at %.2g, %d rounds\n", screen.width(),
                screen.height(), w.screen()->devicePixelRatio(), rounds);
    pauseServicing(1.0);

    std::vector<double> open, openSharp, next, full, fullSharp;
    double stepping = 0, zoomed = 0, peak = 0;
    const double before = statusMB("VmRSS:");
    for (int r = 0; r < rounds; ++r) {
        // Opening: the camera shows the picture, nothing is decoded at the
        // screen's size yet.
        w.File1->refresh();
        w.state.CurrentIndex = qint16(r % 2 - 1);
        w.Command2_Click(0);
        pauseServicing(0.8);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(&w, Qt::Key_F11);
        viewers::FullScreenView *v = w.FullScreen.data();
        QCoreApplication::processEvents(); // the window shown, exposed
        v->repaint();
        open.push_back(msSince(t));
        waitSharp(v);
        openSharp.push_back(msSince(t));

        // Stepping on after a pause.
        for (int i = 0; i < pictures - 3; ++i) {
            pauseServicing(0.8);
            t.restart();
            QTest::keyClick(v, Qt::Key_Right);
            v->repaint();
            next.push_back(msSince(t));
        }
        pauseServicing(0.8);
        stepping = std::max(stepping, statusMB("VmRSS:"));

        // 100% of the picture shown.
        pauseServicing(0.8);
        t.restart();
        QTest::keyClick(v, Qt::Key_1);
        v->repaint();
        full.push_back(msSince(t));
        waitSharp(v);
        fullSharp.push_back(msSince(t));
        zoomed = std::max(zoomed, statusMB("VmRSS:"));

        QTest::keyClick(v, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        peak = std::max(peak, statusMB("VmHWM:"));
    }
    report("open the view", open);
    report("open the view, fitted decode painted", openSharp);
    report("next picture after 0.8 s pause", next);
    report("100% (key 1)", full);
    report("100% (key 1), whole picture painted", fullSharp);
    std::printf("resident before the view opens: %.0f MB\n", before);
    std::printf("resident with the view open: %.0f MB fitted, %.0f MB at 100%% (peak %.0f MB)\n",
                stepping, zoomed, peak);
    return 0;
}
