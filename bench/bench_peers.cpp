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
//
// With --start, the time from starting a program on a picture to the
// picture on the screen, for a 2 MP and a 24 MP camera picture (each the
// first of four in its folder), every program in every round, in an order
// that turns by one each round; a program that is not installed is left out:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_peers --start ./tarvo feh nsxiv [-r rounds]
// The picture counts as shown when the middle of its place in the window
// (this program's landscape frame, a peer's whole window) is no longer the
// screen behind it nor one flat colour.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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

// --- start-up

QList<Window> viewableTopWindows()
{
    QList<Window> found;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput)
            found.append(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

// The pixels of a `side` square at `at` of `image` (a grab at the root's
// origin), as values; empty when outside.
std::vector<unsigned long> pixelsOf(XImage *image, QPoint at, int side = 24)
{
    std::vector<unsigned long> v;
    if (!image || at.x() < 0 || at.y() < 0 || at.x() + side > image->width ||
        at.y() + side > image->height)
        return v;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            v.push_back(XGetPixel(image, at.x() + x, at.y() + y) & 0xFFFFFF);
    }
    return v;
}

std::vector<unsigned long> pixelsAt(QPoint at, int side = 24)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), at.x(), at.y(), side, side,
                              AllPlanes, ZPixmap);
    std::vector<unsigned long> v = pixelsOf(image, QPoint(0, 0), side);
    if (image)
        XDestroyImage(image);
    return v;
}

bool isFlat(const std::vector<unsigned long> &v)
{
    return std::all_of(v.cbegin(), v.cend(), [&](unsigned long p) { return p == v.front(); });
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2)
                                       : QStringLiteral("?");
}

// Milliseconds from starting `program` on `picture` to the picture on the
// screen, or -1.
double timeToFirstPicture(const QString &program, const QString &picture, bool ours)
{
    const QList<Window> before = viewableTopWindows();
    XWindowAttributes rootAttributes;
    XGetWindowAttributes(display, DefaultRootWindow(display), &rootAttributes);
    XImage *screen = XGetImage(display, DefaultRootWindow(display), 0, 0, rootAttributes.width,
                               rootAttributes.height, AllPlanes, ZPixmap);
    QProcess viewer;
    viewer.setWorkingDirectory(QFileInfo(picture).path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QFileInfo(picture).path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    viewer.start(program, {picture});
    if (!viewer.waitForStarted())
        return -1;
    double result = -1;
    Window window = 0;
    QPoint sample;
    std::vector<unsigned long> behind;
    while (t.elapsed() < 20000 && viewer.state() == QProcess::Running) {
        if (!window) {
            for (Window w : viewableTopWindows()) {
                if (!before.contains(w))
                    window = w;
            }
            if (window) {
                XWindowAttributes a;
                XGetWindowAttributes(display, window, &a);
                sample = ours ? QPoint(a.x + 150, a.y + 210)
                              : QPoint(a.x + a.width / 2 - 12, a.y + a.height / 2 - 12);
                behind = pixelsOf(screen, sample);
            }
        }
        if (window) {
            const std::vector<unsigned long> now = pixelsAt(sample);
            if (!now.empty() && now != behind && !isFlat(now)) {
                result = t.nsecsElapsed() / 1e6;
                break;
            }
        }
        QThread::usleep(500);
    }
    if (screen)
        XDestroyImage(screen);
    viewer.kill();
    viewer.waitForFinished();
    pause(0.3);
    return result;
}

int startBench(QStringList programs, int rounds)
{
    // A path is taken from here: the programs start in the pictures' folder.
    for (QString &p : programs) {
        if (p.contains('/'))
            p = QFileInfo(p).absoluteFilePath();
    }
    programs.removeIf([](const QString &p) {
        const bool found = p.contains('/') ? QFileInfo(p).isExecutable()
                                           : !QStandardPaths::findExecutable(p).isEmpty();
        if (!found)
            std::printf("%s: not installed, left out\n", qPrintable(p));
        return !found;
    });
    if (programs.isEmpty())
        return 2;
    QTemporaryDir dir;
    struct Size {
        const char *name;
        int width, height;
        QString picture;
    };
    QList<Size> sizes{{"2 MP", 1728, 1152, {}}, {"24 MP", 6000, 4000, {}}};
    for (Size &s : sizes) {
        const QString folder = dir.filePath(QString::fromLatin1(s.name).remove(' '));
        QDir().mkpath(folder);
        for (int i = 0; i < 4; ++i) {
            cameragen::CameraJpegOptions o = cameraPicture(s.width, s.height, quint32(i + 1));
            o.light = cameragen::Light(i % 4);
            writeOldPicture(folder + '/' + pictureName(i + 1), o);
        }
        s.picture = folder + '/' + pictureName(1);
    }
    const QString loadBefore = loadAverage();
    // times[program][size]
    QList<QList<std::vector<double>>> times(programs.size(),
                                            QList<std::vector<double>>(sizes.size()));
    for (int r = 0; r < rounds + 1; ++r) { // the first round warms the page cache
        for (int k = 0; k < programs.size(); ++k) {
            const int p = (k + r) % int(programs.size());
            const bool ours =
                QFileInfo(programs.at(p)).fileName().startsWith(QLatin1String("tarvo"));
            for (int s = 0; s < sizes.size(); ++s) {
                const double ms = timeToFirstPicture(programs.at(p), sizes.at(s).picture, ours);
                if (r > 0)
                    times[p][s].push_back(ms);
            }
        }
    }
    std::printf("start -> first picture on screen, %d rounds (rotated), load average %s before, "
                "%s after, %d cores\n",
                rounds, qPrintable(loadBefore), qPrintable(loadAverage()),
                QThread::idealThreadCount());
    for (int p = 0; p < programs.size(); ++p) {
        for (int s = 0; s < sizes.size(); ++s) {
            std::vector<double> v = times[p][s];
            std::sort(v.begin(), v.end());
            std::printf("%-24s %-6s median %7.1f ms  (min %7.1f, max %7.1f)\n",
                        qPrintable(programs.at(p)), sizes.at(s).name, median(v), v.front(),
                        v.back());
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s PROGRAM [rounds]\n       %s --start PROGRAM... [-r rounds]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const bool start = QByteArray(argv[1]) == "--start";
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
    if (start) {
        QStringList programs;
        int rounds = 5;
        for (int i = 2; i < argc; ++i) {
            if (QByteArray(argv[i]) == "-r" && i + 1 < argc)
                rounds = std::max(1, atoi(argv[++i]));
            else
                programs << QString::fromLocal8Bit(argv[i]);
        }
        const int code = startBench(programs, rounds);
        XCloseDisplay(display);
        return code;
    }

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
