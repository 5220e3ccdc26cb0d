// SPDX-License-Identifier: GPL-3.0-or-later
// The move to the freedesktop.org trash: home trash and the trash at the top
// of another file system, long names, a trash that cannot be used or cannot
// take the record, and the desktop's own trash tools listing and restoring
// what we trashed.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

#include "platform/trash.h"
#include "support/child.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/immutablefolder.h"

namespace {

// The Path= line of a .trashinfo file, undone.
QString trashInfoPath(const QString &infoFile)
{
    const QByteArray info = testing::readBytes(infoFile);
    const QList<QByteArray> lines = info.split('\n');
    if (lines.value(0) != "[Trash Info]")
        return {};
    for (const QByteArray &line : lines) {
        if (line.startsWith("Path="))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5)));
    }
    return {};
}

// Runs a tool of the desktop; its standard output, or a null array when it
// did not end well within a minute.
QByteArray runTool(const QString &program, const QStringList &args,
                   const QString &folder = QString(), const QByteArray &input = QByteArray())
{
    QProcess p;
    // Names are printed as UTF-8 only in a UTF-8 locale, whichever is there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForStarted(60000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// gio prints the bytes of a path outside ASCII as "\xc3\xa9".
QString gioPath(const QByteArray &printed)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < printed.size(); ++i) {
        if (printed.at(i) == '\\' && printed.mid(i + 1, 1) == "x") {
            bool ok = false;
            const int value = printed.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(value);
                i += 3;
                continue;
            }
        }
        bytes += printed.at(i);
    }
    return QString::fromUtf8(bytes);
}

// Where a picture reached through a linked folder really lies.
enum class Linked {
    OtherFileSystem,     // LINK/PIC, LINK a folder on another file system
    OtherThenUp,         // LINK/../PIC: the folder above LINK's target
    HomeFileSystem,      // LINK/PIC, LINK a folder on the home's file system
    PictureLinkElsewhere // the picture is itself a link to another file system
};

// How a test spoils the home trash before a file is trashed.
// What happens between the trashing and the restore.
enum class Meddle {
    Nothing,
    NameTaken,            // a new file of the old name
    Emptied,              // file and record gone
    RecordGone,           // the file alone is left (listed nowhere)
    RestoredByDesktop,    // put back by another program: file moved, record gone
    SameNameTrashedAgain, // emptied, then another folder's picture of that name trashed
    EntryReplaced,        // the file in the trash replaced, its record kept
    RecordRewritten,      // the record names another place
};

enum class Spoil { InfoIsFile, FilesIsFile, DataHomeBelowFile, InfoImmutable };

// HOME and XDG_DATA_HOME point at a home of the test's own while this
// lives; then they are as before.
class HomeAt
{
  public:
    HomeAt(const QString &home, const QString &dataHome)
        : m_home(qgetenv("HOME")), m_dataHome(qgetenv("XDG_DATA_HOME")),
          m_hadHome(qEnvironmentVariableIsSet("HOME")),
          m_hadDataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
    ~HomeAt()
    {
        if (m_hadHome)
            qputenv("HOME", m_home);
        else
            qunsetenv("HOME");
        if (m_hadDataHome)
            qputenv("XDG_DATA_HOME", m_dataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    HomeAt(const HomeAt &) = delete;
    HomeAt &operator=(const HomeAt &) = delete;

  private:
    QByteArray m_home, m_dataHome;
    bool m_hadHome, m_hadDataHome;
};

} // namespace

Q_DECLARE_METATYPE(Meddle)
Q_DECLARE_METATYPE(platform::RestoreResult)
Q_DECLARE_METATYPE(Spoil)
Q_DECLARE_METATYPE(Linked)

class TestTrash : public QObject
{
    Q_OBJECT

  private slots:
    void trashMovesIntoHomeTrash();
    void trashOfMissingFile();
    void trashInReadOnlyFolder();
    void trashLongNames_data();
    void trashLongNames();
    void trashLongNameOnOtherFileSystem();
    void trashThroughLinkedFolder_data();
    void trashThroughLinkedFolder();

    void unusableTrashKeepsFile_data();
    void unusableTrashKeepsFile();
    void recordThatCannotBeWrittenKeepsFile();
    void desktopToolsListAndRestore();
    void restoreFromTrash_data();
    void restoreFromTrash();
};

void TestTrash::trashMovesIntoHomeTrash()
{
    // A home without its data folder yet: the trash must still land there,
    // not beside the picture.
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    QVERIFY(QDir(tmp.path()).mkpath("pictures"));
    const QString dataHome = tmp.filePath("home/data");
    const HomeAt home(tmp.filePath("home"), dataHome);

    const QString picture = tmp.filePath("pictures/PIC00012.JPG");
    const QByteArray data = testing::patternBytes(50000, 4);
    QVERIFY(testing::writeBytes(picture, data));
    QVERIFY(testing::writeBytes(tmp.filePath("pictures/PIC00013.JPG"), "stays"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const platform::TrashMove moved = platform::moveFileToTrash(picture);
    QVERIFY2(moved.ok, qPrintable(moved.error));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QVERIFY(!QFileInfo::exists(picture));
    QCOMPARE(testing::entryNames(tmp.filePath("pictures")), QStringList{"PIC00013.JPG"});
    QCOMPARE(testing::readBytes(dataHome + "/Trash/files/PIC00012.JPG"), data);

    const QByteArray info = testing::readBytes(dataHome + "/Trash/info/PIC00012.JPG.trashinfo");
    const QList<QByteArray> lines = info.trimmed().split('\n');
    QCOMPARE(lines.value(0), QByteArray("[Trash Info]"));
    QByteArray path, date;
    for (const QByteArray &line : lines) {
        if (line.startsWith("Path="))
            path = line.mid(5);
        else if (line.startsWith("DeletionDate="))
            date = line.mid(13);
    }
    QCOMPARE(QUrl::fromPercentEncoding(path), picture);
    const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    QVERIFY2(deleted.isValid(), date.constData());
    QVERIFY(deleted >= before && deleted <= after);
}

void TestTrash::trashOfMissingFile()
{
    QTemporaryDir tmp;
    const HomeAt home(tmp.filePath("home"), tmp.filePath("home/data"));
    const platform::TrashMove moved = platform::moveFileToTrash(tmp.filePath("gone.jpg"));
    QVERIFY(!moved.ok);
    QVERIFY(!moved.error.isEmpty());
}

void TestTrash::trashInReadOnlyFolder()
{
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("pictures"));
    const QString dataHome = tmp.filePath("home/data");
    const HomeAt home(tmp.filePath("home"), dataHome);
    const QString picture = tmp.filePath("pictures/PIC00012.JPG");
    QVERIFY(testing::writeBytes(picture, "picture"));

    platform::TrashMove moved;
    {
        testing::ImmutableFolder readOnly(tmp.filePath("pictures"));
        if (!readOnly.isActive())
            QSKIP("cannot make a read-only folder here");
        moved = platform::moveFileToTrash(picture);
    }
    QVERIFY(!moved.ok);
    QVERIFY(!moved.error.isEmpty());
    QCOMPARE(testing::readBytes(picture), QByteArray("picture"));
    QCOMPARE(testing::entryNames(tmp.filePath("pictures")), QStringList{"PIC00012.JPG"});
    QVERIFY(testing::entryNames(dataHome + "/Trash/files").isEmpty());
    QVERIFY(testing::entryNames(dataHome + "/Trash/info").isEmpty());
}

void TestTrash::trashLongNames_data()
{
    // Names whose .trashinfo name would be too long for the file system.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("keepsName"); // in the trash under its own name
    QTest::newRow("240 bytes") << QStringList{QString(236, 'a') + ".JPG"} << true;
    QTest::newRow("241 bytes") << QStringList{QString(237, 'a') + ".JPG"} << true;
    QTest::newRow("245 bytes") << QStringList{QString(241, 'a') + ".JPG"} << true;
    QTest::newRow("246 bytes") << QStringList{QString(242, 'a') + ".JPG"} << false;
    QTest::newRow("two of 250 bytes with the same start")
        << QStringList{QString(245, 'b') + "1.JPG", QString(245, 'b') + "2.JPG"} << false;
    QTest::newRow("255 bytes of two-byte letters")
        << QStringList{QString(125, QChar(0xE9)) + "x.JPG"} << false;
    QTest::newRow("255 bytes without an extension") << QStringList{QString(255, 'c')} << false;
}

void TestTrash::trashLongNames()
{
    QFETCH(QStringList, names);
    QFETCH(bool, keepsName);
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    QVERIFY(QDir(tmp.path()).mkpath("pictures"));
    const QString dataHome = tmp.filePath("home/data");
    const HomeAt home(tmp.filePath("home"), dataHome);

    QMap<QString, QByteArray> contents; // by original path
    for (int i = 0; i < names.size(); ++i) {
        const QString picture = tmp.filePath("pictures/" + names[i]);
        contents.insert(picture, testing::patternBytes(3000, i));
        QVERIFY(testing::writeBytes(picture, contents.value(picture)));
    }
    for (const QString &picture : contents.keys()) {
        const platform::TrashMove moved = platform::moveFileToTrash(picture);
        QVERIFY2(moved.ok, qPrintable(moved.error));
        QVERIFY(!QFileInfo::exists(picture));
    }

    // Each file is in the trash with an info file of its name that gives its
    // whole path.
    const QStringList trashed = testing::entryNames(dataHome + "/Trash/files");
    QCOMPARE(trashed.size(), names.size());
    QCOMPARE(testing::entryNames(dataHome + "/Trash/info").size(), names.size());
    QMap<QString, QByteArray> found;
    for (const QString &name : trashed) {
        QVERIFY2(QFile::encodeName(name).size() + 10 <= 255, qPrintable(name));
        QCOMPARE(name.isEmpty(), false);
        if (keepsName)
            QCOMPARE(name, names.value(0));
        const QString original = trashInfoPath(dataHome + "/Trash/info/" + name + ".trashinfo");
        QVERIFY2(contents.contains(original), qPrintable(original));
        found.insert(original, testing::readBytes(dataHome + "/Trash/files/" + name));
    }
    QCOMPARE(found, contents);
    QVERIFY(testing::entryNames(tmp.filePath("pictures")).isEmpty());
}

void TestTrash::trashLongNameOnOtherFileSystem()
{
    // A file outside the home's file system goes to the trash at the top of
    // its own file system, long name or not, with a path relative to it.
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    const QString dataHome = tmp.filePath("home/data");
    const QString trash = QStringLiteral("/dev/shm/.Trash-%1").arg(::getuid());
    if (QFileInfo::exists(trash))
        QSKIP("a trash is in /dev/shm already");
    QTemporaryDir other(QStringLiteral("/dev/shm/tarvo-test-XXXXXX"));
    if (!other.isValid())
        QSKIP("no /dev/shm");
    if (!testing::onDifferentFileSystems(other.path(), tmp.path()))
        QSKIP("/dev/shm is no other file system here");
    auto removeTrash = qScopeGuard([&] { QDir(trash).removeRecursively(); });
    const HomeAt home(tmp.filePath("home"), dataHome);

    for (const QString &name : {QStringLiteral("PIC00001.JPG"), QString(246, 'd') + ".JPG"}) {
        QVERIFY(testing::writeBytes(other.filePath(name), name.toUtf8()));
        const platform::TrashMove moved = platform::moveFileToTrash(other.filePath(name));
        QVERIFY2(moved.ok, qPrintable(moved.error));
        QVERIFY(!QFileInfo::exists(other.filePath(name)));
    }
    const QStringList trashed = testing::entryNames(trash + "/files");
    QCOMPARE(trashed.size(), 2);
    // A path relative to the trash's top folder outlives a change of mount
    // point.
    QStringList paths;
    for (const QString &name : trashed) {
        const QString path = trashInfoPath(trash + "/info/" + name + ".trashinfo");
        paths << (path.startsWith('/') ? path : QStringLiteral("/dev/shm/") + path);
    }
    paths.sort();
    QCOMPARE(paths, (QStringList{other.filePath("PIC00001.JPG"),
                                 other.filePath(QString(246, 'd') + ".JPG")}));
    QVERIFY(!QFileInfo::exists(dataHome + "/Trash/files") ||
            testing::entryNames(dataHome + "/Trash/files").isEmpty());
}

void TestTrash::trashThroughLinkedFolder_data()
{
    QTest::addColumn<Linked>("linked");
    QTest::newRow("folder link to another file system") << Linked::OtherFileSystem;
    QTest::newRow("folder link and .. to another file system") << Linked::OtherThenUp;
    QTest::newRow("folder link on the home's file system") << Linked::HomeFileSystem;
    QTest::newRow("picture that is a link to another file system") << Linked::PictureLinkElsewhere;
}

void TestTrash::trashThroughLinkedFolder()
{
    // A picture named through a linked folder goes to the trash of the file
    // system it lies on, recorded by its real path, so that the desktop's
    // tools list it and put it back where it was. A link is trashed as the
    // link, its target stays.
    QFETCH(Linked, linked);
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    QVERIFY(QDir(tmp.path()).mkpath("start"));
    QVERIFY(QDir(tmp.path()).mkpath("real/pictures"));
    const QString dataHome = tmp.filePath("home/data");
    const QString shmTrash = QStringLiteral("/dev/shm/.Trash-%1").arg(::getuid());
    if (QFileInfo::exists(shmTrash))
        QSKIP("a trash is in /dev/shm already");
    QTemporaryDir other(QStringLiteral("/dev/shm/tarvo-test-XXXXXX"));
    if (!other.isValid())
        QSKIP("no /dev/shm");
    if (!testing::onDifferentFileSystems(other.path(), tmp.path()))
        QSKIP("/dev/shm is no other file system here");
    auto removeTrash = qScopeGuard([&] { QDir(shmTrash).removeRecursively(); });
    QVERIFY(QDir(other.path()).mkpath("pictures"));
    const HomeAt home(tmp.filePath("home"), dataHome);
    auto link = [](const QString &target, const QString &at) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(at).constData()) == 0;
    };

    QString named;    // the path the program has
    QString real;     // where the entry really lies
    QString trash;    // the trash it must go to
    QString recorded; // its Path= there
    const QByteArray data = testing::patternBytes(6000, 7);
    const QString shmFolder = QFileInfo(other.path()).fileName();
    switch (linked) {
    case Linked::OtherFileSystem:
        QVERIFY(link(other.filePath("pictures"), tmp.filePath("start/LINK")));
        named = tmp.filePath("start/LINK/PIC00001.JPG");
        real = other.filePath("pictures/PIC00001.JPG");
        trash = shmTrash;
        recorded = shmFolder + "/pictures/PIC00001.JPG";
        break;
    case Linked::OtherThenUp:
        QVERIFY(link(other.filePath("pictures"), tmp.filePath("start/LINK")));
        named = tmp.filePath("start/LINK/../PIC00001.JPG");
        real = other.filePath("PIC00001.JPG");
        trash = shmTrash;
        recorded = shmFolder + "/PIC00001.JPG";
        break;
    case Linked::HomeFileSystem:
        QVERIFY(link(tmp.filePath("real/pictures"), tmp.filePath("start/LINK")));
        named = tmp.filePath("start/LINK/PIC00001.JPG");
        real = QDir(tmp.path()).canonicalPath() + "/real/pictures/PIC00001.JPG";
        trash = dataHome + "/Trash";
        recorded = real;
        break;
    case Linked::PictureLinkElsewhere:
        QVERIFY(testing::writeBytes(other.filePath("pictures/PIC00001.JPG"), data));
        QVERIFY(link(other.filePath("pictures/PIC00001.JPG"), tmp.filePath("start/PIC00001.JPG")));
        named = tmp.filePath("start/PIC00001.JPG");
        real = QDir(tmp.path()).canonicalPath() + "/start/PIC00001.JPG";
        trash = dataHome + "/Trash";
        recorded = real;
        break;
    }
    if (linked != Linked::PictureLinkElsewhere)
        QVERIFY(testing::writeBytes(real, data));

    const platform::TrashMove moved = platform::moveFileToTrash(named);
    QVERIFY2(moved.ok, qPrintable(moved.error));
    QVERIFY(!QFileInfo(real).isSymLink() && !QFileInfo::exists(real));
    // Nothing is left beside the picture, and only the right trash holds it.
    QVERIFY(
        !QFileInfo::exists(QFileInfo(real).path() + QStringLiteral("/.Trash-%1").arg(::getuid())));
    QCOMPARE(testing::entryNames(trash + "/files"), QStringList{"PIC00001.JPG"});
    QCOMPARE(trashInfoPath(trash + "/info/PIC00001.JPG.trashinfo"), recorded);
    const QString otherTrash = trash == shmTrash ? dataHome + "/Trash" : shmTrash;
    QVERIFY(!QFileInfo::exists(otherTrash + "/files") ||
            testing::entryNames(otherTrash + "/files").isEmpty());
    if (linked == Linked::PictureLinkElsewhere) {
        QVERIFY(QFileInfo(trash + "/files/PIC00001.JPG").isSymLink());
        QCOMPARE(testing::readBytes(other.filePath("pictures/PIC00001.JPG")), data);
    } else {
        QCOMPARE(testing::readBytes(trash + "/files/PIC00001.JPG"), data);
    }

    // trash-cli lists it where it really was, and puts it back there.
    const QString trashList = QStandardPaths::findExecutable("trash-list");
    const QString trashRestore = QStandardPaths::findExecutable("trash-restore");
    if (trashList.isEmpty() || trashRestore.isEmpty())
        QSKIP("trash-cli is not installed (scripts/setup.sh)");
    const QByteArray listing = runTool(trashList, {});
    QVERIFY(!listing.isNull());
    QStringList listed;
    for (const QByteArray &line : listing.split('\n')) {
        const QString path = QString::fromUtf8(line.mid(20));
        if (path.startsWith(other.path()) || path.startsWith(QDir(tmp.path()).canonicalPath()))
            listed << path;
    }
    // A file system mounted twice on one place shows its trash twice.
    listed.removeDuplicates();
    QCOMPARE(listed, QStringList{real});
    QVERIFY(!runTool(trashRestore, {real}, QFileInfo(real).path(), "0\n").isNull());
    if (linked == Linked::PictureLinkElsewhere)
        QCOMPARE(QFileInfo(real).symLinkTarget(), other.filePath("pictures/PIC00001.JPG"));
    QCOMPARE(testing::readBytes(real), data);
    QVERIFY(testing::entryNames(trash + "/files").isEmpty());
}

void TestTrash::unusableTrashKeepsFile_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QString>("reason"); // words the error must hold
    QTest::newRow("info folder is a file") << Spoil::InfoIsFile << "/Trash/info\u201D is no folder";
    QTest::newRow("files folder is a file")
        << Spoil::FilesIsFile << "/Trash/files\u201D is no folder";
    QTest::newRow("data home below a file")
        << Spoil::DataHomeBelowFile << "/plain\u201D is no folder";
    // An immutable folder refuses even root, as a read-only one refuses a
    // user.
    QTest::newRow("info folder refuses new files")
        << Spoil::InfoImmutable << "cannot be made in \u201C";
}

void TestTrash::unusableTrashKeepsFile()
{
    // Every way the home trash can fail ends at once with the reason, the
    // file where it was and no record left behind.
    QFETCH(Spoil, spoil);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    QVERIFY(QDir(tmp.path()).mkpath("pictures"));
    QString dataHome = tmp.filePath("home/data");
    const QString trash = dataHome + "/Trash";
    std::unique_ptr<testing::ImmutableFolder> immutable;
    switch (spoil) {
    case Spoil::InfoIsFile:
        QVERIFY(QDir().mkpath(trash + "/files"));
        QVERIFY(testing::writeBytes(trash + "/info", "not a folder"));
        break;
    case Spoil::FilesIsFile:
        QVERIFY(QDir().mkpath(trash + "/info"));
        QVERIFY(testing::writeBytes(trash + "/files", "not a folder"));
        break;
    case Spoil::DataHomeBelowFile:
        QVERIFY(testing::writeBytes(tmp.filePath("home/plain"), "not a folder"));
        dataHome = tmp.filePath("home/plain/data");
        break;
    case Spoil::InfoImmutable:
        QVERIFY(QDir().mkpath(trash + "/files"));
        QVERIFY(QDir().mkpath(trash + "/info"));
        immutable = std::make_unique<testing::ImmutableFolder>(trash + "/info");
        if (!immutable->isActive())
            QSKIP("cannot make an immutable folder here");
        break;
    }
    const HomeAt home(tmp.filePath("home"), dataHome);
    const QString picture = tmp.filePath("pictures/PIC00012.JPG");
    const QByteArray data = testing::patternBytes(5000, 1);
    QVERIFY(testing::writeBytes(picture, data));

    const platform::TrashMove moved = platform::moveFileToTrash(picture);
    immutable.reset();
    QVERIFY(!moved.ok);
    QVERIFY2(moved.error.contains(reason), qPrintable(moved.error));
    QCOMPARE(testing::readBytes(picture), data);
    QVERIFY(testing::entryNames(trash + "/files").isEmpty());
    QVERIFY(testing::entryNames(trash + "/info").isEmpty());
}

void TestTrash::recordThatCannotBeWrittenKeepsFile()
{
    // A full disk: the record's file can be made but not filled. A file size
    // limit fails the write the same way; limits are per process, so the
    // move runs in a child.
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    QVERIFY(QDir(tmp.path()).mkpath("pictures"));
    const QString dataHome = tmp.filePath("home/data");
    const HomeAt home(tmp.filePath("home"), dataHome);
    const QString picture = tmp.filePath("pictures/PIC00012.JPG");
    const QByteArray data = testing::patternBytes(5000, 2);
    QVERIFY(testing::writeBytes(picture, data));
    // The trash exists, as on any used desktop.
    QVERIFY(QDir().mkpath(dataHome + "/Trash/files"));
    QVERIFY(QDir().mkpath(dataHome + "/Trash/info"));

    const int exitCode = testing::exitCodeOfChild([&] {
        testing::limitFileSize(0);
        const platform::TrashMove moved = platform::moveFileToTrash(picture);
        return !moved.ok && moved.error.contains("cannot be written") &&
                       moved.error.contains(qt_error_string(EFBIG))
                   ? 0
                   : 1;
    });
    QCOMPARE(exitCode, 0);
    QCOMPARE(testing::readBytes(picture), data);
    QVERIFY(testing::entryNames(dataHome + "/Trash/files").isEmpty());
    QVERIFY(testing::entryNames(dataHome + "/Trash/info").isEmpty());
}

void TestTrash::desktopToolsListAndRestore()
{
    // What we trash is listed and put back by GLib's trash (gio, through
    // GVfs on a private session bus) and by trash-cli.
    const QString gio = QStandardPaths::findExecutable("gio");
    const QString bus = QStandardPaths::findExecutable("dbus-run-session");
    const QString trashList = QStandardPaths::findExecutable("trash-list");
    const QString trashRestore = QStandardPaths::findExecutable("trash-restore");
    if (gio.isEmpty() || bus.isEmpty() || trashList.isEmpty() || trashRestore.isEmpty())
        QSKIP("gio, dbus-run-session or trash-cli is not installed (scripts/setup.sh)");

    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    QVERIFY(QDir(tmp.path()).mkpath("pictures/a"));
    QVERIFY(QDir(tmp.path()).mkpath("pictures/b"));
    const QString dataHome = tmp.filePath("home/data");
    const HomeAt home(tmp.filePath("home"), dataHome);

    // Plain, needing escapes, not ASCII, too long for its own record name,
    // and the same name twice.
    const QStringList pictures{
        tmp.filePath("pictures/a/PIC00012.JPG"),
        tmp.filePath("pictures/b/PIC00012.JPG"),
        tmp.filePath("pictures/a/with space & 100%#?.JPG"),
        tmp.filePath("pictures/a/Caf\u00E9 \u00E0 l'\u00E9t\u00E9.jpg"),
        tmp.filePath("pictures/a/PIC00013" + QString(238, 'x') + ".JPG"),
    };
    QMap<QString, QByteArray> contents;
    for (int i = 0; i < pictures.size(); ++i) {
        contents.insert(pictures[i], testing::patternBytes(4000 + i, i));
        QVERIFY(testing::writeBytes(pictures[i], contents.value(pictures[i])));
        const platform::TrashMove moved = platform::moveFileToTrash(pictures[i]);
        QVERIFY2(moved.ok, qPrintable(moved.error));
    }
    QStringList expected = pictures;
    expected.sort();

    // trash-cli: "2026-12-14 02:53:14 /path".
    const QByteArray cliList = runTool(trashList, {});
    QVERIFY(!cliList.isNull());
    QStringList listed;
    for (const QByteArray &line : cliList.split('\n')) {
        if (!line.isEmpty())
            listed << QString::fromUtf8(line.mid(20));
    }
    listed.sort();
    QCOMPARE(listed, expected);

    // gio: "trash:///NAME<tab>/path".
    const QByteArray gioList = runTool(bus, {"--", gio, "trash", "--list"});
    QVERIFY(!gioList.isNull());
    QMap<QString, QString> uriOf;
    for (const QByteArray &line : gioList.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            uriOf.insert(gioPath(line.mid(tab + 1)), QString::fromUtf8(line.left(tab)));
    }
    QCOMPARE(uriOf.keys(), expected);

    // Put back: two by gio, one by trash-cli (which asks which one).
    for (const QString &picture : {pictures[1], pictures[4]})
        QVERIFY(!runTool(bus, {"--", gio, "trash", "--restore", uriOf.value(picture)}).isNull());
    QVERIFY(!runTool(trashRestore, {pictures[2]}, tmp.filePath("pictures/a"), "0\n").isNull());
    for (const int i : {1, 2, 4})
        QCOMPARE(testing::readBytes(pictures[i]), contents.value(pictures[i]));
    QVERIFY(!QFileInfo::exists(pictures[0]));
    QVERIFY(!QFileInfo::exists(pictures[3]));
    QCOMPARE(testing::entryNames(dataHome + "/Trash/files").size(), 2);
    QCOMPARE(testing::entryNames(dataHome + "/Trash/info").size(), 2);
}

void TestTrash::restoreFromTrash_data()
{
    QTest::addColumn<Meddle>("meddle");
    QTest::addColumn<platform::RestoreResult>("result");
    using R = platform::RestoreResult;
    QTest::newRow("put back") << Meddle::Nothing << R::Restored;
    QTest::newRow("name taken") << Meddle::NameTaken << R::NameTaken;
    QTest::newRow("trash emptied") << Meddle::Emptied << R::Gone;
    QTest::newRow("record gone") << Meddle::RecordGone << R::Gone;
    QTest::newRow("restored by another program") << Meddle::RestoredByDesktop << R::Gone;
    QTest::newRow("another picture of that name trashed")
        << Meddle::SameNameTrashedAgain << R::Gone;
    QTest::newRow("file in the trash replaced") << Meddle::EntryReplaced << R::Gone;
    QTest::newRow("record names another place") << Meddle::RecordRewritten << R::Gone;
}

void TestTrash::restoreFromTrash()
{
    QFETCH(Meddle, meddle);
    QFETCH(platform::RestoreResult, result);
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("home"));
    QVERIFY(QDir(tmp.path()).mkpath("pictures/other"));
    const QString dataHome = tmp.filePath("home/data");
    const HomeAt home(tmp.filePath("home"), dataHome);
    const QString picture = tmp.filePath("pictures/PIC00012.JPG");
    const QString files = dataHome + "/Trash/files/PIC00012.JPG";
    const QString record = dataHome + "/Trash/info/PIC00012.JPG.trashinfo";
    const QByteArray data = testing::patternBytes(30000, 7);
    QVERIFY(testing::writeBytes(picture, data));

    const platform::TrashMove moved = platform::moveFileToTrash(picture);
    QVERIFY2(moved.ok, qPrintable(moved.error));
    const platform::TrashedFile trashed = moved.trashed;
    QCOMPARE(trashed.originalPath, QFile::encodeName(picture));
    QCOMPARE(trashed.trashedPath, QFile::encodeName(files));
    QCOMPARE(trashed.recordPath, QFile::encodeName(record));

    QByteArray atName;  // what the old name holds afterwards
    QByteArray inTrash; // what the trash entry holds afterwards
    switch (meddle) {
    case Meddle::Nothing:
        break;
    case Meddle::NameTaken:
        atName = "new picture";
        QVERIFY(testing::writeBytes(picture, atName));
        inTrash = data;
        break;
    case Meddle::Emptied:
        QVERIFY(QFile::remove(files));
        QVERIFY(QFile::remove(record));
        break;
    case Meddle::RecordGone:
        QVERIFY(QFile::remove(record));
        inTrash = data;
        break;
    case Meddle::RestoredByDesktop:
        QVERIFY(QFile::rename(files, picture));
        QVERIFY(QFile::remove(record));
        atName = data;
        break;
    case Meddle::SameNameTrashedAgain: {
        QVERIFY(QFile::remove(files));
        QVERIFY(QFile::remove(record));
        const QString other = tmp.filePath("pictures/other/PIC00012.JPG");
        QVERIFY(testing::writeBytes(other, data));
        const platform::TrashMove again = platform::moveFileToTrash(other);
        QVERIFY2(again.ok, qPrintable(again.error));
        inTrash = data;
        break;
    }
    case Meddle::EntryReplaced:
        // Same name, same size and bytes, perhaps even the same inode
        // number; only the file is another. (A tick later: the file system's
        // clock is coarse.)
        QVERIFY(QFile::remove(files));
        ::usleep(20000);
        QVERIFY(testing::writeBytes(files, data));
        inTrash = data;
        break;
    case Meddle::RecordRewritten: {
        QByteArray info = testing::readBytes(record);
        info.replace("/pictures/", "/pictures/other/");
        QVERIFY(QFile::remove(record));
        QVERIFY(testing::writeBytes(record, info));
        inTrash = data;
        break;
    }
    }

    const platform::RestoreOutcome restore = platform::restoreTrashedFile(trashed);
    const QString &error = restore.error;
    QCOMPARE(restore.result, result);
    if (result == platform::RestoreResult::Restored) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(testing::readBytes(picture), data);
        QCOMPARE(testing::entryNames(dataHome + "/Trash/files"), QStringList());
        QCOMPARE(testing::entryNames(dataHome + "/Trash/info"), QStringList());
        return;
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(QFileInfo::exists(picture), !atName.isNull());
    if (!atName.isNull())
        QCOMPARE(testing::readBytes(picture), atName);
    QCOMPARE(QFileInfo::exists(files), !inTrash.isNull());
    if (!inTrash.isNull())
        QCOMPARE(testing::readBytes(files), inTrash);
    if (meddle == Meddle::NameTaken)
        QVERIFY(QFileInfo::exists(record)); // still listed by the desktop
}

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
