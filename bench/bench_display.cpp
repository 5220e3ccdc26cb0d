// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, for camera pictures of 2, 12 and 24 megapixels: the median time of
// the display step (plus button to the picture drawn in its frame), the same
// for `djpeg -scale 1/8` on the same file, and the peak resident memory
// while showing 50 pictures in a row (one after another without a pause:
// the pictures decoded ahead on worker threads count in the peak).
//
// Run from the build folder: ./bench_display [pictures per size]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "browse/lists.h"
#include "camerapictures.h"
#include "measure.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

using namespace bench;

namespace {

double djpegMs(const QString &file)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("djpeg"), {"-scale", "1/8", "-outfile", "/dev/null", file});
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int perSize = argc > 1 ? std::max(2, atoi(argv[1])) : 5;
    const bool haveDjpeg =
        QProcess::execute(QStringLiteral("sh"), {"-c", "command -v djpeg >/dev/null"}) == 0;

    struct Size {
        const char *name;
        int w, h;
    };
    const Size sizes[] = {{"2 MP", 1600, 1200}, {"12 MP", 4000, 3000}, {"24 MP", 6000, 4000}};

    std::printf("%-6s %14s %14s %8s %16s\n", "size", "display ms", "djpeg 1/8 ms", "ratio",
                "peak RSS 50 MB");
    for (const Size &s : sizes) {
        testing::Harness h;
        for (int i = 0; i < perSize; ++i) {
            writeOldPicture(h.picture(pictureName(i + 1)), cameraPicture(s.w, s.h, quint32(i + 1)));
        }
        app::Roriruv1 &w = h.start();
        QCoreApplication::processEvents();

        // Warm the page cache and the decoder once.
        w.Command2_Click(0);
        w.state.CurrentIndex = -1;

        std::vector<double> display, djpeg;
        resetPeak();
        for (int n = 0; n < 50; ++n) {
            if (w.state.CurrentIndex >= perSize - 1)
                w.state.CurrentIndex = -1;
            QElapsedTimer t;
            t.start();
            w.Command2_Click(0);
            w.Image2->repaint();
            w.Image1->repaint();
            display.push_back(t.nsecsElapsed() / 1e6);
        }
        const double peakMb = statusMB("VmHWM:");
        if (haveDjpeg)
            for (int i = 0; i < std::min(perSize, 10); ++i)
                djpeg.push_back(djpegMs(w.fullPathOf(i)));
        const double d = median(display);
        const double j = median(djpeg);
        std::printf("%-6s %14.1f %14.1f %8.2f %16.1f\n", s.name, d, j, j > 0 ? d / j : 0.0, peakMb);
    }
    if (!haveDjpeg)
        std::printf("(djpeg not found: install libjpeg-turbo-progs)\n");
    std::printf("djpeg times include starting the process; ");
    {
        QTemporaryDir dir;
        QImage tiny(8, 8, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        const QString f = dir.filePath(QStringLiteral("t.jpg"));
        tiny.save(f, "JPEG");
        std::vector<double> v;
        for (int i = 0; i < 10; ++i)
            v.push_back(djpegMs(f));
        std::printf("on an 8x8 file it takes %.1f ms.\n", median(v));
    }
    return 0;
}
