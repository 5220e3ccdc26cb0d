// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives the real program in an X server: starts it in a folder, finds its
// window, clicks with real pointer events (XTEST through xdotool) and reads
// pixels of the screen.

#include <QColor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <functional>

namespace xtest {

// The path of the program under test, given as the first argument.
inline QString &programPath()
{
    static QString path;
    return path;
}

// Runs xdotool; a run that does not end within 10 s ends the test.
inline QString run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        qFatal("xdotool %s did not finish within 10 s", qPrintable(args.join(' ')));
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Polls `ready` every 50 ms until it holds or `ms` have passed.
inline bool waitUntil(const std::function<bool()> &ready, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (ready())
            return true;
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
    return ready();
}

inline QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Top-left corner of the visible window named `title`, on the screen.
inline bool findWindow(const QString &title, QPoint *topLeft, QString *id)
{
    const QString found = run({"search", "--onlyvisible", "--name", title}).section('\n', 0, 0);
    if (found.isEmpty())
        return false;
    const QString geometry = run({"getwindowgeometry", "--shell", found});
    int x = -1, y = -1;
    for (const QString &line : geometry.split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    *topLeft = QPoint(x, y);
    *id = found;
    return x >= 0 && y >= 0;
}

// Where the pointer is on the screen.
inline QPoint pointer()
{
    QPoint at(-1, -1);
    for (const QString &line : run({"getmouselocation", "--shell"}).split('\n')) {
        if (line.startsWith("X="))
            at.setX(line.mid(2).toInt());
        if (line.startsWith("Y="))
            at.setY(line.mid(2).toInt());
    }
    return at;
}

// Moves the pointer to `at` and clicks there. The move waits until the
// pointer got there, which would never happen if it is there already.
inline void click(QPoint at, int button = 1)
{
    if (pointer() != at)
        run({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    run({"click", QString::number(button)});
}

inline bool near(QColor a, QColor b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The camera window's title, and places on it relative to its top-left
// corner: the plus button (4080, 2640, 555 x 195 twips) and a point inside
// the landscape frame.
inline const QString CameraTitle = QStringLiteral("TarvoProX.1 by Vornak");
inline constexpr QPoint PlusButton(290, 182);
inline constexpr QPoint LandscapeFrame(158, 221);

// Starts the program in `folder` (its working directory).
inline bool startIn(QProcess &program, const QString &folder)
{
    program.setWorkingDirectory(folder);
    program.start(programPath(), {});
    return program.waitForStarted();
}

// Waits for the camera window to appear; its top-left corner and window id
// go to `origin` and `id`.
inline bool waitForCamera(QPoint *origin, QString *id)
{
    return waitUntil([&] { return findWindow(CameraTitle, origin, id); });
}

// Waits until the camera window at `origin` has painted its back: the blue
// field at its top-left.
inline bool waitForCameraBack(QPoint origin)
{
    return waitUntil(
        [&] { return near(screen().pixelColor(origin + QPoint(3, 3)), QColor(0, 127, 190)); });
}

} // namespace xtest

// main() of a test that drives the real program: `xtest_NAME PROGRAM`.
#define XTEST_MAIN(TestClass)                                                                      \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QGuiApplication app(argc, argv);                                                           \
        if (argc < 2)                                                                              \
            qFatal("usage: %s PROGRAM", argv[0]);                                                  \
        xtest::programPath() = QString::fromLocal8Bit(argv[1]);                                    \
        TestClass test;                                                                            \
        char *args[] = {argv[0]};                                                                  \
        return QTest::qExec(&test, 1, args);                                                       \
    }
