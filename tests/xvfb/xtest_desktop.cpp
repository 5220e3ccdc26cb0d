// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started on a picture and on a folder named on its command
// line, then driven by real keys (XTEST through xdotool) and the mouse wheel;
// Escape closes the zoom and help windows; pictures put into the open folder
// by another program are listed without opening it again.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "xprogram.h"

namespace {

const QColor Green(0, 200, 0), Blue(0, 0, 200), Yellow(200, 200, 0);
const QColor Red(200, 0, 0), Magenta(200, 0, 200);

// A.jpg green, B.jpeg blue, C.JPEG yellow, all landscape: the names a
// camera and a phone write.
bool writePicture(const QString &path, const QColor &colour)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "JPEG", 95);
}

bool writePictures(const QString &folder)
{
    const std::pair<const char *, QColor> pictures[] = {
        {"A.jpg", Green}, {"B.jpeg", Blue}, {"C.JPEG", Yellow}};
    for (const auto &[name, colour] : pictures) {
        if (!writePicture(QDir(folder).filePath(QString::fromLatin1(name)), colour))
            return false;
    }
    return true;
}

QString cwdOf(const xtest::Program &program)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(program.process.processId()))
        .canonicalFilePath();
}

QStringList visibleWindowsOf(const xtest::Program &program)
{
    return xtest::visibleWindowsOf(program.process.processId());
}

} // namespace

class XTestDesktop : public QObject
{
    Q_OBJECT

    QPoint origin;
    QString id;

    bool frameShows(const QColor &colour)
    {
        return xtest::waitUntil([&] {
            return xtest::near(xtest::screen().pixelColor(origin + xtest::LandscapeFrame), colour);
        });
    }

    void key(const QString &name)
    {
        xtest::run({"windowfocus", "--sync", id});
        xtest::run({"key", name});
    }

  private slots:
    void pictureOnTheCommandLineThenKeysAndWheel()
    {
        QTemporaryDir dir, elsewhere;
        QVERIFY(writePictures(dir.path()));
        xtest::Program program;
        QVERIFY2(program.start(elsewhere.path(), {dir.filePath("B.jpeg")}),
                 qPrintable(program.why));
        origin = program.origin;
        id = program.id;
        QVERIFY2(frameShows(Blue), "the picture named is not shown");
        // It runs in the picture's folder: memo file and help file are there.
        QCOMPARE(cwdOf(program), QDir(dir.path()).canonicalPath());

        const std::pair<const char *, QColor> steps[] = {
            {"Right", Yellow}, {"Left", Blue},   {"Home", Green}, {"End", Yellow},
            {"Prior", Blue},   {"Next", Yellow}, {"minus", Blue},
        };
        for (const auto &[name, colour] : steps) {
            key(QString::fromLatin1(name));
            QVERIFY2(frameShows(colour), name);
        }

        // The wheel over the camera screen: down is the next picture.
        xtest::run({"mousemove", "--sync", QString::number(origin.x() + xtest::LandscapeFrame.x()),
                    QString::number(origin.y() + xtest::LandscapeFrame.y())});
        xtest::run({"click", "5"});
        QVERIFY2(frameShows(Yellow), "wheel down");
        xtest::run({"click", "4"});
        QVERIFY2(frameShows(Blue), "wheel up");

        // Z opens the zoom window; Escape pressed in it closes it.
        QCOMPARE(visibleWindowsOf(program).size(), 1);
        key("z");
        QVERIFY2(xtest::waitUntil([&] { return visibleWindowsOf(program).size() == 2; }),
                 "Z did not open the zoom window");
        QString zoom;
        for (const QString &w : visibleWindowsOf(program))
            if (w != id)
                zoom = w;
        xtest::run({"windowfocus", "--sync", zoom});
        xtest::run({"key", "Escape"});
        QVERIFY2(xtest::waitUntil([&] { return visibleWindowsOf(program).size() == 1; }),
                 "Escape did not close the zoom window");

        // F1 opens the help; Escape in it closes it.
        key("F1");
        QPoint helpAt;
        QString help;
        QVERIFY2(
            xtest::waitUntil([&] { return xtest::findWindow("TarvoProX1 Help", &helpAt, &help); }),
            "F1 did not open the help");
        xtest::run({"windowfocus", "--sync", help});
        xtest::run({"key", "Escape"});
        QVERIFY2(
            xtest::waitUntil([&] { return !xtest::findWindow("TarvoProX1 Help", &helpAt, &help); }),
            "Escape did not close the help");

        program.kill();
    }

    void folderOnTheCommandLine()
    {
        QTemporaryDir dir, elsewhere;
        QVERIFY(writePictures(dir.path()));
        xtest::Program program;
        QVERIFY2(program.start(elsewhere.path(), {dir.path()}), qPrintable(program.why));
        origin = program.origin;
        id = program.id;
        QCOMPARE(cwdOf(program), QDir(dir.path()).canonicalPath());
        // Nothing shown until a step; Right on the focused menu button steps
        // to the first picture instead of moving the focus.
        QVERIFY(xtest::near(xtest::screen().pixelColor(origin + xtest::LandscapeFrame),
                            QColor(128, 128, 128), 8));
        key("Right");
        QVERIFY2(frameShows(Green), "Right did not show the folder's first picture");
        program.kill();
    }

    void picturesPutIntoTheOpenFolder()
    {
        QTemporaryDir dir, trash;
        QVERIFY(writePictures(dir.path()));
        xtest::Program program;
        QVERIFY2(program.start(dir.path(), {dir.filePath("A.jpg")}), qPrintable(program.why));
        origin = program.origin;
        id = program.id;
        QVERIFY2(frameShows(Green), "the picture named is not shown");

        // One restored from the trash (moved in), one copied in.
        QVERIFY(writePicture(QDir(trash.path()).filePath("D.jpg"), Red));
        QVERIFY(QFile::rename(QDir(trash.path()).filePath("D.jpg"), dir.filePath("D.jpg")));
        QVERIFY(writePicture(dir.filePath("E.jpg"), Magenta));
        // End shows the last picture listed: E once the list has followed.
        QVERIFY2(xtest::waitUntil(
                     [&] {
                         key("End");
                         return xtest::near(
                             xtest::screen().pixelColor(origin + xtest::LandscapeFrame), Magenta);
                     },
                     10000),
                 "the picture copied in was not listed");
        key("Left");
        QVERIFY2(frameShows(Red), "the picture restored was not listed");
        key("Left");
        QVERIFY2(frameShows(Yellow), "Left after the restored picture");
        program.kill();
    }
};

XTEST_MAIN(XTestDesktop)

#include "xtest_desktop.moc"
