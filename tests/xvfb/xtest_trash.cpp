// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server with its home in a temporary folder
// and erases a picture whose name is too long for a .trashinfo name of the
// same length: the program stays responsive and the picture is in the trash
// with the whole original path, as trash-cli lists it. The start also clears
// what downloads cut short left behind, and nothing else. A trash that
// cannot be used, or cannot take the record of the picture, leaves the
// picture and the memo file as they were, with a message.

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

#include "support/harness.h"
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

} // namespace

Q_DECLARE_METATYPE(Fault)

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

XTEST_MAIN(XTestTrash)

#include "xtest_trash.moc"
