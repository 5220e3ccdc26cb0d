// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in a picture folder whose memo names someone else
// prepared: links to files outside the folder, a FIFO. Neither the start-up
// recovery of the memo file nor memorizing with the real pointer may write
// outside the folder or through a link, and the program stays responsive.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/cameragen/cameragen.h"
#include "xprogram.h"

namespace {

// Every entry below `root` with what it is: a link's target, a file's bytes.
QMap<QString, QByteArray> entriesOf(const QString &root)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            found.insert(name, "link to " + QFile::encodeName(QFile::symLinkTarget(path)));
        } else if (S_ISREG(st.st_mode)) {
            QFile file(path);
            // Pictures by their hash, to keep a failure's report short.
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
            found.insert(
                name,
                "file " + (bytes.size() > 200
                               ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()
                               : bytes));
        } else if (S_ISDIR(st.st_mode)) {
            found.insert(name, "folder");
        } else {
            found.insert(name, "other");
        }
    }
    return found;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// What a row plants in the picture folder: "link:<name outside>",
// "hardlink:<name outside>", "file:<bytes>", "fifo", or empty for nothing.
bool plant(const QString &path, const QString &what, const QString &outside)
{
    if (what.isEmpty())
        return true;
    if (what.startsWith("link:"))
        return QFile::link(QDir(outside).filePath(what.mid(5)), path);
    if (what.startsWith("hardlink:"))
        return ::link(QFile::encodeName(QDir(outside).filePath(what.mid(9))).constData(),
                      QFile::encodeName(path).constData()) == 0;
    if (what.startsWith("file:")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(what.mid(5).toUtf8()) >= 0;
    }
    if (what == "fifo")
        return makeFifo(path);
    return false;
}

// A folder outside the picture folder, as a home would be: a file to
// append to and a folder in which a new file would start something.
void fillOutside(const QString &outside)
{
    QDir(outside).mkpath("autostart");
    QFile rc(QDir(outside).filePath("bashrc"));
    if (rc.open(QIODevice::WriteOnly))
        rc.write("export PATH\n");
}

// A message box of the program: the largest of its visible windows that
// were not there before.
QString messageBoxId(qint64 pid, const QStringList &before)
{
    QString largest;
    int area = 0;
    for (const QString &id : xtest::visibleWindowsOf(pid)) {
        const QRect r = xtest::geometryOf(id);
        if (!before.contains(id) && r.width() * r.height() > area) {
            area = r.width() * r.height();
            largest = id;
        }
    }
    return largest;
}

} // namespace

class XTestMemoFolder : public QObject
{
    Q_OBJECT

  private slots:
    void startUpRecoveryStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("backup");
        QTest::newRow("memo name a dangling link into autostart")
            << "link:autostart/x.desktop"
            << "file:PIC00001.JPGpicture|\r\n";
        QTest::newRow("memo name a link to a file outside") << "link:bashrc"
                                                            << "file:PIC00001.JPGpicture|\r\n";
        QTest::newRow("backup a link, no memo file") << ""
                                                     << "link:bashrc";
        QTest::newRow("backup a FIFO, no memo file") << ""
                                                     << "fifo";
    }
    void startUpRecoveryStaysInTheFolder()
    {
        QFETCH(QString, memo);
        QFETCH(QString, backup);
        QTemporaryDir folder, outside;
        fillOutside(outside.path());
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(0, 200, 0));
        QVERIFY(picture.save(folder.filePath("PIC00001.JPG"), "JPEG", 95));
        QVERIFY(plant(folder.filePath("Tarvo.det"), memo, outside.path()));
        QVERIFY(plant(folder.filePath("Tarvo.dek"), backup, outside.path()));
        const auto folderBefore = entriesOf(folder.path());
        const auto outsideBefore = entriesOf(outside.path());

        xtest::Program program;
        QVERIFY2(program.start(folder.path()), qPrintable(program.why));
        QVERIFY2(program.showFirstPicture(QColor(0, 200, 0)), "the plus button did not answer");

        QCOMPARE(entriesOf(outside.path()), outsideBefore);
        // The memo file's lock file beside it is the only thing new.
        auto folderAfter = entriesOf(folder.path());
        folderAfter.remove(QStringLiteral("Tarvo.det.lock"));
        QCOMPARE(folderAfter, folderBefore);
        QVERIFY(program.endByPowerLabel());
    }

    void memorizeWritesNoLinkOrFifo_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::newRow("link to a shell start-up file") << "link:bashrc";
        QTest::newRow("dangling link into autostart") << "link:autostart/x.desktop";
        QTest::newRow("hard link to a shell start-up file") << "hardlink:bashrc";
        QTest::newRow("FIFO") << "fifo";
    }
    void memorizeWritesNoLinkOrFifo()
    {
        QFETCH(QString, memo);
        QTemporaryDir folder, outside;
        fillOutside(outside.path());
        // A camera picture, named so that a line appended to a shell file
        // would run a command.
        cameragen::CameraJpegOptions options;
        options.width = 800;
        options.height = 600;
        options.infoBlock = cameragen::infoBlockText({});
        QVERIFY(
            cameragen::writeCameraJpeg(folder.filePath("echo PWNED >pwned.txt;#.jpg"), options));
        QVERIFY(plant(folder.filePath("Tarvo.det"), memo, outside.path()));
        const auto folderBefore = entriesOf(folder.path());
        const auto outsideBefore = entriesOf(outside.path());

        xtest::Program program;
        QVERIFY2(program.start(folder.path()), qPrintable(program.why));
        const QImage before = xtest::screen();
        xtest::click(program.origin + xtest::PlusButton);
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::screen().pixelColor(program.origin + xtest::LandscapeFrame) !=
                            before.pixelColor(program.origin + xtest::LandscapeFrame);
                 }),
                 "the picture did not appear");
        // The OK button reads the details; the summary fills the viewfinder.
        const QPoint viewfinder = program.origin + QPoint(81, 86);
        const QImage noSummary =
            xtest::screen().copy(QRect(viewfinder - QPoint(45, 30), QSize(90, 60)));
        xtest::click(program.origin + QPoint(289, 278));
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::screen().copy(
                                QRect(viewfinder - QPoint(45, 30), QSize(90, 60))) != noSummary;
                 }),
                 "no summary in the viewfinder");
        // Over the viewfinder its frame turns white; then a double click
        // memorizes.
        xtest::run({"mousemove", "--sync", QString::number(viewfinder.x() - 10),
                    QString::number(viewfinder.y() - 10)});
        xtest::run({"mousemove", "--sync", QString::number(viewfinder.x()),
                    QString::number(viewfinder.y())});
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(program.origin + QPoint(32, 86)),
                                        Qt::white, 8);
                 }),
                 "the viewfinder frame did not turn white");
        const QStringList windowsBefore = xtest::visibleWindowsOf(program.process.processId());
        xtest::run({"click", "--repeat", "2", "--delay", "60", "1"});

        // The user is told; the box answers.
        QString box;
        QVERIFY2(xtest::waitUntil(
                     [&] {
                         box = messageBoxId(program.process.processId(), windowsBefore);
                         return !box.isEmpty();
                     },
                     10000),
                 "no message about the memo file");
        // Its one button, OK, sits at its bottom right corner.
        const QRect boxRect = xtest::geometryOf(box);
        QVERIFY(boxRect.isValid());
        xtest::click(boxRect.bottomRight() - QPoint(40, 22));
        QCOMPARE(entriesOf(outside.path()), outsideBefore);
        QCOMPARE(entriesOf(folder.path()), folderBefore);
        // The power label answers once the box is gone (it is modal).
        QVERIFY2(program.endByPowerLabel(), "the program did not answer after the message");
    }
};

XTEST_MAIN(XTestMemoFolder)

#include "xtest_memofolder.moc"
