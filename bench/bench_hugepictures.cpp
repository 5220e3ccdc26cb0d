// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory and time for small files that claim huge pictures: a JPEG of a
// few hundred bytes whose header claims 10000 x 12000 pixels, progressive
// (whole-picture coefficient buffers) or baseline, shown with the plus
// button; and the multi view of nine GIFs of 8000 x 8000 pixels (44 KB
// each), with one frame, or with a frame to be restored (which makes the
// reader keep a second buffer of its size).
//
// Usage: bench_hugepictures

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <functional>

#include "camerapictures.h"
#include "measure.h"
#include "support/harness.h"
#include "support/hugepictures.h"
#include "viewers/roriruv3.h"

using namespace testing;
using namespace bench;

namespace {

void report(const char *label, qint64 bytes, double idle, double ms, bool shown)
{
    std::printf("%-44s %10lld %10.1f %10.1f %10.1f %8s\n", label, bytes, idle, statusMB("VmHWM:"),
                ms, shown ? "yes" : "no");
    std::fflush(stdout);
}

struct Click {
    double idleMb; // resident before it
    double ms;
};

// A click in a window just started, once its events are handled: the
// resident memory before it, its time; the peak starts afresh with it.
Click timedClick(const std::function<void()> &click)
{
    QCoreApplication::processEvents();
    const double idle = statusMB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    click();
    QCoreApplication::processEvents();
    return {idle, t.nsecsElapsed() / 1e6};
}

void plusButton(const char *label, const QByteArray &file)
{
    Harness h;
    writeBytes(h.picture(pictureName(1)), file);
    app::Roriruv1 &w = h.start();
    const Click click = timedClick([&] { w.Command2_Click(0); });
    report(label, file.size(), click.idleMb, click.ms, !w.state.CurrentPicture.isNull());
}

void multiView(const char *label, const QByteArray &file)
{
    Harness h;
    for (int i = 1; i <= 9; ++i)
        writeBytes(h.picture(pictureName(i)), file);
    app::Roriruv1 &w = h.start();
    const Click click = timedClick([&] { w.Command8_Click(); });
    report(label, file.size() * 9, click.idleMb, click.ms, w.MultiView && w.MultiView->isVisible());
    if (w.MultiView)
        QTest::mousePress(w.MultiView->Image1[0], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::printf("%-44s %10s %10s %10s %10s %8s\n", "case", "file bytes", "idle MB", "peak MB", "ms",
                "shown");
    plusButton("plus: progressive JPEG 10000 x 12000", jpegClaiming(QSize(10000, 12000), true));
    plusButton("plus: baseline JPEG 10000 x 12000", jpegClaiming(QSize(10000, 12000), false));
    multiView("multi view: nine GIFs 8000 x 8000, restored", oneColourGif(QSize(8000, 8000), true));
    multiView("multi view: nine GIFs 8000 x 8000", oneColourGif(QSize(8000, 8000)));
    std::printf("\npeak: the highest resident figure from the button press on; shown: the\n"
                "picture (plus) or the window (multi view) came up. Refused pictures leave\n"
                "their frame empty, as broken files do.\n");
    return 0;
}
