// SPDX-License-Identifier: GPL-3.0-or-later
// Copies and renames that never replace a file, and folder listings.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/syscall.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/fileio.h"
#include "fs/fileops.h"
#include "fs/listing.h"
#include "support/child.h"
#include "support/folderstate.h"
#include "support/harness.h"

using fs::CopyResult;

namespace {

// What stands at the target name before a copy or rename.
enum class Occupant { Nothing, File, Folder, DanglingLink };

// The chosen occupant is placed at the target name before the operation. The dangling link points
// at nowhere.jpg beside it, which never exists.
void occupy(const QString &path, Occupant occupant)
{
    switch (occupant) {
    case Occupant::Nothing:
        break;
    case Occupant::File:
        QVERIFY(testing::writeBytes(path, "already here"));
        break;
    case Occupant::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Occupant::DanglingLink:
        QVERIFY(QFile::link(QFileInfo(path).path() + "/nowhere.jpg", path));
        break;
    }
}

// After a refused copy or rename, the occupant must be exactly as it was placed: the file keeps
// its text, the folder is still a real folder, and the link is still a link.
void checkOccupant(const QString &path, Occupant occupant)
{
    const QFileInfo info(path);
    switch (occupant) {
    case Occupant::Nothing:
        break;
    case Occupant::File:
        QCOMPARE(testing::readBytes(path), QByteArray("already here"));
        break;
    case Occupant::Folder:
        QVERIFY(info.isDir() && !info.isSymLink());
        break;
    case Occupant::DanglingLink:
        QVERIFY(info.isSymLink());
        // The link was not followed to create its target either.
        QVERIFY(!QFileInfo::exists(info.path() + "/nowhere.jpg"));
        break;
    }
}

} // namespace

// The enum must be a registered metatype to serve as a QTest column type.
Q_DECLARE_METATYPE(Occupant)

class TestFileOps : public QObject
{
    Q_OBJECT

  private slots:
    void copyNeverReplaces_data();
    void copyNeverReplaces();
    void copyAcrossFileSystems();
    void copyKeepsModificationTime();
    void copyOfEmptyFile();
    void copyFailures_data();
    void copyFailures();
    void copyFailingHalfwayLeavesNoFile();
    void copyThatCannotKeepItsTimeFails();
    void nameTakenBetweenStageAndCommit();
    void discardedStageLeavesNothing();

    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void renameOfMissingFile();
    void failuresAreLoggedWithNameAndReason();

    void listsFilesByPattern();
    void listsSubfolders();

    void removesOnlyOwnCopyLeftovers();
};

void TestFileOps::copyNeverReplaces_data()
{
    // Only a free name is copied to. Any entry at the target name, even a link to nothing, counts
    // as taken.
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<int>("result");
    QTest::newRow("free name") << Occupant::Nothing << int(CopyResult::Copied);
    QTest::newRow("file") << Occupant::File << int(CopyResult::TargetExists);
    QTest::newRow("folder") << Occupant::Folder << int(CopyResult::TargetExists);
    QTest::newRow("dangling link") << Occupant::DanglingLink << int(CopyResult::TargetExists);
}

void TestFileOps::copyNeverReplaces()
{
    QFETCH(Occupant, occupant);
    QFETCH(int, result);
    QTemporaryDir card, target;
    QVERIFY(card.isValid() && target.isValid());
    const QByteArray data = testing::patternBytes(300000, 1);
    QVERIFY(testing::writeBytes(card.filePath("PIC00001.JPG"), data));
    const QString dst = target.filePath("PIC00013.JPG");
    occupy(dst, occupant);
    // before is the target folder after occupy, so a refused copy must leave exactly these names
    // and no staging file.
    const QStringList before = testing::entryNames(target.path());

    const fs::CopyOutcome copied = fs::copyNoReplace(card.filePath("PIC00001.JPG"), dst);
    const QString &error = copied.error;
    QCOMPARE(int(copied.result), result);
    // The source is unchanged in every row.
    QCOMPARE(testing::readBytes(card.filePath("PIC00001.JPG")), data);
    if (result == int(CopyResult::Copied)) {
        QCOMPARE(testing::readBytes(dst), data);
        // Only the target name is left in the folder, with no leftover from the copy.
        QCOMPARE(testing::entryNames(target.path()), QStringList{"PIC00013.JPG"});
    } else {
        QVERIFY(!error.isEmpty());
        checkOccupant(dst, occupant);
        QCOMPARE(testing::entryNames(target.path()), before);
    }
}

void TestFileOps::copyAcrossFileSystems()
{
    // A card is another file system; there the kernel may refuse to copy
    // between the two and the copy goes through our own buffer.
    QTemporaryDir card(QStringLiteral("/dev/shm/tarvo-test-XXXXXX"));
    QTemporaryDir target;
    if (!card.isValid())
        QSKIP("no /dev/shm");
    if (!testing::onDifferentFileSystems(card.path(), target.path()))
        QSKIP("/dev/shm is no other file system here");
    // 3 << 20 is 3 MiB of patterned data.
    const QByteArray data = testing::patternBytes(3 << 20, 5);
    QVERIFY(testing::writeBytes(card.filePath("PIC00001.JPG"), data));
    QCOMPARE(
        fs::copyNoReplace(card.filePath("PIC00001.JPG"), target.filePath("PIC00013.JPG")).result,
        CopyResult::Copied);
    QCOMPARE(testing::readBytes(target.filePath("PIC00013.JPG")), data);
    // Besides the copy, nothing else may be left in the target folder.
    QCOMPARE(testing::entryNames(target.path()), QStringList{"PIC00013.JPG"});
}

void TestFileOps::copyKeepsModificationTime()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("PIC00001.JPG");
    QVERIFY(testing::writeBytes(src, "picture"));
    // The copy must carry this fixed modification time over.
    const QDateTime taken(QDate(1998, 10, 29), QTime(14, 5, 9));
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(taken, QFileDevice::FileModificationTime));
    }
    QCOMPARE(fs::copyNoReplace(src, tmp.filePath("PIC00002.JPG")).result, CopyResult::Copied);
    // The copy's modification time must equal the source's.
    QCOMPARE(QFileInfo(tmp.filePath("PIC00002.JPG")).lastModified(), taken);
}

void TestFileOps::copyOfEmptyFile()
{
    QTemporaryDir tmp;
    QVERIFY(testing::writeBytes(tmp.filePath("a.jpg"), QByteArray()));
    QCOMPARE(fs::copyNoReplace(tmp.filePath("a.jpg"), tmp.filePath("b.jpg")).result,
             CopyResult::Copied);
    QVERIFY(QFileInfo(tmp.filePath("b.jpg")).isFile());
    // An empty source gives an empty regular file, not a failure.
    QCOMPARE(QFileInfo(tmp.filePath("b.jpg")).size(), 0);
}

void TestFileOps::copyFailures_data()
{
    QTest::addColumn<QString>("source"); // relative to the card folder
    QTest::addColumn<QString>("target"); // relative to the target folder
    // PIC00002.JPG is never written, so the source is missing.
    QTest::newRow("vanished source") << "PIC00002.JPG"
                                     << "PIC00013.JPG";
    // FOLDER.JPG is a folder named like a picture.
    QTest::newRow("source is a folder") << "FOLDER.JPG"
                                        << "PIC00013.JPG";
    // The target's folder does not exist.
    QTest::newRow("target folder missing") << "PIC00001.JPG"
                                           << "missing/PIC00013.JPG";
}

void TestFileOps::copyFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QTemporaryDir card, dst;
    QVERIFY(testing::writeBytes(card.filePath("PIC00001.JPG"), "picture"));
    QVERIFY(QDir(card.path()).mkdir("FOLDER.JPG"));
    const fs::CopyOutcome copied = fs::copyNoReplace(card.filePath(source), dst.filePath(target));
    QCOMPARE(copied.result, CopyResult::Failed);
    QVERIFY(!copied.error.isEmpty());
    // After any of these failures, the target folder stays empty.
    QVERIFY(testing::entryNames(dst.path()).isEmpty());
}

void TestFileOps::copyFailingHalfwayLeavesNoFile()
{
    // A file size limit makes the write fail after the first megabyte, as a
    // full disk would. Limits are per process, so the copy runs in a child.
    QTemporaryDir card, target;
    // The source is 3 MiB, three times the 1 MiB limit set in the child.
    QVERIFY(testing::writeBytes(card.filePath("PIC00001.JPG"), testing::patternBytes(3 << 20, 2)));
    // The lambda runs in a child process, and its return value is the exit code; 0 means the copy
    // failed as it should.
    const int exitCode = testing::exitCodeOfChild([&] {
        testing::limitFileSize(1 << 20);
        const fs::CopyOutcome r =
            fs::copyNoReplace(card.filePath("PIC00001.JPG"), target.filePath("PIC00013.JPG"));
        return r.result == CopyResult::Failed && !r.error.isEmpty() ? 0 : 1;
    });
    QCOMPARE(exitCode, 0);
    // The check runs in the parent: the failed copy left no partial file.
    QVERIFY(testing::entryNames(target.path()).isEmpty());
}

void TestFileOps::copyThatCannotKeepItsTimeFails()
{
    // A target that refuses to take the time (some shared and network file
    // systems do): the copy fails with the reason and leaves nothing. A
    // seccomp filter in a child makes the kernel refuse it here.
    QTemporaryDir card, target;
    QVERIFY(testing::writeBytes(card.filePath("PIC00001.JPG"), testing::patternBytes(5000, 3)));
    const int exitCode = testing::exitCodeOfChild([&] {
        // Exit code 2 tells the parent the filter could not be set, and the parent skips the test.
        if (!testing::refuseSystemCall(__NR_utimensat, EPERM))
            return 2;
        const fs::CopyOutcome r =
            fs::copyNoReplace(card.filePath("PIC00001.JPG"), target.filePath("PIC00013.JPG"));
        // The error must name the time as the cause and carry the system's text for EPERM.
        return r.result == CopyResult::Failed && r.error.contains("its time") &&
                       r.error.contains(fs::describeErrno(EPERM))
                   ? 0
                   : 1;
    });
    if (exitCode == 2)
        QSKIP("no seccomp filter can be set here");
    QCOMPARE(exitCode, 0);
    QVERIFY(testing::entryNames(target.path()).isEmpty());
}

void TestFileOps::nameTakenBetweenStageAndCommit()
{
    QTemporaryDir tmp;
    QVERIFY(testing::writeBytes(tmp.filePath("card.jpg"), "from the card"));
    // stage copies the source into a staging file in tmp, and commit later gives it its final
    // name.
    fs::StagedCopy staged = fs::StagedCopy::stage(tmp.filePath("card.jpg"), tmp.path());
    QVERIFY2(staged.isValid(), qPrintable(staged.error()));
    // Another program creates the name while our copy is on its way.
    QVERIFY(testing::writeBytes(tmp.filePath("PIC00013.JPG"), "someone else's"));
    // The name taken in between makes commit answer TargetExists rather than replace the file.
    QCOMPARE(staged.commit(tmp.filePath("PIC00013.JPG")).result, CopyResult::TargetExists);
    QCOMPARE(testing::readBytes(tmp.filePath("PIC00013.JPG")), QByteArray("someone else's"));
    // Only the two named files are left, so the staging file is gone.
    QCOMPARE(testing::entryNames(tmp.path()), (QStringList{"PIC00013.JPG", "card.jpg"}));
    // A staged copy is no longer valid once commit has been called.
    QVERIFY(!staged.isValid());
}

void TestFileOps::discardedStageLeavesNothing()
{
    QTemporaryDir card, target;
    QVERIFY(testing::writeBytes(card.filePath("a.jpg"), testing::patternBytes(100000, 3)));
    {
        fs::StagedCopy staged = fs::StagedCopy::stage(card.filePath("a.jpg"), target.path());
        QVERIFY(staged.isValid());
        // Moving hands the staged file on, and the moved-from object is left invalid.
        fs::StagedCopy moved = std::move(staged);
        QVERIFY(moved.isValid());
        QVERIFY(!staged.isValid());
    }
    // A stage that goes out of scope without a commit leaves nothing in the target folder.
    QVERIFY(testing::entryNames(target.path()).isEmpty());
}

void TestFileOps::renameNeverReplaces_data()
{
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<bool>("renamed");
    // False: a file system that does not know the no-replace rename (the
    // kernel answers EINVAL, as such file systems do).
    QTest::addColumn<bool>("flagKnown");
    // This gives eight rows: each occupant, once with the flag and once without it.
    for (const bool known : {true, false}) {
        const QByteArray where = known ? "" : ", without the flag";
        QTest::newRow("free name" + where) << Occupant::Nothing << true << known;
        QTest::newRow("file" + where) << Occupant::File << false << known;
        QTest::newRow("folder" + where) << Occupant::Folder << false << known;
        QTest::newRow("dangling link" + where) << Occupant::DanglingLink << false << known;
    }
}

void TestFileOps::renameNeverReplaces()
{
    QFETCH(Occupant, occupant);
    QFETCH(bool, renamed);
    QFETCH(bool, flagKnown);
    QTemporaryDir tmp;
    const QString from = tmp.filePath("PIC00012.JPG");
    const QString to = tmp.filePath("ABC_____.jpg");
    QVERIFY(testing::writeBytes(from, "the picture"));
    occupy(to, occupant);

    fs::RenameOutcome outcome;
    if (flagKnown) {
        outcome = fs::renameNoReplace(from, to);
    } else {
        // The outcome comes back from the child as bits of its exit code.
        enum { Ok = 1, Exists = 2, HasError = 4, NoFilter = 8 };
        const int bits = testing::exitCodeOfChild([&] {
            if (!testing::refuseSystemCall(__NR_renameat2, EINVAL))
                return int(NoFilter);
            const fs::RenameOutcome o = fs::renameNoReplace(from, to);
            return (o.ok ? Ok : 0) | (o.targetExists ? Exists : 0) |
                   (o.error.isEmpty() ? 0 : HasError);
        });
        // A negative result fails the test.
        QVERIFY(bits >= 0);
        if (bits == NoFilter)
            QSKIP("no seccomp filter can be set here");
        // The outcome is rebuilt from the bits. The error text is a placeholder, checked only for
        // being non-empty.
        outcome.ok = bits & Ok;
        outcome.targetExists = bits & Exists;
        outcome.error = bits & HasError ? QStringLiteral("an error") : QString();
    }
    const QString &error = outcome.error;
    const bool exists = outcome.targetExists;
    QCOMPARE(outcome.ok, renamed);
    if (renamed) {
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(testing::readBytes(to), QByteArray("the picture"));
    } else {
        // A taken name is reported as targetExists whether or not the flag is known.
        QVERIFY(exists);
        QVERIFY(!error.isEmpty());
        QCOMPARE(testing::readBytes(from), QByteArray("the picture"));
        checkOccupant(to, occupant);
    }
}

void TestFileOps::renameOfMissingFile()
{
    QTemporaryDir tmp;
    const fs::RenameOutcome outcome =
        fs::renameNoReplace(tmp.filePath("gone.jpg"), tmp.filePath("new.jpg"));
    const QString &error = outcome.error;
    const bool exists = outcome.targetExists;
    QVERIFY(!outcome.ok);
    // The failure lies with the source, so the target is not reported as taken.
    QVERIFY(!exists);
    QVERIFY(!error.isEmpty());
    // A failed rename creates nothing.
    QVERIFY(testing::entryNames(tmp.path()).isEmpty());
}

// A copy or rename that fails is logged under tarvo.files with the name as
// shown and the system's reason; a taken name is an answer, not logged.
void TestFileOps::failuresAreLoggedWithNameAndReason()
{
    // The handler is a plain function pointer, so its lambda cannot capture anything. The list is
    // static so the handler can reach it.
    static QList<QPair<QString, QString>> logged;
    logged.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &m) {
            logged.append({QString::fromLatin1(context.category), m});
        });
    // The guard reinstalls the old handler if a check ends the test early.
    auto restore = qScopeGuard([before] { qInstallMessageHandler(before); });

    QTemporaryDir tmp;
    // The newline in the name shows how the log prints it.
    const QString missing = tmp.filePath("gone\n1.jpg");
    // There are two failures with a missing source and two refusals for a taken name, and only the
    // failures must be logged.
    QCOMPARE(fs::copyNoReplace(missing, tmp.filePath("copy.jpg")).result, CopyResult::Failed);
    QVERIFY(!fs::renameNoReplace(missing, tmp.filePath("new.jpg")).ok);
    QVERIFY(testing::writeBytes(tmp.filePath("a.jpg"), "a"));
    QVERIFY(testing::writeBytes(tmp.filePath("b.jpg"), "b"));
    QVERIFY(fs::renameNoReplace(tmp.filePath("a.jpg"), tmp.filePath("b.jpg")).targetExists);
    QCOMPARE(fs::copyNoReplace(tmp.filePath("a.jpg"), tmp.filePath("b.jpg")).result,
             CopyResult::TargetExists);
    // The old handler is put back before the checks, so their own messages are not collected.
    restore.dismiss();
    qInstallMessageHandler(before);

    // Exactly two messages, one per failure, so neither refusal was logged.
    QCOMPARE(logged.size(), 2);
    for (const auto &[category, text] : std::as_const(logged)) {
        QCOMPARE(category, QStringLiteral("tarvo.files"));
        // The name appears with its newline escaped, followed by a closing U+201D quote.
        QVERIFY2(text.contains(QStringLiteral("/gone\\n1.jpg\u201D")), qPrintable(text));
        // Each message ends with the system's reason.
        QVERIFY2(text.endsWith(fs::describeErrno(ENOENT)), qPrintable(text));
    }
}

void TestFileOps::listsFilesByPattern()
{
    QTemporaryDir tmp;
    for (const char *name : {"b.jpg", "A.JPG", "PIC9.JPG", "pic00012.jpg", "C.Jpg", "x.png",
                             "y.jpeg", ".hidden.jpg", "with blank.jpg"})
        QVERIFY(testing::writeBytes(tmp.filePath(name), "x"));
    // A folder, a link to a file, a link to nothing and a fifo all carry .jpg names.
    QVERIFY(QDir(tmp.path()).mkdir("folder.jpg"));
    QVERIFY(QFile::link(tmp.filePath("b.jpg"), tmp.filePath("link.jpg")));
    QVERIFY(QFile::link(tmp.filePath("nowhere"), tmp.filePath("dangling.jpg")));
    QVERIFY(::mkfifo(QFile::encodeName(tmp.filePath("fifo.jpg")).constData(), 0644) == 0);

    // The pattern matches without regard to case, and the result is sorted ignoring case. The link
    // to a regular file is listed, while the hidden file, folder, dangling link, fifo and .jpeg
    // name are not.
    QCOMPARE(fs::listFiles(tmp.path(), "*.jpg").names,
             (QStringList{"A.JPG", "b.jpg", "C.Jpg", "link.jpg", "pic00012.jpg", "PIC9.JPG",
                          "with blank.jpg"}));
    QCOMPARE(fs::listFiles(tmp.path(), "PIC*.JPG").names,
             (QStringList{"pic00012.jpg", "PIC9.JPG"}));
    // A missing folder gives an empty list.
    QVERIFY(fs::listFiles(tmp.filePath("missing"), "*.jpg").names.isEmpty());
}

void TestFileOps::listsSubfolders()
{
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    for (const char *name : {"dcim", "Card", "b", ".hidden"})
        QVERIFY(dir.mkdir(name));
    QVERIFY(testing::writeBytes(tmp.filePath("file"), "x"));
    // Hidden folders and files are left out, and the rest are sorted ignoring case.
    QCOMPARE(fs::listSubfolders(tmp.path()).names, (QStringList{"b", "Card", "dcim"}));
    QVERIFY(fs::listSubfolders(tmp.filePath("missing")).names.isEmpty());
}

void TestFileOps::removesOnlyOwnCopyLeftovers()
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QVERIFY(dir.mkdir("folder"));
    const QString folder = tmp.filePath("folder");
    const QByteArray outside = QFile::encodeName(tmp.filePath("outside"));
    QVERIFY(testing::writeBytes(tmp.filePath("outside"), "outside"));
    // Only some of these names have the form of a copy leftover.
    for (const char *name :
         {".tarvo-copy-Ab12Cd", ".tarvo-copy-zz9ZZ0", ".tarvo-copy-InUse1", ".tarvo-copy-short",
          ".tarvo-copy-Ab12Cd.JPG", ".tarvo-copy-Ab-2Cd", "PIC00001.JPG", ".tarvo-copy-"})
        QVERIFY(testing::writeBytes(QDir(folder).filePath(name), name));
    // This link is named like a leftover but points outside the folder.
    QCOMPARE(::symlink(outside.constData(),
                       QFile::encodeName(QDir(folder).filePath(".tarvo-copy-Link01")).constData()),
             0);
    QVERIFY(QDir(folder).mkdir(".tarvo-copy-Dir123"));
    // A copy that another instance is still writing holds its lock.
    const int inUse =
        ::open(QFile::encodeName(QDir(folder).filePath(".tarvo-copy-InUse1")).constData(),
               O_RDWR | O_CLOEXEC);
    QVERIFY(inUse >= 0);
    auto closeInUse = qScopeGuard([inUse] { ::close(inUse); });
    QCOMPARE(::flock(inUse, LOCK_EX | LOCK_NB), 0);

    // Only the two unlocked regular files with a six-letter, letters-and-digits suffix are
    // removed. The short, empty, hyphenated and extended names stay, and so do the locked file,
    // the link and the folder.
    QCOMPARE(fs::removeCopyLeftovers(folder), 2);
    QCOMPARE(testing::entryNames(folder),
             (QStringList{".tarvo-copy-", ".tarvo-copy-Ab-2Cd", ".tarvo-copy-Ab12Cd.JPG",
                          ".tarvo-copy-Dir123", ".tarvo-copy-InUse1", ".tarvo-copy-Link01",
                          ".tarvo-copy-short", "PIC00001.JPG"}));
    // The link was not followed: the file outside keeps its content.
    QCOMPARE(testing::readBytes(tmp.filePath("outside")), QByteArray("outside"));
    // A missing folder gives 0 removals.
    QCOMPARE(fs::removeCopyLeftovers(tmp.filePath("missing")), 0);
}

// Each private slot runs as a test, and each _data slot feeds rows to the slot of the same name.
QTEST_GUILESS_MAIN(TestFileOps)
#include "test_fileops.moc"
