// Stepping through a folder of 24-megapixel camera pictures as a user does:
// - the next and the previous picture after a pause of 0.8 s (the time a
//   user looks at a picture), from the press to the picture painted in its
//   frame, median of the steps;
// - ten steps, each as soon as the last picture shows, total time, median
//   of the rounds (the pictures kept are forgotten before each round).
//
// The files get a modification time in the past, as a folder of camera
// pictures has. Run from the build folder: ./bench_stepping [rounds]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "browse/lists.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"
#include "measure.h"

using namespace bench;

namespace {

// Waits `seconds` while the program handles its events.
void pause(double seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

double step(app::Roriruv1 &w, int index)
{
    QElapsedTimer t;
    t.start();
    w.Command2_Click(index);
    w.Image2->repaint();
    w.Image1->repaint();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int pictures = 12;

    testing::Harness h;
    for (int i = 0; i < pictures; ++i) {
        cameragen::CameraJpegOptions o;
        o.width = 6000;
        o.height = 4000;
        o.quality = 92;
        o.grain = 12;
        o.seed = quint32(i + 1);
        o.infoBlock = cameragen::infoBlockText({});
        const QString path = h.picture(QStringLiteral("PIC%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')));
        cameragen::writeCameraJpeg(path, o);
        const timespec times[2] = {{1580000000, 0}, {1580000000, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
    app::Roriruv1 &w = h.start();
    pause(1.0);

    std::vector<double> next, previous, fast;
    for (int r = 0; r < rounds; ++r) {
        w.File1->refresh(); // forgets what was kept
        w.S.CurrentIndex = -1;
        pause(0.8);
        for (int i = 0; i < pictures - 1; ++i) {
            next.push_back(step(w, 0));
            pause(0.8);
        }
        for (int i = 0; i < pictures - 2; ++i) {
            previous.push_back(step(w, 1));
            pause(0.8);
        }

        w.File1->refresh();
        w.S.CurrentIndex = -1;
        step(w, 0);
        pause(0.8);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10; ++i)
            step(w, 0);
        fast.push_back(t.nsecsElapsed() / 1e6);
        pause(0.8);
    }
    std::printf("24 MP, %d rounds\n", rounds);
    std::printf("next after 0.8 s pause:     median %7.1f ms  (min %.1f, max %.1f, n=%zu)\n",
                median(next), *std::min_element(next.begin(), next.end()),
                *std::max_element(next.begin(), next.end()), next.size());
    std::printf("previous after 0.8 s pause: median %7.1f ms  (min %.1f, max %.1f, n=%zu)\n",
                median(previous), *std::min_element(previous.begin(), previous.end()),
                *std::max_element(previous.begin(), previous.end()), previous.size());
    std::printf("10 steps without pause:     median %7.1f ms\n", median(fast));
    return 0;
}
