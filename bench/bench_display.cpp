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
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "browse/lists.h"
#include "measure.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

using namespace bench;

namespace {

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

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
            cameragen::CameraJpegOptions o;
            o.width = s.w;
            o.height = s.h;
            o.quality = 92;
            o.grain = 12; // detail and file size of a real photograph
            o.seed = quint32(i + 1);
            o.infoBlock = cameragen::infoBlockText({});
            const QString path =
                h.picture(QStringLiteral("PIC%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')));
            cameragen::writeCameraJpeg(path, o);
            // Camera pictures are old files: the program keeps decoded
            // pictures only of files that were not changed just now.
            const timespec times[2] = {{1580000000, 0}, {1580000000, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        }
        app::Roriruv1 &w = h.start();
        QCoreApplication::processEvents();

        // Warm the page cache and the decoder once.
        w.Command2_Click(0);
        w.S.CurrentIndex = -1;

        std::vector<double> display, djpeg;
        resetPeak();
        for (int n = 0; n < 50; ++n) {
            if (w.S.CurrentIndex >= perSize - 1)
                w.S.CurrentIndex = -1;
            QElapsedTimer t;
            t.start();
            w.Command2_Click(0);
            w.Image2->repaint();
            w.Image1->repaint();
            display.push_back(t.nsecsElapsed() / 1e6);
        }
        const long peakKb = statusKb("VmHWM:");
        if (haveDjpeg)
            for (int i = 0; i < std::min(perSize, 10); ++i)
                djpeg.push_back(djpegMs(w.fullPathOf(i)));
        const double d = median(display);
        const double j = median(djpeg);
        std::printf("%-6s %14.1f %14.1f %8.2f %16.1f\n", s.name, d, j, j > 0 ? d / j : 0.0,
                    peakKb / 1024.0);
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
