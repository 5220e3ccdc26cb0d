// SPDX-License-Identifier: GPL-3.0-or-later
// What a step through camera pictures with Exif reads of the picture it
// shows, and what the OK button then reads: stepping with a pause (the
// picture was decoded ahead) and stepping onto pictures nobody decoded yet.
// Prints the time of each kind of step and the files it opened; run under
// strace to count the reads too (a marker line before each step):
//   strace -f -y -e trace=openat,read,pread64,write -o trace ./bench_stepreads
//   python3 ../bench/stepreads.py trace

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

#include "bench/camerapictures.h"
#include "bench/measure.h"
#include "browse/lists.h"
#include "fs/fileio.h"
#include "support/exifbytes.h"
#include "support/harness.h"

using namespace bench;

namespace {

// A camera's Exif of about 24 KB (the size a thumbnail gives it).
QByteArray cameraExif()
{
    return testing::ExifBytes::camera().ascii(0x9286, QByteArray(24000, 'x')).segment();
}

void mark(const char *what, int i)
{
    std::printf("== %s %d\n", what, i);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pictures = 6;

    testing::Harness h;
    for (int i = 0; i < pictures; ++i) {
        const QString path = h.picture(pictureName(i + 1));
        cameragen::CameraJpegOptions o = cameraPicture(3000, 2000, quint32(i + 1));
        o.infoBlock.clear();
        cameragen::writeCameraJpeg(path, o);
        testing::writeBytes(path,
                            testing::withSegmentsAfterSoi(testing::readBytes(path), cameraExif()));
        makeOld(path);
    }
    app::Roriruv1 &w = h.start();
    auto settle = [&] {
        w.Pictures.waitForIdle();
        w.BlockSearch.waitForDone();
        QCoreApplication::processEvents();
    };
    settle();

    std::vector<double> ahead, fresh, ok;
    qint64 opensAhead = 0, opensFresh = 0, opensOk = 0;
    auto step = [&](std::vector<double> &into, qint64 &opens) {
        const qint64 before = fs::filesOpenedOnThisThread();
        QElapsedTimer t;
        t.start();
        w.Command2_Click(0);
        into.push_back(t.nsecsElapsed() / 1e6);
        opens += fs::filesOpenedOnThisThread() - before;
    };
    auto press = [&](int i) {
        mark("ok", i);
        const qint64 before = fs::filesOpenedOnThisThread();
        QElapsedTimer t;
        t.start();
        w.Command4_Click();
        ok.push_back(t.nsecsElapsed() / 1e6);
        opensOk += fs::filesOpenedOnThisThread() - before;
        mark("end", i);
    };

    // Stepping with a pause: each picture was decoded ahead during the last.
    w.state.CurrentIndex = 0;
    w.Command2_Click(1);
    settle();
    for (int i = 1; i < pictures; ++i) {
        mark("step-ahead", i);
        step(ahead, opensAhead);
        mark("end", i);
        settle();
        press(i);
    }
    // Stepping onto pictures not decoded yet: what was kept or decoded ahead
    // is forgotten before each step.
    w.File1->refresh();
    w.state.CurrentIndex = 0;
    w.Command2_Click(1);
    settle();
    for (int i = 1; i < pictures; ++i) {
        w.Pictures.clear();
        settle();
        mark("step-fresh", i);
        step(fresh, opensFresh);
        mark("end", i);
        settle();
    }
    if (!w.Label3->caption().contains(QLatin1String(":08:09"))) {
        std::printf("the title line lacks the date taken: %s\n", qPrintable(w.Label3->caption()));
        return 1;
    }
    std::printf("3000 x 2000 pictures with a 24 KB Exif, %d steps each\n", pictures - 1);
    const double n = pictures - 1;
    std::printf("                          median ms   files opened by the step's thread\n");
    std::printf("step, decoded ahead:     %9.2f   %.1f\n", median(ahead), opensAhead / n);
    std::printf("step, not decoded ahead: %9.2f   %.1f\n", median(fresh), opensFresh / n);
    std::printf("OK (Exif summary):       %9.2f   %.1f\n", median(ok), opensOk / n);
    return 0;
}
