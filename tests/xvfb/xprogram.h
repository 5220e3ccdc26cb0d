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
#include <QRect>
#include <QScreen>
#include <QStringList>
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

// Where and how large the window `id` is on the screen.
inline QRect geometryOf(const QString &id)
{
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : run({"getwindowgeometry", "--shell", id}).split('\n')) {
        const int value = line.section('=', 1).toInt();
        if (line.startsWith("X="))
            x = value;
        else if (line.startsWith("Y="))
            y = value;
        else if (line.startsWith("WIDTH="))
            w = value;
        else if (line.startsWith("HEIGHT="))
            h = value;
    }
    return QRect(x, y, w, h);
}

// The ids of the visible windows of the process `pid`.
inline QStringList visibleWindowsOf(qint64 pid)
{
    return run({"search", "--onlyvisible", "--pid", QString::number(pid)})
        .split('\n', Qt::SkipEmptyParts);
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

// A double click at `at`, after a small move there: X reports a double
// click only to a pointer that moved onto the place.
inline void doubleClick(QPoint at)
{
    run({"mousemove", "--sync", QString::number(at.x() + 5), QString::number(at.y())});
    run({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    run({"click", "--repeat", "2", "--delay", "80", "1"});
}

// The first visible window whose title matches `title` (a regular
// expression), waited for; empty when none came.
inline QString waitForWindow(const QString &title)
{
    QString found;
    waitUntil([&] {
        found = run({"search", "--onlyvisible", "--name", title}).section('\n', 0, 0);
        return !found.isEmpty();
    });
    return found;
}

// Answers the box `id` with Return (its default button); true once no
// window with `title` is left.
inline bool answerWithReturn(const QString &id, const QString &title)
{
    run({"windowfocus", "--sync", id});
    run({"key", "Return"});
    return waitUntil([&] { return run({"search", "--onlyvisible", "--name", title}).isEmpty(); });
}

// The title of the program's own message boxes.
inline const QString MessageBoxTitle = QStringLiteral("^TarvoProX1$");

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
inline bool startIn(QProcess &program, const QString &folder, const QStringList &args = {})
{
    program.setWorkingDirectory(folder);
    program.start(programPath(), args);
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

// The program under test with its camera window; killed when this goes if
// it still runs. Its environment and the like are set on `process` before
// start().
struct Program {
    QProcess process;
    QPoint origin; // the camera window's top-left corner on the screen
    QString id;    // its window id
    QString why;   // what start() found wrong

    Program() = default;
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    ~Program() { kill(); }

    // Started in `folder` with `args`, its window shown and its camera back
    // painted.
    bool start(const QString &folder, const QStringList &args = {})
    {
        if (!startIn(process, folder, args))
            why = QStringLiteral("the program did not start");
        else if (!waitForCamera(&origin, &id))
            why = QStringLiteral("the camera window did not appear");
        else if (!waitForCameraBack(origin))
            why = QStringLiteral("the camera window did not paint its back");
        else
            return true;
        return false;
    }

    // The plus button shows the first picture in the landscape frame.
    bool showFirstPicture(QColor colour)
    {
        click(origin + PlusButton);
        return waitUntil(
            [&] { return near(screen().pixelColor(origin + LandscapeFrame), colour, 40); });
    }

    // The power label ends the program: it still answers the pointer.
    bool endByPowerLabel()
    {
        click(origin + QPoint(204, 29));
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
    }

    void kill()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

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
