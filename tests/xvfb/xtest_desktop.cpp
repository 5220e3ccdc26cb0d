// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started on a picture and on a folder named on its command
// line, then driven by real keys (XTEST through xdotool) and the mouse wheel;
// Escape closes the zoom and help windows; the keys act on the camera after
// a rename and reach it from the zoom window; the file list's tooltip;
// pictures put into the open folder by another program are listed without
// opening it again.

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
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

    // Look-alike names: the file list's tooltip gives the whole name. After a
    // rename the arrow keys step the pictures again, and W pressed in the
    // zoom window that Z opened makes it WIDE.
    void tooltipRenameAndTheZoomWindowsKeys()
    {
        QTemporaryDir dir;
        const std::pair<const char *, QColor> pictures[] = {
            {"IMG_20150410_102030.jpeg", Green},
            {"IMG_20150410_102030_panorama_of_the_bay.jpeg", Yellow},
            {"IMG_20150410_102031.jpeg", Blue}};
        for (const auto &[name, colour] : pictures) {
            QImage picture(800, 600, QImage::Format_RGB32);
            picture.fill(colour);
            QVERIFY(picture.save(dir.filePath(QString::fromLatin1(name)), "JPEG", 95));
        }
        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        origin = program.origin;
        id = program.id;
        const qint64 pid = program.process.processId();
        key("Right");
        QVERIFY2(frameShows(Green), "the first picture is not shown");

        // The browser; the pointer rests on the first name of the file list
        // (5955, 2085 twips, 79 pixels wide), then on the second: each
        // tooltip is as wide as its whole name, wider than the list.
        key("m");
        const int listWidth = 79;
        const auto rest = [](QPoint at) {
            xtest::run(
                {"mousemove", "--sync", QString::number(at.x() + 3), QString::number(at.y())});
            xtest::run({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        };
        const auto tooltip = [&] {
            for (const QString &w : xtest::visibleWindowsOf(pid)) {
                if (w != id)
                    return xtest::geometryOf(w);
            }
            return QRect();
        };
        rest(origin + QPoint(397 + 40, 139 + 8));
        QVERIFY2(xtest::waitUntil([&] { return !tooltip().isEmpty(); }, 10000),
                 "no tooltip on the file list");
        const int first = tooltip().width();
        QVERIFY2(first > listWidth,
                 qPrintable(QStringLiteral("the tooltip is %1 pixels wide").arg(first)));
        rest(origin + QPoint(397 + 40, 139 + 23));
        const QFontMetrics metrics(QGuiApplication::font());
        const int longer = metrics.horizontalAdvance(QString::fromLatin1(pictures[1].first)) -
                           metrics.horizontalAdvance(QString::fromLatin1(pictures[0].first));
        QVERIFY2(xtest::waitUntil([&] { return tooltip().width() - first > longer / 2; }, 10000),
                 qPrintable(QStringLiteral("the second tooltip is %1 pixels wide, the first %2")
                                .arg(tooltip().width())
                                .arg(first)));
        xtest::run({"mousemove", "--sync", QString::number(origin.x() + 10),
                    QString::number(origin.y() + 10)});
        QVERIFY(xtest::waitUntil([&] { return tooltip().isEmpty(); }, 10000));

        // Rename by the title line (1260, 4170, 2205 x 205 twips): A and
        // Enter in the name box.
        xtest::doubleClick(origin + QPoint(157, 285));
        QVERIFY(xtest::waitUntil([&] { return true; }, 300));
        key("shift+a");
        key("Return");
        QVERIFY2(xtest::waitUntil([&] {
                     return !QDir(dir.path()).entryList({QStringLiteral("A_______.*")}).isEmpty();
                 }),
                 "the picture was not renamed");
        key("Right");
        QVERIFY2(frameShows(Yellow), "Right after the rename did not step");

        // Z opens the zoom window, which gets the focus; W there makes it WIDE.
        key("z");
        QString zoom;
        QVERIFY2(xtest::waitUntil([&] {
                     for (const QString &w : xtest::visibleWindowsOf(pid))
                         if (w != id && xtest::geometryOf(w).size() == QSize(422, 311))
                             zoom = w;
                     return !zoom.isEmpty();
                 }),
                 "Z did not open the zoom window");
        xtest::run({"windowfocus", "--sync", zoom});
        xtest::run({"key", "w"});
        QVERIFY2(xtest::waitUntil([&] {
                     for (const QString &w : xtest::visibleWindowsOf(pid))
                         if (xtest::geometryOf(w).size() == QSize(547, 410))
                             return true;
                     return false;
                 }),
                 "W in the zoom window did not make it WIDE");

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

    // A folder made in the open folder by another program shows in the
    // folder list, where it can be opened.
    void folderMadeInTheOpenFolder()
    {
        QTemporaryDir dir;
        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        origin = program.origin;
        id = program.id;
        // The menu button opens the lists; a click in the folder list gives
        // it the focus.
        xtest::click(origin + QPoint(290, 130));
        xtest::click(origin + QPoint(436, 224));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(writePicture(dir.filePath("sub/A.jpg"), Green));
        // Read once the changes are quiet; then its last entry is the new
        // folder, and Return opens it (the lists close on its picture).
        QTest::qWait(1500);
        xtest::run({"key", "--repeat", "30", "Down"});
        xtest::run({"key", "Return"});
        key("Right");
        QVERIFY2(frameShows(Green), "the folder made was not listed");
        program.kill();
    }
};

XTEST_MAIN(XTestDesktop)

#include "xtest_desktop.moc"
