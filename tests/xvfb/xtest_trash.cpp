// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server with its home in a temporary folder
// and erases a picture whose name is too long for a .trashinfo name of the
// same length: the program stays responsive and the picture is in the trash
// with the whole original path, as trash-cli lists it. The start also clears
// what downloads cut short left behind, and nothing else. A trash that
// cannot be used, or cannot take the record of the picture, leaves the
// picture and the memo file as they were, with a message. A picture reached
// through a link to a folder on a second disk (a file system of the test's
// own) goes to that disk's trash, where the desktop's tools list it by its
// real place and put it back there. Ctrl+Z after an erase brings the
// picture back from the trash byte for byte, with its memo line.

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

#include "support/harness.h"
#include "xmounts.h"
#include "xprogram.h"

namespace {

// Shows the picture on the camera at `origin` by the plus button, presses
// the erase button and answers Yes to the desktop's question.
bool showAndErase(QPoint origin, QColor colour)
{
    const QPoint frame = origin + xtest::LandscapeFrame;
    if (!xtest::waitForCameraBack(origin))
        return false;
    xtest::click(origin + xtest::PlusButton);
    if (!xtest::waitUntil([&] { return xtest::near(xtest::screen().pixelColor(frame), colour); }))
        return false;
    // The erase button (2640, 735, 525 x 195 twips).
    xtest::click(origin + QPoint(193, 55));
    const QString box = xtest::waitForWindow(QStringLiteral("Move to Trash"));
    if (box.isEmpty())
        return false;
    xtest::run({"windowfocus", "--sync", box});
    xtest::run({"key", "Return"});
    return true;
}

// How the home trash is made useless before the erase.
enum class Fault { InfoIsFile, NoRoomForRecord };

// A second disk, mounted where the desktop shows removable disks and looks
// for their trashes. A ramfs: GLib takes a tmpfs for a file system of the
// system's own and leaves its trash out.
const QString DiskRoot = QStringLiteral("/media/disk");

QString &whyNoDisk()
{
    static QString why;
    return why;
}

// How the program comes to the linked folder.
enum class Through { CommandLine, FolderList };

// Runs a tool of the desktop with the test's home; its standard output, or
// a null array when it failed.
QByteArray runTool(const QProcessEnvironment &env, const QString &program, const QStringList &args,
                   const QByteArray &input = {}, const QString &folder = {})
{
    QProcess p;
    QProcessEnvironment withLocale = env;
    withLocale.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(withLocale);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Through)

class XTestTrash : public QObject
{
    Q_OBJECT

  private slots:
    void unusableTrashKeepsPicture_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("info folder is a file") << Fault::InfoIsFile;
        // A file size limit of nothing fails the record's write as a full
        // disk does.
        QTest::newRow("no room for the record") << Fault::NoRoomForRecord;
    }

    void unusableTrashKeepsPicture()
    {
        QFETCH(Fault, fault);
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("home"));
        QVERIFY(QDir(tmp.path()).mkpath("pictures"));
        const QString dataHome = tmp.filePath("home/data");
        QVERIFY(QDir().mkpath(dataHome + "/Trash/files"));
        if (fault == Fault::InfoIsFile)
            QVERIFY(testing::writeBytes(dataHome + "/Trash/info", "not a folder"));
        else
            QVERIFY(QDir().mkpath(dataHome + "/Trash/info"));
        const QDir pictures(tmp.filePath("pictures"));
        const QString picture = pictures.filePath("PIC00001.JPG");
        QVERIFY(testing::writeJpeg(picture, 800, 600, QColor(0, 200, 0)));
        const QByteArray bytes = testing::readBytes(picture);
        const QByteArray memo = "PIC00001.JPGpicture|F2.8|\r\n";
        QVERIFY(testing::writeBytes(pictures.filePath("Tarvo.det"), memo));

        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_DATA_HOME", dataHome);
        program.process.setProcessEnvironment(env);
        if (fault == Fault::NoRoomForRecord) {
            program.process.setChildProcessModifier([] {
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit = {0, 0};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        QVERIFY2(program.start(pictures.path()), qPrintable(program.why));
        const QPoint origin = program.origin;
        QVERIFY2(showAndErase(origin, QColor(0, 200, 0)), "no erase question");

        // The program answers with its message, not a spinning core.
        const QString box = xtest::waitForWindow(xtest::MessageBoxTitle);
        QVERIFY2(!box.isEmpty(), "no message that the picture could not be moved");
        QCOMPARE(testing::readBytes(picture), bytes);
        QCOMPARE(testing::readBytes(pictures.filePath("Tarvo.det")), memo);
        QVERIFY(QDir(dataHome + "/Trash/files").isEmpty());
        if (fault == Fault::NoRoomForRecord)
            QVERIFY(QDir(dataHome + "/Trash/info").isEmpty());

        QVERIFY2(xtest::answerWithReturn(box, xtest::MessageBoxTitle), "the message did not close");
        // No memo question followed, and the picture is still on the screen.
        QVERIFY(xtest::near(xtest::screen().pixelColor(origin + xtest::LandscapeFrame),
                            QColor(0, 200, 0)));
        QCOMPARE(program.process.state(), QProcess::Running);
        QCOMPARE(testing::readBytes(picture), bytes);
        QCOMPARE(testing::readBytes(pictures.filePath("Tarvo.det")), memo);
    }

    void undoBringsErasedPictureBack()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("home"));
        QVERIFY(QDir(tmp.path()).mkpath("pictures"));
        const QString dataHome = tmp.filePath("home/data");
        const QDir pictures(tmp.filePath("pictures"));
        const QString picture = pictures.filePath("PIC00001.JPG");
        QVERIFY(testing::writeJpeg(picture, 800, 600, QColor(0, 200, 0)));
        QVERIFY(testing::writeJpeg(pictures.filePath("PIC00002.JPG"), 800, 600, QColor(0, 0, 200)));
        const QByteArray bytes = testing::readBytes(picture);
        const QByteArray memo = "PIC00002.JPGpicture|F4|\r\nPIC00001.JPGpicture|F2.8|\r\n"
                                "PIC00003.JPGpicture|F8|\r\n";
        const QString memoPath = pictures.filePath("Tarvo.det");
        QVERIFY(testing::writeBytes(memoPath, memo));

        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_DATA_HOME", dataHome);
        program.process.setProcessEnvironment(env);
        QVERIFY2(program.start(pictures.path()), qPrintable(program.why));
        const QPoint frame = program.origin + xtest::LandscapeFrame;
        QVERIFY2(showAndErase(program.origin, QColor(0, 200, 0)), "no erase question");
        // "Cancel memorized exposure details ?": Yes, the default button.
        const QString question = xtest::waitForWindow(xtest::MessageBoxTitle);
        QVERIFY2(!question.isEmpty(), "no memo question");
        QVERIFY(xtest::answerWithReturn(question, xtest::MessageBoxTitle));
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(frame), QColor(0, 0, 200));
                 }),
                 "the next picture is not shown");
        QVERIFY(!QFileInfo::exists(picture));
        QCOMPARE(testing::readBytes(memoPath),
                 QByteArray("PIC00002.JPGpicture|F4|\r\nPIC00003.JPGpicture|F8|\r\n"));

        xtest::run({"windowfocus", "--sync", program.id});
        xtest::run({"key", "ctrl+z"});
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(frame), QColor(0, 200, 0));
                 }),
                 "the picture is not shown again");
        QCOMPARE(testing::readBytes(picture), bytes);
        QCOMPARE(testing::readBytes(memoPath), memo);
        QVERIFY(QDir(dataHome + "/Trash/files").isEmpty());
        QVERIFY(QDir(dataHome + "/Trash/info").isEmpty());
        QVERIFY(
            xtest::run({"search", "--onlyvisible", "--name", xtest::MessageBoxTitle}).isEmpty());
        QCOMPARE(program.process.state(), QProcess::Running);
    }

    void eraseThroughLinkedFolder_data()
    {
        QTest::addColumn<Through>("through");
        QTest::newRow("picture named through the link") << Through::CommandLine;
        QTest::newRow("link opened in the folder list") << Through::FolderList;
    }

    void eraseThroughLinkedFolder()
    {
        QFETCH(Through, through);
        if (!whyNoDisk().isEmpty())
            QSKIP(qPrintable(whyNoDisk()));
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("home"));
        QVERIFY(QDir(tmp.path()).mkpath("start"));
        const QString dataHome = tmp.filePath("home/data");
        QTemporaryDir disk(DiskRoot + "/shots-XXXXXX");
        QVERIFY(disk.isValid());
        const QString diskTrash = DiskRoot + QStringLiteral("/.Trash-%1").arg(::getuid());
        auto removeTrash = qScopeGuard([&] { QDir(diskTrash).removeRecursively(); });
        QVERIFY(QDir(disk.path()).mkpath("pictures"));
        const QString picture = disk.filePath("pictures/PIC00001.JPG");
        QVERIFY(testing::writeJpeg(picture, 800, 600, QColor(0, 200, 0)));
        const QByteArray bytes = testing::readBytes(picture);
        // The link lies on another file system than the folder it names.
        QCOMPARE(::symlink(QFile::encodeName(disk.filePath("pictures")).constData(),
                           QFile::encodeName(tmp.filePath("start/LINK")).constData()),
                 0);

        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_DATA_HOME", dataHome);
        program.process.setProcessEnvironment(env);
        if (through == Through::CommandLine) {
            QVERIFY2(program.start(tmp.filePath("start"), {"LINK/PIC00001.JPG"}),
                     qPrintable(program.why));
        } else {
            QVERIFY2(program.start(tmp.filePath("start")), qPrintable(program.why));
            // The menu button opens the lists; in the folder list, the last
            // entry is the only subfolder, LINK, which Down reaches (End
            // is the camera's own key), and Return opens it.
            xtest::click(program.origin + QPoint(290, 130));
            xtest::click(program.origin + QPoint(436, 224));
            xtest::run({"key", "--repeat", "30", "Down"});
            xtest::run({"key", "Return"});
        }
        QVERIFY2(showAndErase(program.origin, QColor(0, 200, 0)), "no erase question");
        QVERIFY2(xtest::waitUntil([&] { return !QFileInfo::exists(picture); }),
                 "the picture is still in its folder");

        // In the disk's own trash, by its place relative to the disk's top;
        // nothing beside the picture, nothing in the home trash.
        const QString relative = QFileInfo(disk.path()).fileName() + "/pictures/PIC00001.JPG";
        QCOMPARE(QDir(diskTrash + "/files").entryList(QDir::Files), QStringList{"PIC00001.JPG"});
        QCOMPARE(testing::readBytes(diskTrash + "/files/PIC00001.JPG"), bytes);
        const QByteArray info = testing::readBytes(diskTrash + "/info/PIC00001.JPG.trashinfo");
        QVERIFY2(info.contains("\nPath=" + QUrl::toPercentEncoding(relative, "/") + "\n"),
                 info.constData());
        QVERIFY(!QFileInfo::exists(
            disk.filePath(QStringLiteral("pictures/.Trash-%1").arg(::getuid()))));
        QVERIFY(!QFileInfo::exists(dataHome + "/Trash/files") ||
                QDir(dataHome + "/Trash/files").isEmpty());
        QCOMPARE(program.process.state(), QProcess::Running);
        program.kill();

        // trash-cli and gio (GVfs, on a bus of its own) list it where it was.
        const QString trashList = QStandardPaths::findExecutable("trash-list");
        const QString trashRestore = QStandardPaths::findExecutable("trash-restore");
        const QString gio = QStandardPaths::findExecutable("gio");
        const QString bus = QStandardPaths::findExecutable("dbus-run-session");
        if (trashList.isEmpty() || trashRestore.isEmpty() || gio.isEmpty() || bus.isEmpty())
            QSKIP("trash-cli, gio or dbus-run-session is not installed (scripts/setup.sh)");
        const QByteArray cliList = runTool(env, trashList, {});
        QVERIFY(!cliList.isNull());
        QCOMPARE(QString::fromUtf8(cliList).trimmed().mid(20), picture);
        const QByteArray gioList = runTool(env, bus, {"--", gio, "trash", "--list"});
        QVERIFY(!gioList.isNull());
        const QList<QByteArray> gioLine = gioList.trimmed().split('\t');
        QCOMPARE(gioLine.size(), 2);
        QCOMPARE(QString::fromUtf8(gioLine[1]), picture);

        // Put back, byte for byte: by gio once, by trash-cli once.
        if (through == Through::CommandLine)
            QVERIFY(
                !runTool(env, bus, {"--", gio, "trash", "--restore", QString::fromUtf8(gioLine[0])})
                     .isNull());
        else
            QVERIFY(
                !runTool(env, trashRestore, {picture}, "0\n", disk.filePath("pictures")).isNull());
        QCOMPARE(testing::readBytes(picture), bytes);
        QVERIFY(QDir(diskTrash + "/files").isEmpty());
        QVERIFY(QDir(diskTrash + "/info").isEmpty());
    }

    void eraseLongNameAndClearLeftovers()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("home"));
        QVERIFY(QDir(tmp.path()).mkpath("pictures"));
        const QString dataHome = tmp.filePath("home/data");
        const QDir pictures(tmp.filePath("pictures"));

        // 250 bytes: 8 + 238 + 4.
        const QString name = "PIC00001" + QString(238, 'x') + ".JPG";
        QCOMPARE(QFile::encodeName(name).size(), 250);
        const QString picture = pictures.filePath(name);
        QVERIFY(testing::writeJpeg(picture, 800, 600, QColor(0, 200, 0)));
        const QByteArray bytes = testing::readBytes(picture);

        // Leftovers of downloads: only the regular file of our own pattern goes.
        QVERIFY(testing::writeBytes(tmp.filePath("outside"), "outside"));
        QVERIFY(testing::writeBytes(pictures.filePath(".tarvo-copy-Ab12Cd"), "half a picture"));
        QCOMPARE(::symlink(QFile::encodeName(tmp.filePath("outside")).constData(),
                           QFile::encodeName(pictures.filePath(".tarvo-copy-Link01")).constData()),
                 0);
        QVERIFY(testing::writeBytes(pictures.filePath(".tarvo-copy-other"), "not ours"));
        QVERIFY(pictures.mkdir(".tarvo-copy-Dir123"));

        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_DATA_HOME", dataHome);
        program.process.setProcessEnvironment(env);
        QVERIFY2(program.start(pictures.path()), qPrintable(program.why));
        const QPoint origin = program.origin;
        const QStringList hidden = pictures.entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(hidden, (QStringList{".tarvo-copy-Dir123", ".tarvo-copy-Link01",
                                      ".tarvo-copy-other", name}));
        QCOMPARE(testing::readBytes(tmp.filePath("outside")), QByteArray("outside"));

        const QPoint frame = origin + xtest::LandscapeFrame;
        QVERIFY2(showAndErase(origin, QColor(0, 200, 0)), "no erase question");

        // Responsive: the picture left its folder and the camera screen,
        // which was the list's last, went back to grey.
        QVERIFY2(xtest::waitUntil([&] { return !QFileInfo::exists(picture); }),
                 "the picture is still in its folder");
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(frame), QColor(128, 128, 128),
                                        8);
                 }),
                 "the program does not answer after the move to the trash");
        QCOMPARE(program.process.state(), QProcess::Running);

        const QDir files(dataHome + "/Trash/files");
        const QStringList trashed = files.entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(testing::readBytes(files.filePath(trashed[0])), bytes);
        QVERIFY(trashed[0].endsWith(".JPG"));
        const QByteArray info =
            testing::readBytes(dataHome + "/Trash/info/" + trashed[0] + ".trashinfo");
        const QList<QByteArray> lines = info.split('\n');
        QCOMPARE(lines.value(0), QByteArray("[Trash Info]"));
        QByteArray path;
        for (const QByteArray &line : lines) {
            if (line.startsWith("Path="))
                path = line.mid(5);
        }
        QCOMPARE(QUrl::fromPercentEncoding(path), picture);
        QCOMPARE(QDir(dataHome + "/Trash/info").entryList(QDir::Files | QDir::Hidden).size(), 1);

        // The desktop's trash tools see it where it came from.
        const QString trashList = QStandardPaths::findExecutable("trash-list");
        if (trashList.isEmpty())
            QSKIP("trash-cli is not installed (scripts/setup.sh)");
        QProcess list;
        list.setProcessEnvironment(env);
        list.start(trashList, {});
        QVERIFY(list.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(list.readAllStandardOutput()).trimmed().mid(20), picture);
    }
};

int main(int argc, char *argv[])
{
    whyNoDisk() = xtest::enterOwnMounts();
    if (whyNoDisk().isEmpty())
        whyNoDisk() = xtest::mountFileSystem("tmpfs", "tarvo-media", "/media", false);
    if (whyNoDisk().isEmpty())
        whyNoDisk() = xtest::mountFileSystem("ramfs", "tarvo-disk", "/media/disk", true);
    QGuiApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: %s PROGRAM", argv[0]);
    xtest::programPath() = QString::fromLocal8Bit(argv[1]);
    XTestTrash test;
    char *args[] = {argv[0]};
    return QTest::qExec(&test, 1, args);
}

#include "xtest_trash.moc"
