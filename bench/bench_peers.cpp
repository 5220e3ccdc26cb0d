// SPDX-License-Identifier: GPL-3.0-or-later
// Steps through a folder of 24-megapixel camera pictures in a real viewer
// program running in an X server, the same way for this program and for a
// peer viewer: a fake key or button event through XTEST, then the screen is
// read (a small region in the middle of the picture) every half millisecond
// until its pixels change. Figures: the next and the previous picture after
// a pause of 0.8 s (median of the steps), and ten steps, each as soon as the
// last picture shows (median of the rounds).
//
// Run under an X server, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_peers ./tarvo [rounds]
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_peers qimgv [rounds]
// The program is started in a folder of generated pictures: this program
// with the folder as its current directory, any other viewer with the first
// picture as its argument (stepping with the Right and Left keys).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// Before X11's headers, whose macros (None, Bool) clash with names in Qt's.
#include "camerapictures.h"
#include "measure.h"
#include "tools/cameragen/cameragen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace bench;

namespace {

// libXtst without its headers: only its fake-event calls are used.
using FakeKey = int (*)(Display *, unsigned int, Bool, unsigned long);
using FakeButton = int (*)(Display *, unsigned int, Bool, unsigned long);
using FakeMotion = int (*)(Display *, int, int, int, unsigned long);
FakeKey fakeKey;
FakeButton fakeButton;
FakeMotion fakeMotion;

Display *display;

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The region's pixels, as bytes.
QByteArray region(QPoint at, int side = 24)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), at.x(), at.y(), side, side,
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    QByteArray bytes(image->data, image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

// Sends `press` and waits until the region changes; milliseconds, or -1.
double timeUntilChanged(QPoint at, const std::function<void()> &press, int timeoutMs = 20000)
{
    const QByteArray before = region(at);
    QElapsedTimer t;
    press();
    XFlush(display);
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (region(at) != before)
            return t.nsecsElapsed() / 1e6;
        QThread::usleep(500);
    }
    return -1;
}

void pause(double seconds)
{
    QThread::usleep(qint64(seconds * 1e6));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [rounds]\n", argv[0]);
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const bool ours = QFileInfo(program).fileName() == QStringLiteral("tarvo");

    display = XOpenDisplay(nullptr);
    void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!display || !xtst) {
        std::fprintf(stderr, "needs an X server and libXtst.so.6\n");
        return 2;
    }
    fakeKey = FakeKey(dlsym(xtst, "XTestFakeKeyEvent"));
    fakeButton = FakeButton(dlsym(xtst, "XTestFakeButtonEvent"));
    fakeMotion = FakeMotion(dlsym(xtst, "XTestFakeMotionEvent"));

    QTemporaryDir dir;
    const int pictures = 12;
    QStringList files;
    for (int i = 0; i < pictures; ++i) {
        cameragen::CameraJpegOptions o = cameraPicture(6000, 4000, quint32(i + 1));
        o.light = cameragen::Light(i % 4);
        files << dir.filePath(pictureName(i + 1));
        writeOldPicture(files.last(), o);
    }

    QProcess viewer;
    viewer.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path()); // a fresh configuration for the peer
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    viewer.setProcessEnvironment(env);
    viewer.start(program, ours ? QStringList() : QStringList{files.first()});
    if (!viewer.waitForStarted())
        return 1;

    // The window and the point in the middle of the picture.
    QString window;
    for (int i = 0; i < 200 && window.isEmpty(); ++i) {
        pause(0.1);
        window = xdotool({"search", "--onlyvisible", "--pid", QString::number(viewer.processId())})
                     .section('\n', 0, 0);
    }
    if (window.isEmpty()) {
        std::fprintf(stderr, "no window appeared\n");
        return 1;
    }
    pause(1.5);
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        if (line.startsWith("Y="))
            y = line.mid(2).toInt();
        if (line.startsWith("WIDTH="))
            w = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            h = line.mid(7).toInt();
    }
    const QPoint origin(x, y);
    // Ours: the landscape frame of the camera screen; the plus and minus
    // buttons. A peer: the middle of its window, and the arrow keys.
    const QPoint sample =
        ours ? origin + QPoint(150, 210) : origin + QPoint(w / 2 - 12, h / 2 - 12);
    const QPoint plusAt = origin + QPoint(290, 182), minusAt = origin + QPoint(290, 226);
    xdotool({"windowfocus", window});
    pause(0.3);
    auto press = [&](bool next) {
        if (ours) {
            const QPoint at = next ? plusAt : minusAt;
            fakeMotion(display, -1, at.x(), at.y(), 0);
            fakeButton(display, 1, True, 0);
            fakeButton(display, 1, False, 0);
        } else {
            const unsigned int code = XKeysymToKeycode(display, next ? XK_Right : XK_Left);
            fakeKey(display, code, True, 0);
            fakeKey(display, code, False, 0);
        }
    };
    auto moveTo = [&](bool next) {
        if (ours) {
            const QPoint at = next ? plusAt : minusAt;
            fakeMotion(display, -1, at.x(), at.y(), 0);
            XFlush(display);
            pause(0.1);
        }
    };
    if (ours) { // the first picture
        moveTo(true);
        if (timeUntilChanged(sample, [&] { press(true); }) < 0)
            return 1;
    }

    std::vector<double> next, previous, fast;
    for (int r = 0; r < rounds; ++r) {
        pause(0.8);
        for (int i = 0; i < pictures - 2; ++i) {
            moveTo(true);
            pause(0.7);
            next.push_back(timeUntilChanged(sample, [&] { press(true); }));
        }
        for (int i = 0; i < pictures - 2; ++i) {
            moveTo(false);
            pause(0.7);
            previous.push_back(timeUntilChanged(sample, [&] { press(false); }));
        }
        // Ten steps, each as soon as the last picture shows.
        moveTo(true);
        pause(0.8);
        QElapsedTimer t;
        t.start();
        bool ok = true;
        for (int i = 0; i < 10 && ok; ++i)
            ok = timeUntilChanged(sample, [&] { press(true); }) >= 0;
        fast.push_back(ok ? t.nsecsElapsed() / 1e6 : -1);
        // Back to the start for the next round.
        for (int i = 0; i < 10; ++i) {
            moveTo(false);
            timeUntilChanged(sample, [&] { press(false); });
        }
    }
    std::printf("%s, 24 MP, %d rounds\n", qPrintable(QFileInfo(program).fileName()), rounds);
    std::printf("next after 0.8 s pause:     median %7.1f ms\n", median(next));
    std::printf("previous after 0.8 s pause: median %7.1f ms\n", median(previous));
    std::printf("10 steps without pause:     median %7.1f ms\n", median(fast));
    viewer.kill();
    viewer.waitForFinished();
    XCloseDisplay(display);
    return 0;
}
