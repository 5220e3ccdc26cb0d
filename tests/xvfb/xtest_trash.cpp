// Starts the real program in an X server with its home in a temporary folder
// and erases a picture whose name is too long for a .trashinfo name of the
// same length: the program stays responsive and the picture is in the trash
// with the whole original path. The start also clears what downloads cut
// short left behind, and nothing else.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

#include "support/harness.h"
#include "xprogram.h"

class XTestTrash : public QObject
{
    Q_OBJECT

  private slots:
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

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_DATA_HOME", dataHome);
        program.setProcessEnvironment(env);
        QVERIFY(xtest::startIn(program, pictures.path()));
        auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished();
        });

        QPoint origin;
        QString id;
        QVERIFY2(xtest::waitForCamera(&origin, &id), "the camera window did not appear");
        const QStringList hidden = pictures.entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(hidden, (QStringList{".tarvo-copy-Dir123", ".tarvo-copy-Link01",
                                      ".tarvo-copy-other", name}));
        QCOMPARE(testing::readBytes(tmp.filePath("outside")), QByteArray("outside"));

        // The plus button shows the picture.
        const QPoint frame = origin + xtest::LandscapeFrame;
        QVERIFY(xtest::waitForCameraBack(origin));
        xtest::click(origin + xtest::PlusButton);
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(frame), QColor(0, 200, 0));
                 }),
                 "the picture was not shown");

        // The erase button (2640, 735, 525 x 195 twips), then Yes in the
        // question.
        xtest::click(origin + QPoint(193, 55));
        QString box;
        QVERIFY2(xtest::waitUntil([&] {
                     box = xtest::run({"search", "--onlyvisible", "--name", "Move to Trash"})
                               .section('\n', 0, 0);
                     return !box.isEmpty();
                 }),
                 "no question before the move to the trash");
        xtest::run({"windowfocus", "--sync", box});
        xtest::run({"key", "Return"});

        // Responsive: the picture left its folder and the camera screen,
        // which was the list's last, went back to grey.
        QVERIFY2(xtest::waitUntil([&] { return !QFileInfo::exists(picture); }),
                 "the picture is still in its folder");
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(frame), QColor(128, 128, 128),
                                        8);
                 }),
                 "the program does not answer after the move to the trash");
        QCOMPARE(program.state(), QProcess::Running);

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
    }
};

XTEST_MAIN(XTestTrash)

#include "xtest_trash.moc"
