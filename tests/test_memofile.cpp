// SPDX-License-Identifier: GPL-3.0-or-later
// The memo file: memorize, recall, load and save, and that a save never
// loses the file's content (kills, full disk, no write access, old backups).
//
// Fault cases run in child processes: this binary started again with
// "--child <case> ...", which does its part and reports on stdout.

#include "details/memofile.h"
#include "support/folderstate.h"
#include "support/outcome.h"
#include "support/rawnames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using details::RecallResult;

namespace {

// Reads the whole file. A file that cannot be opened reads as the marker "<missing>", so a
// comparison tells an absent file apart from an empty one, which gives an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates or truncates the file. It succeeds only when every byte was written, so a short write
// counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Memo lines in the camera's form, different for each tag.
QList<QByteArray> memoLines(const QByteArray &tag, int count)
{
    // Line i is named PIC followed by 10000 + i and .JPG, so i = 0 gives PIC10000.JPG and two tags
    // never share a line's entries.
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        QList<QByteArray> entries{"picture"};
        // Eight rows after "picture", each "rN=" followed by the tag and i. For tag "old" and i =
        // 7, row 3 is "r3=old7".
        for (int row = 1; row <= 8; ++row)
            entries << "r" + QByteArray::number(row) + "=" + tag + QByteArray::number(i);
        // memoLine puts the name directly in front of the entries and ends each entry with a bar,
        // as memoLineForm checks.
        lines << details::memoLine("PIC" + QByteArray::number(10000 + i) + ".JPG", entries);
    }
    return lines;
}

// Names in the folder that a save may leave: backups and temporary files.
QStringList leftovers(const QString &folder)
{
    // The first pattern also matches numbered backups such as Tarvo.dek.1, and the second matches
    // any temporary name a save makes. The lock file Tarvo.det.lock matches neither pattern.
    // Sorting by name lets tests compare against a fixed list.
    return QDir(folder).entryList({"Tarvo.dek*", "Tarvo.det.new-*"}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

// The lines a second writer appends: numbered, as a script would write them.
QByteArray appendedLine(int i)
{
    // Zero-padded to five digits, so i = 7 gives "APPEND00007.JPGpicture|r1=x|". These are the
    // bytes the flock script prints with %05d, minus its CR LF, so the lines of both writers
    // compare equal once loaded.
    return "APPEND" + QByteArray::number(i).rightJustified(5, '0') + ".JPGpicture|r1=x|";
}

// --- child processes -------------------------------------------------------

void report(const QByteArray &text)
{
    // Each report is flushed at once. A child killed with SIGKILL loses whatever stdio still
    // buffered, and the parent reads these lines after the child ends.
    std::fputs(text.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The memo file's lines, and why there are none when it cannot be read.
QList<QByteArray> memoLinesOf(const QString &memo, QString &error)
{
    // One read gives both the list and the error text. The list is empty when the file cannot be
    // read, and the error says why.
    const details::MemoRead read = details::readMemoFile(memo);
    error = read.error;
    return read.list.lines();
}

QByteArray outcome(bool ok, const QString &error)
{
    // The parent checks report lines by their prefix: "ok", or "fail:" followed by the error text.
    return ok ? QByteArray("ok") : "fail:" + error.toUtf8();
}

// save-loop FOLDER: saves the "new" and "old" contents in turn until killed.
int childSaveLoop(const QString &folder)
{
    // Every save writes the memo file and may use the backup name beside it in the same folder.
    const QString memo = folder + "/Tarvo.det", backup = folder + "/Tarvo.dek";
    // Both contents are built before "ready" is reported, so the parent's kill delay starts at the
    // saves and not at this building.
    const QList<QByteArray> contents[] = {memoLines("new", 1000), memoLines("old", 1000)};
    report("ready");
    // Even i saves the new content and odd i the old, so each save switches the file to the other
    // whole content. Only a kill or a failed save ends the loop.
    for (int i = 0;; ++i) {
        QString error;
        if (!testing::succeeded(details::saveMemoList(memo, backup, contents[i % 2]), error)) {
            // A failed save is the only thing this loop prints after "ready". The parent requires
            // that output to be empty.
            report(outcome(false, error));
            return 1;
        }
    }
}

// file-size-limit FOLDER LIMIT: as on a full disk, no file may grow past LIMIT.
int childFileSizeLimit(const QString &folder, qint64 limit)
{
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process, so the save gets to report it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both set to LIMIT, so the child cannot raise the soft limit back
    // during its writes.
    const struct rlimit rl = {rlim_t(limit), rlim_t(limit)};
    // If the limit cannot be set, the case reports a skip and returns 0, and the parent then skips
    // the test.
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
        report("skip:setrlimit");
        return 0;
    }
    const QString memo = folder + "/Tarvo.det", backup = folder + "/Tarvo.dek";
    QString error;
    bool ok =
        testing::succeeded(details::saveMemoList(memo, backup, memoLines("new", 2000)), error);
    report("save " + outcome(ok, error));
    // A line three times the limit cannot fit even into an empty file, so this append fails too.
    // The parent then expects the memo file's old bytes, with no part of the line left.
    ok = testing::succeeded(details::appendMemoLine(memo, QByteArray(3 * limit, 'x')), error);
    report("append " + outcome(ok, error));
    // The same append to a memo file that does not exist yet. The parent expects Other.det to
    // exist afterwards with no bytes in it.
    ok = testing::succeeded(
        details::appendMemoLine(folder + "/Other.det", QByteArray(3 * limit, 'x')), error);
    report("append-new " + outcome(ok, error));
    return 0;
}

// no-write-access FOLDER: the folder and memo file belong to someone else.
int childNoWriteAccess(const QString &folder)
{
    // Root passes the permission checks, so the refusals under test would not happen. The child
    // first drops to the uid and gid named Nobody.
    if (::geteuid() == 0) {
        // Root ignores permissions; act as the unprivileged user.
        constexpr uid_t Nobody = 65534;
        // The order matters: the supplementary groups and the gid can only be changed while still
        // root, and setuid comes last because it gives that power up.
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            report("skip:cannot give up root");
            return 0;
        }
    }
    const QString memo = folder + "/Tarvo.det", backup = folder + "/Tarvo.dek";
    QString error;
    // The parent left the folder and the memo file without write access. The save, the append to
    // the existing file and the append that would create Other.det must each fail with a reason.
    bool ok = testing::succeeded(details::saveMemoList(memo, backup, memoLines("new", 10)), error);
    report("save " + outcome(ok, error));
    ok = testing::succeeded(details::appendMemoLine(memo, "PIC00001.JPGpicture|"), error);
    report("append " + outcome(ok, error));
    ok = testing::succeeded(details::appendMemoLine(folder + "/Other.det", "PIC00001.JPGpicture|"),
                            error);
    report("append-new " + outcome(ok, error));
    return 0;
}

// append-loop FOLDER COUNT: appends COUNT numbered lines as memorizing does.
int childAppendLoop(const QString &folder, int count)
{
    const QString memo = folder + "/Tarvo.det";
    // "ready" comes before the first append, so the parent starts its rewrites only once lines are
    // about to arrive.
    report("ready");
    for (int i = 0; i < count; ++i) {
        QString error;
        // Each line goes through appendMemoLine, the same call memorizing uses. A failure is
        // reported and ends the child with 1; the parent expects no output and exit code 0.
        if (!testing::succeeded(details::appendMemoLine(memo, appendedLine(i)), error)) {
            report(outcome(false, error));
            return 1;
        }
        // A breath between lines, as between two presses of memorize: the
        // lock is free now and then, so the rewrites run while lines come.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// argv[1] is "--child", argv[2] names the case and argv[3] the folder. The cases that need a
// number read it from argv[4].
int runChild(int argc, char **argv)
{
    // A missing case name or folder becomes an empty string, so none of the case names match and
    // the child returns 2.
    const QString which = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (which == "save-loop")
        return childSaveLoop(folder);
    if (which == "file-size-limit" && argc > 4)
        return childFileSizeLimit(folder, QByteArray(argv[4]).toLongLong());
    if (which == "no-write-access")
        return childNoWriteAccess(folder);
    if (which == "append-loop" && argc > 4)
        return childAppendLoop(folder, QByteArray(argv[4]).toInt());
    // An unknown case, or one missing its number, exits with 2. The callers treat that as a failed
    // child.
    return 2;
}

// Runs a child case to its end and returns its report lines.
QList<QByteArray> runChildCase(const QStringList &args)
{
    // The child's stderr goes to the test's own stderr. Its stdout is kept as the report.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same test binary, started again with "--child" in front of the case's
    // arguments.
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
    // A child still running after a minute gives a single line. A caller expecting three report
    // lines then fails on the count.
    if (!child.waitForFinished(60000))
        return {"child did not finish"};
    // trimmed drops the final newline, so three reported lines split into exactly three elements.
    return child.readAllStandardOutput().trimmed().split('\n');
}

} // namespace

// QTest runs the private slots in the order they are declared. Each test makes its own temporary
// folder, so no test sees another's files.
class TestMemoFile : public QObject
{
    Q_OBJECT

  private slots:
    void memorizeTwiceGivesTwoLines();
    void memoLineForm();
    void appendEndsAnUnendedLastLine();
    void appendToAFolderFails();

    // Each _data slot fills a table, and QTest runs the slot of the same name once for every row.
    void loadLines_data();
    void loadLines();
    void loadTwice();
    void loadMissingFile();
    void loadFolderReportsError();

    void recallSplitsMatchingLines_data();
    void recallSplitsMatchingLines();
    void recallTwoMatchingLines();
    void recallLowerCaseListedName();
    void recallWithoutMemoFile();
    void recallBarInsideEntry();
    void recallOfThePicturesOwnLines();

    void saveWritesLinesAndRemovesBackup();
    void saveEmptyList();
    void saveWithoutMemoFile();
    void saveKeepsPermissions();
    void plantedNamesAreNeverFollowed_data();
    void plantedNamesAreNeverFollowed();
    void hardLinkIsNotAppendedTo();
    void appendWaitsOutARewrite();
    void recallSaysWhyItCannotRead_data();
    void recallSaysWhyItCannotRead();
    void memoListEditsKeepOtherRecords_data();
    void memoListEditsKeepOtherRecords();
    void saveWithOldBackup_data();
    void saveWithOldBackup();
    void editsGoOntoTheContentAsSaved_data();
    void editsGoOntoTheContentAsSaved();
    void secondWriterLosesNoLine_data();
    void secondWriterLosesNoLine();
    void lockThatCannotBeHadRefuses_data();
    void lockThatCannotBeHadRefuses();

    // These slots call recoverMemoFile directly on what a cut save may leave behind: a lone
    // backup, a backup equal to the memo file, or a temporary file.
    void recover_data();
    void recover();
    void recoverInAFolderNamedInBytes();

    // The last three slots start child processes of this binary, through runChild, to kill a save,
    // limit file size or drop write access.
    void saveSurvivesKills();
    void saveOnFullDisk();
    void saveWithoutWriteAccess();
};

void TestMemoFile::memorizeTwiceGivesTwoLines()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    // Two entries, each ending with a bar, give the line "PIC00012.JPGpicture|r1=a|r2=b|".
    const QByteArray line = details::memoLine("PIC00012.JPG", {"picture", "r1=a", "r2=b"});
    QString error;
    // No duplicate check: the second append of the same line adds a second record.
    QVERIFY(testing::succeeded(details::appendMemoLine(memo, line), error));
    QVERIFY(testing::succeeded(details::appendMemoLine(memo, line), error));
    // Each appended line ends in CR LF, and loading takes those ends off again.
    QCOMPARE(readFile(memo), "PIC00012.JPGpicture|r1=a|r2=b|\r\n"
                             "PIC00012.JPGpicture|r1=a|r2=b|\r\n");
    QCOMPARE(details::loadMemoList(memo), (QList<QByteArray>{line, line}));
}

void TestMemoFile::memoLineForm()
{
    // With no entries, the line is the bare name with no bar.
    QCOMPARE(details::memoLine("PIC00012.JPG", {}), "PIC00012.JPG");
    // An empty entry still gets its bar, so two bars stand in a row.
    QCOMPARE(details::memoLine("PIC00012.JPG", {"picture", "", "r2=8000"}),
             "PIC00012.JPGpicture||r2=8000|");
    // A line break inside an entry would split the record in the file.
    QCOMPARE(details::memoLine("a\nb.jpg", {"x\ry", "z\n"}), "a b.jpgx y|z |");
}

void TestMemoFile::appendEndsAnUnendedLastLine()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    // The file ends without a line end. The append must end that line first, or the two records
    // would run together into one.
    QVERIFY(writeFile(memo, "PIC00001.JPGpicture|"));
    QString error;
    QVERIFY(testing::succeeded(details::appendMemoLine(memo, "PIC00002.JPGpicture|"), error));
    QCOMPARE(details::loadMemoList(memo),
             (QList<QByteArray>{"PIC00001.JPGpicture|", "PIC00002.JPGpicture|"}));
}

void TestMemoFile::appendToAFolderFails()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    // A folder stands at the memo name. The append must fail with a non-empty reason instead of
    // writing anything.
    QVERIFY(QDir(dir.path()).mkdir("Tarvo.det"));
    QString error;
    QVERIFY(!testing::succeeded(details::appendMemoLine(memo, "PIC00001.JPGpicture|"), error));
    QVERIFY(!error.isEmpty());
}

void TestMemoFile::loadLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("lines");
    // CR LF, a lone LF and a lone CR each end a line, and an unended last line still counts. An
    // empty file gives no line, but a single CR LF gives one empty line.
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>();
    QTest::newRow("CR LF ends") << QByteArray("a|\r\nb|\r\n") << QList<QByteArray>{"a|", "b|"};
    QTest::newRow("empty line in between")
        << QByteArray("a|\r\n\r\nb|\r\n") << QList<QByteArray>{"a|", "", "b|"};
    QTest::newRow("only an empty line") << QByteArray("\r\n") << QList<QByteArray>{""};
    QTest::newRow("last line without end")
        << QByteArray("a|\r\nb|") << QList<QByteArray>{"a|", "b|"};
    QTest::newRow("lone LF ends") << QByteArray("a|\nb|\n") << QList<QByteArray>{"a|", "b|"};
    QTest::newRow("lone CR ends") << QByteArray("a|\rb|\r") << QList<QByteArray>{"a|", "b|"};
    QTest::newRow("mixed ends") << QByteArray("a|\r\nb|\nc|\rd|")
                                << QList<QByteArray>{"a|", "b|", "c|", "d|"};
    // The first CR ends "a|", and the CR LF after it ends an empty line. That makes three lines,
    // not two.
    QTest::newRow("CR before CR LF ends an empty line")
        << QByteArray("a|\r\r\nb|") << QList<QByteArray>{"a|", "", "b|"};
    // LF followed by CR is not read as one end: the LF ends "a|" and the CR ends an empty line.
    QTest::newRow("LF CR is two ends")
        << QByteArray("a|\n\rb|") << QList<QByteArray>{"a|", "", "b|"};
    // 3 << 20 is 3 MiB, larger than one 1 MiB read block, so this line has to be joined across
    // several blocks.
    QTest::newRow("line longer than a read block")
        << QByteArray(3 << 20, 'x') + "\r\ny\r\n"
        << QList<QByteArray>{QByteArray(3 << 20, 'x'), "y"};
}

void TestMemoFile::loadLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, lines);
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, content));
    QString error;
    // memoLinesOf returns the lines, which are compared with the row's expected list.
    QCOMPARE(memoLinesOf(memo, error), lines);
    // A readable file gives an empty error.
    QVERIFY(error.isEmpty());
}

void TestMemoFile::loadTwice()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, "a|\r\nb|\r\n"));
    QList<QByteArray> list = details::loadMemoList(memo);
    // Loading a second time replaces the list rather than adding to it, so there are still two
    // lines and not four.
    list = details::loadMemoList(memo);
    QCOMPARE(list, (QList<QByteArray>{"a|", "b|"}));
}

void TestMemoFile::loadMissingFile()
{
    QTemporaryDir dir;
    QString error;
    // A memo file that does not exist is no error: no lines and an empty error text.
    QVERIFY(memoLinesOf(dir.filePath("Tarvo.det"), error).isEmpty());
    QVERIFY(error.isEmpty());
}

void TestMemoFile::loadFolderReportsError()
{
    // An unreadable memo file gives no lines, so no caller saves a list
    // that lacks them; the reason is there to be shown.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Tarvo.det"));
    QString error;
    QVERIFY(memoLinesOf(dir.filePath("Tarvo.det"), error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestMemoFile::recallSplitsMatchingLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<int>("matched");

    // Every matched line is split at its bars and the pieces are put in order, with the name kept
    // inside the first entry. matchedLines counts lines, not entries.
    QTest::newRow("no matching line") << QByteArray("PIC00002.JPGpicture|a|\r\n")
                                      << QByteArray("PIC00001.JPG") << QList<QByteArray>() << 0;
    // A trailing bar gives no empty last entry, so "PIC00001.JPGpicture|a|" splits into two
    // entries.
    QTest::newRow("trailing bar gives no empty entry")
        << QByteArray("PIC00001.JPGpicture|a|\r\n") << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"PIC00001.JPGpicture", "a"} << 1;
    // Two bars in a row give an empty entry between them.
    QTest::newRow("two bars give an empty entry")
        << QByteArray("PIC00001.JPGpicture||b|\r\n") << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"PIC00001.JPGpicture", "", "b"} << 1;
    QTest::newRow("no bar at the end")
        << QByteArray("PIC00001.JPGpicture|a") << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"PIC00001.JPGpicture", "a"} << 1;
    // A line that starts with a bar gives an empty first entry.
    QTest::newRow("bar first") << QByteArray("|PIC00001.JPG|\r\n") << QByteArray("PIC00001.JPG")
                               << QList<QByteArray>{"", "PIC00001.JPG"} << 1;
    // The name may stand anywhere in a line, so "XPIC00001.JPG..." matches and is returned whole.
    QTest::newRow("name inside another name")
        << QByteArray("XPIC00001.JPGpicture|a|\r\n") << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"XPIC00001.JPGpicture", "a"} << 1;
    // A name inside the entries still makes the line match, even though the line belongs to
    // PIC00002.
    QTest::newRow("name inside the details")
        << QByteArray("PIC00002.JPGpicture|r=PIC00001.JPG|\r\n") << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"PIC00002.JPGpicture", "r=PIC00001.JPG"} << 1;
    // The comparison is by exact bytes: a lower-case line does not match an upper-case name.
    QTest::newRow("case-sensitive") << QByteArray("pic00001.jpgpicture|a|\r\n")
                                    << QByteArray("PIC00001.JPG") << QList<QByteArray>() << 0;
    QTest::newRow("last line without end, lone LF before")
        << QByteArray("PIC00002.JPGx|\nPIC00001.JPGy|") << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"PIC00001.JPGy"} << 1;
    // A line counts once, however often the name appears in it.
    QTest::newRow("name twice in one line counts once")
        << QByteArray("PIC00001.JPGPIC00001.JPG|\r\n") << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"PIC00001.JPGPIC00001.JPG"} << 1;
    // An empty name would appear in every line, yet it matches none.
    QTest::newRow("empty name matches nothing")
        << QByteArray("PIC00001.JPGa|\r\n") << QByteArray() << QList<QByteArray>() << 0;
    QTest::newRow("empty memo file")
        << QByteArray() << QByteArray("PIC00001.JPG") << QList<QByteArray>() << 0;
    // With lone CR ends, both PIC00001 lines match in file order and PIC00002 does not, giving two
    // lines and two entries.
    QTest::newRow("lone CR ends") << QByteArray("PIC00001.JPGa|\rPIC00002.JPGb|\rPIC00001.JPGc|")
                                  << QByteArray("PIC00001.JPG")
                                  << QList<QByteArray>{"PIC00001.JPGa", "PIC00001.JPGc"} << 2;
    // The reader goes in blocks of 1 MiB: a CR LF across two blocks is one end.
    QTest::newRow("CR LF across a read block's end")
        << QByteArray((1 << 20) - 1, 'x') + "\r\nPIC00001.JPGa|\r\n"
        << QByteArray("PIC00001.JPG") << QList<QByteArray>{"PIC00001.JPGa"} << 1;
    // The lone CR is the last byte of the first block. It still ends the line, even though no byte
    // after it is known until the next block.
    QTest::newRow("lone CR at a read block's end")
        << QByteArray((1 << 20) - 1, 'x') + "\rPIC00001.JPGa|" << QByteArray("PIC00001.JPG")
        << QList<QByteArray>{"PIC00001.JPGa"} << 1;
    // A line that begins with the name looked for is the picture's own and
    // comes first; an Exif line belongs to its own name only.
    QTest::newRow("own line before a longer name's")
        << QByteArray("COPY_IMG_0001.JPGpicture|c|\r\nIMG_0001.JPGpicture|o|\r\n")
        << QByteArray("IMG_0001.JPG")
        << QList<QByteArray>{"IMG_0001.JPGpicture", "o", "COPY_IMG_0001.JPGpicture", "c"} << 2;
    // The longer name's Exif line contains IMG_0001.JPG but is left out, so only one line matches.
    // That line splits into its eight entries.
    QTest::newRow("Exif line of a longer name left out")
        << QByteArray("COPY_IMG_0001.JPG|Exif|F=71/10|T=1/14085|FL=|LENS=|ISO=|FLASH=|\r\n"
                      "IMG_0001.JPG|Exif|F=28/10|T=1/60|FL=|LENS=|ISO=|FLASH=|\r\n")
        << QByteArray("IMG_0001.JPG")
        << QList<QByteArray>{"IMG_0001.JPG", "Exif",  "F=28/10", "T=1/60",
                             "FL=",          "LENS=", "ISO=",    "FLASH="}
        << 1;
    // 11.JPG contains 1.JPG, but its Exif line is left out; only the picture's own block line
    // matches.
    QTest::newRow("Exif line of 11.JPG left out for 1.JPG")
        << QByteArray("11.JPG|Exif|F=4/1|T=1/60|FL=|LENS=|ISO=|FLASH=|\r\n1.JPGpicture|a|\r\n")
        << QByteArray("1.JPG") << QList<QByteArray>{"1.JPGpicture", "a"} << 1;
    // The picture's own Exif line comes first in the result even though it is second in the file.
    // 11.JPGpicture, a block line holding the name, still matches after it, so two lines count.
    QTest::newRow("own Exif line before a block line holding the name")
        << QByteArray("11.JPGpicture|b|\r\n1.JPG|Exif|F=4/1|T=|FL=|LENS=|ISO=|FLASH=|\r\n")
        << QByteArray("1.JPG")
        << QList<QByteArray>{"1.JPG", "Exif",   "F=4/1",         "T=", "FL=", "LENS=",
                             "ISO=",  "FLASH=", "11.JPGpicture", "b"}
        << 2;
}

void TestMemoFile::recallSplitsMatchingLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, name);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(int, matched);
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, content));
    // The result gives the split entries and the number of matched lines, and both are checked
    // against the row.
    const RecallResult result = details::recallDetails(memo, name);
    QCOMPARE(result.entries, entries);
    QCOMPARE(result.matchedLines, matched);
}

void TestMemoFile::recallTwoMatchingLines()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    // The three lines are appended in this order. Recall must keep file order and skip the
    // PIC00009 line between the two PIC00001 lines.
    QVERIFY(
        details::appendMemoLine(memo, details::memoLine("PIC00001.JPG", {"picture", "r1=a"})).ok);
    QVERIFY(details::appendMemoLine(memo, details::memoLine("PIC00009.JPG", {"picture"})).ok);
    QVERIFY(
        details::appendMemoLine(memo, details::memoLine("PIC00001.JPG", {"picture", "r1=b"})).ok);
    const RecallResult result = details::recallDetails(memo, "PIC00001.JPG");
    QCOMPARE(result.matchedLines, 2);
    QCOMPARE(result.entries,
             (QList<QByteArray>{"PIC00001.JPGpicture", "r1=a", "PIC00001.JPGpicture", "r1=b"}));
}

void TestMemoFile::recallLowerCaseListedName()
{
    // recallKey turns the listed name into capitals, letters beyond ASCII included (ä becomes Ä),
    // and gives the UTF-8 bytes.
    QCOMPARE(details::recallKey("pic00001.jpg"), "PIC00001.JPG");
    QCOMPARE(details::recallKey(QString::fromUtf8("bild-ä.jpg")),
             QString::fromUtf8("BILD-Ä.JPG").toUtf8());

    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, "PIC00001.JPGpicture|upper|\r\npic00001.jpgpicture|lower|\r\n"));
    // Only the upper-case line holds the key, so the lower-case line of the same picture is not
    // recalled.
    const RecallResult result = details::recallDetails(memo, details::recallKey("pic00001.jpg"));
    QCOMPARE(result.entries, (QList<QByteArray>{"PIC00001.JPGpicture", "upper"}));
}

void TestMemoFile::recallWithoutMemoFile()
{
    QTemporaryDir dir;
    // No memo file: no entries and no matched lines.
    const RecallResult result = details::recallDetails(dir.filePath("Tarvo.det"), "PIC00001.JPG");
    QVERIFY(result.entries.isEmpty());
    QCOMPARE(result.matchedLines, 0);
}

void TestMemoFile::recallBarInsideEntry()
{
    // Nothing escapes a '|' in an entry: on recall every later row moves down.
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(details::appendMemoLine(
                memo, details::memoLine("PIC00001.JPG", {"picture", "r1=a|b", "r2=c"}))
                .ok);
    // The entry "r1=a|b" was written unchanged, so recall splits it into "r1=a" and "b", and
    // "r2=c" lands one place later.
    QCOMPARE(details::recallDetails(memo, "PIC00001.JPG").entries,
             (QList<QByteArray>{"PIC00001.JPGpicture", "r1=a", "b", "r2=c"}));
}

void TestMemoFile::recallOfThePicturesOwnLines()
{
    // recallPicture() looks for the name in capitals and takes the Exif
    // lines of the name as listed; it counts the picture's own lines apart.
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, "XIMG_1.JPGpicture|x|\r\n"
                            "img_1.jpg|Exif|F=4/1|T=|FL=|LENS=|ISO=|FLASH=|\r\n"
                            "COPY_img_1.jpg|Exif|F=2/1|T=|FL=|LENS=|ISO=|FLASH=|\r\n"));
    // For "img_1.jpg", two lines match: the own Exif line "img_1.jpg|Exif|..." and the block line
    // XIMG_1.JPGpicture, which holds IMG_1.JPG in capitals. The own line comes first and fills
    // entries 0 to 7 with its eight pieces, so the other line starts at entry 8. The
    // COPY_img_1.jpg Exif line is left out.
    RecallResult result = details::recallPicture(memo, "img_1.jpg");
    QCOMPARE(result.matchedLines, 2);
    QCOMPARE(result.ownLines, 1);
    QCOMPARE(result.entries.value(0), "img_1.jpg");
    QCOMPARE(result.entries.value(8), "XIMG_1.JPGpicture");
    // Only another picture's line holds the name: nothing of its own.
    result = details::recallPicture(memo, "IMG_1.JPG");
    QCOMPARE(result.matchedLines, 1);
    QCOMPARE(result.ownLines, 0);
}

void TestMemoFile::saveWritesLinesAndRemovesBackup()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det"), backup = dir.filePath("Tarvo.dek");
    // Five old lines are written, loaded and reduced to four. The save must write exactly
    // memoBytes of those four and leave neither a backup nor a temporary name.
    QVERIFY(writeFile(memo, testing::memoBytes(memoLines("old", 5))));
    QList<QByteArray> lines = details::loadMemoList(memo);
    lines.removeAt(2);
    QString error;
    QVERIFY2(testing::succeeded(details::saveMemoList(memo, backup, lines), error),
             qPrintable(error));
    QCOMPARE(readFile(memo), testing::memoBytes(lines));
    QCOMPARE(details::loadMemoList(memo), lines);
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void TestMemoFile::saveEmptyList()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, "a|\r\n"));
    QString error;
    // An empty list saves as an empty file, not a removed one: readFile gives empty bytes rather
    // than "<missing>".
    QVERIFY(testing::succeeded(details::saveMemoList(memo, dir.filePath("Tarvo.dek"), {}), error));
    QCOMPARE(readFile(memo), QByteArray());
    QVERIFY(details::loadMemoList(memo).isEmpty());
}

void TestMemoFile::saveWithoutMemoFile()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QString error;
    // With no memo file, the save creates one with CR LF after each line and leaves nothing else.
    QVERIFY(testing::succeeded(details::saveMemoList(memo, dir.filePath("Tarvo.dek"), {"a|", "b|"}),
                               error));
    QCOMPARE(readFile(memo), "a|\r\nb|\r\n");
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void TestMemoFile::saveKeepsPermissions()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, "a|\r\n"));
    // Owner read and write plus group read make mode 0640. The file the save leaves at the memo
    // name must carry that mode.
    QVERIFY(QFile::setPermissions(memo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QString error;
    QVERIFY2(
        testing::succeeded(details::saveMemoList(memo, dir.filePath("Tarvo.dek"), {"b|"}), error),
        qPrintable(error));
    QCOMPARE(readFile(memo), "b|\r\n");
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(memo).constData(), &st), 0);
    // Masking with 0777 compares only the permission bits and leaves out the file type bits of
    // st_mode.
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void TestMemoFile::plantedNamesAreNeverFollowed_data()
{
    QTest::addColumn<QString>("memo");   // "link", "dangling", "fifo", "file"
    QTest::addColumn<QString>("backup"); // "", "link", "fifo"
    QTest::newRow("memo a link to a file elsewhere") << "link"
                                                     << "";
    QTest::newRow("memo a dangling link") << "dangling"
                                          << "";
    QTest::newRow("memo a FIFO") << "fifo"
                                 << "";
    QTest::newRow("backup a link elsewhere") << "file"
                                             << "link";
    QTest::newRow("backup a FIFO") << "file"
                                   << "fifo";
}

void TestMemoFile::plantedNamesAreNeverFollowed()
{
    QFETCH(QString, memo);
    QFETCH(QString, backup);
    QTemporaryDir dir, elsewhere;
    const QString memoPath = dir.filePath("Tarvo.det"), backupPath = dir.filePath("Tarvo.dek");
    const QString real = elsewhere.filePath("real.txt");
    QVERIFY(writeFile(real, "a|\r\n"));
    // Makes the named kind of entry at path: a link to the real file elsewhere, a link to a name
    // that does not exist there, a FIFO, or a plain file. Any other value plants nothing and
    // counts as success.
    auto plant = [&](const QString &path, const QString &what) {
        if (what == "link")
            return QFile::link(real, path);
        if (what == "dangling")
            return QFile::link(elsewhere.filePath("new.txt"), path);
        if (what == "fifo")
            return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
        if (what == "file")
            return writeFile(path, "m|\r\n");
        return true;
    };
    QVERIFY(plant(memoPath, memo));
    QVERIFY(plant(backupPath, backup));
    // The list of files elsewhere is taken before any call, so the test can later show that
    // nothing was made or removed there.
    const QStringList elsewhereBefore = QDir(elsewhere.path()).entryList(QDir::Files);

    QString error;
    // Only a plain memo file may be used. For links and FIFOs every call below must refuse or give
    // nothing.
    const bool memoUsable = memo == "file";
    // The append succeeds with an empty error exactly when the memo name is a plain file. For both
    // kinds of link, the reason names a symbolic link.
    QCOMPARE(testing::succeeded(details::appendMemoLine(memoPath, "x|"), error), memoUsable);
    QCOMPARE(error.isEmpty(), memoUsable);
    if (memo == "link" || memo == "dangling")
        QVERIFY2(error.contains("symbolic link"), qPrintable(error));
    error.clear();
    // A read through a planted name gives no lines and a reason. A plain memo file may give its
    // lines.
    QVERIFY(memoLinesOf(memoPath, error).isEmpty() || memoUsable);
    QCOMPARE(error.isEmpty(), memoUsable);
    // Through a link, real.txt's line "a|" would match "a". No match shows recall did not read
    // through the planted name.
    QCOMPARE(details::recallDetails(memoPath, "a").matchedLines, 0);
    error.clear();
    QCOMPARE(testing::succeeded(details::saveMemoList(memoPath, backupPath, {"b|"}), error),
             memoUsable);
    // Recovery runs last, so the checks below also cover what it does with planted names.
    details::recoverMemoFile(memoPath, backupPath);

    // Nothing outside changed; the planted names are what they were.
    QCOMPARE(readFile(real), "a|\r\n");
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), elsewhereBefore);
    if (memoUsable) {
        QCOMPARE(readFile(memoPath), "b|\r\n");
        // The planted backup was moved aside, not written.
        QCOMPARE(QFileInfo(backupPath + ".1").isSymLink(), backup == "link");
    } else {
        // An unusable memo name stays as planted: a link is still a link, and a FIFO is still not
        // a link.
        QCOMPARE(QFileInfo(memoPath).isSymLink(), memo != "fifo");
    }
}

void TestMemoFile::appendWaitsOutARewrite()
{
    // Another program's rewrite holds the lock and, until it ends, the old
    // file has the backup name as well. An append that comes meanwhile
    // waits for the lock and adds its line to the rewritten file; it does
    // not take the second name for a hard link of the user's.
    QTemporaryDir dir;
    const QString memoPath = dir.filePath("Tarvo.det"), backupPath = dir.filePath("Tarvo.dek");
    QVERIFY(writeFile(memoPath, "a|\r\n"));
    // Takes the lock as another program's rewrite would: flock on the lock file beside the memo
    // file, opened close-on-exec.
    const int lock = ::open(QFile::encodeName(memoPath + ".lock").constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX), 0);
    // The old file also gets the backup name, as it has while a rewrite runs, so the memo file now
    // has a link count of two.
    QCOMPARE(
        ::link(QFile::encodeName(memoPath).constData(), QFile::encodeName(backupPath).constData()),
        0);

    QString error;
    bool appended = false;
    // The append runs in a thread because it has to block on the lock that this thread holds.
    std::thread other(
        [&] { appended = testing::succeeded(details::appendMemoLine(memoPath, "x|"), error); });
    // Gives the thread time to start and block on the lock before the rewrite below finishes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The rewrite ends: the new content under the memo name, no backup.
    QVERIFY(writeFile(memoPath + ".new", "b|\r\n"));
    // rename puts the new content under the memo name in one step. The waiting append must then
    // write to this file, not to the one it may have seen before.
    QCOMPARE(::rename(QFile::encodeName(memoPath + ".new").constData(),
                      QFile::encodeName(memoPath).constData()),
             0);
    // With the backup name removed, the memo file has a single link again, just before the lock is
    // released.
    QCOMPARE(::unlink(QFile::encodeName(backupPath).constData()), 0);
    ::flock(lock, LOCK_UN);
    ::close(lock);
    other.join();
    QVERIFY2(appended, qPrintable(error));
    // x| comes after b|, so the line went onto the rewritten content rather than onto the replaced
    // file.
    QCOMPARE(readFile(memoPath), "b|\r\nx|\r\n");
}

void TestMemoFile::hardLinkIsNotAppendedTo()
{
    // A memo file that is another name of a file elsewhere: memorizing is
    // refused as for a symbolic link; a rewrite gives the folder a file of
    // its own and leaves the other one as it was.
    QTemporaryDir dir, elsewhere;
    const QString memoPath = dir.filePath("Tarvo.det"), backupPath = dir.filePath("Tarvo.dek");
    const QString real = elsewhere.filePath("real.txt");
    QVERIFY(writeFile(real, "a|\r\n"));
    // The memo name and real.txt are now two names of one file.
    QCOMPARE(::link(QFile::encodeName(real).constData(), QFile::encodeName(memoPath).constData()),
             0);

    QString error;
    QVERIFY(!testing::succeeded(details::appendMemoLine(memoPath, "x|"), error));
    QVERIFY2(error.contains("hard link"), qPrintable(error));
    QCOMPARE(readFile(real), "a|\r\n");

    error.clear();
    // The rewrite succeeds. Afterwards the memo name holds b| while real.txt still holds a|, so
    // the folder now has a file of its own.
    QVERIFY2(testing::succeeded(details::saveMemoList(memoPath, backupPath, {"b|"}), error),
             qPrintable(error));
    QCOMPARE(readFile(memoPath), "b|\r\n");
    QCOMPARE(readFile(real), "a|\r\n");
    // Now a file of the folder alone: memorizing works again.
    QVERIFY2(testing::succeeded(details::appendMemoLine(memoPath, "x|"), error), qPrintable(error));
    QCOMPARE(readFile(memoPath), "b|\r\nx|\r\n");
}

void TestMemoFile::recallSaysWhyItCannotRead_data()
{
    QTest::addColumn<QString>("memo"); // what stands at the memo name
    QTest::addColumn<QString>("reason");
    // The missing row gives an empty reason, so no error is expected.
    QTest::newRow("missing") << ""
                             << "";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
    QTest::newRow("a FIFO") << "fifo"
                            << "it is not a regular file";
    QTest::newRow("a link") << "link"
                            << "symbolic link";
    QTest::newRow("a dangling link") << "dangling"
                                     << "symbolic link";
}

void TestMemoFile::recallSaysWhyItCannotRead()
{
    QFETCH(QString, memo);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString memoPath = dir.filePath("Tarvo.det");
    const QString real = dir.filePath("real.txt");
    QVERIFY(writeFile(real, "PIC00001.JPGa|\r\n"));
    if (memo == "folder")
        QVERIFY(QDir(dir.path()).mkdir("Tarvo.det"));
    else if (memo == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(memoPath).constData(), 0644), 0);
    else if (memo == "link")
        QVERIFY(QFile::link(real, memoPath));
    else if (memo == "dangling")
        QVERIFY(QFile::link(dir.filePath("gone.txt"), memoPath));

    const RecallResult result = details::recallDetails(memoPath, "PIC00001.JPG");
    const QString &error = result.error;
    QCOMPARE(result.matchedLines, 0);
    // An error is given exactly when the row names a reason, and its text has to contain that
    // reason.
    QCOMPARE(error.isEmpty(), reason.isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The same words as loading the list gives.
    QString loadError;
    memoLinesOf(memoPath, loadError);
    // Recalling and loading word the same failure identically.
    QCOMPARE(error, loadError);
}

void TestMemoFile::memoListEditsKeepOtherRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("replacement"); // empty: remove the line
    QTest::addColumn<QByteArray>("after");
    // One line of each kind of end and an unended last line. An index of -1 means no edit.
    const QByteArray mixed = "a|\r\nb|\nc|\rd|";
    // Unedited, the save writes back exactly the bytes it read, every end included.
    QTest::newRow("unedited") << mixed << -1 << QByteArray() << mixed;
    QTest::newRow("replace a CR LF line")
        << mixed << 0 << QByteArray("A|") << QByteArray("A|\r\nb|\nc|\rd|");
    QTest::newRow("replace an LF line")
        << mixed << 1 << QByteArray("B|") << QByteArray("a|\r\nB|\nc|\rd|");
    // The replacement of an unended last line stays unended.
    QTest::newRow("replace the last line without end")
        << mixed << 3 << QByteArray("D|") << QByteArray("a|\r\nb|\nc|\rD|");
    // Removing a line removes its end with it: "c|\r" goes as a whole, and d| follows b|'s LF.
    QTest::newRow("remove a lone CR line")
        << mixed << 2 << QByteArray() << QByteArray("a|\r\nb|\nd|");
    // Removing the last line leaves c|'s lone CR as the end of the file.
    QTest::newRow("remove the last line")
        << mixed << 3 << QByteArray() << QByteArray("a|\r\nb|\nc|\r");
    // The replaced line keeps the LF end of the line it replaces, and the CR and LF inside the
    // replacement become two spaces.
    QTest::newRow("a line break in a replacement becomes a space")
        << mixed << 1 << QByteArray("B\r\n|") << QByteArray("a|\r\nB  |\nc|\rd|");
}

void TestMemoFile::memoListEditsKeepOtherRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(int, index);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, content));
    details::MemoList list = details::readMemoFile(memo).list;
    // Before any edit, bytes() gives back exactly the content that was read.
    QCOMPARE(list.bytes(), content);
    if (index >= 0 && replacement.isEmpty())
        list.removeAt(index);
    else if (index >= 0)
        list.replace(index, replacement);
    QString error;
    QVERIFY2(
        testing::succeeded(details::saveMemoFile(memo, dir.filePath("Tarvo.dek"), list), error),
        qPrintable(error));
    QCOMPARE(readFile(memo), after);
}

void TestMemoFile::saveWithOldBackup_data()
{
    QTest::addColumn<QByteArray>("oldBackup");
    // When true, Tarvo.dek.1 already exists, so the old backup must move to the next free number.
    QTest::addColumn<bool>("backupHasNumberOne");
    QTest::addColumn<QStringList>("keptAs");
    // A copy of the memo file's content holds nothing of its own.
    QTest::newRow("same content as the memo file")
        << QByteArray("a|\r\n") << false << QStringList();
    QTest::newRow("other content is kept")
        << QByteArray("z|\r\n") << false << QStringList{"Tarvo.dek.1"};
    QTest::newRow("kept under the next free number")
        << QByteArray("z|\r\n") << true << QStringList{"Tarvo.dek.1", "Tarvo.dek.2"};
}

void TestMemoFile::saveWithOldBackup()
{
    QFETCH(QByteArray, oldBackup);
    QFETCH(bool, backupHasNumberOne);
    QFETCH(QStringList, keptAs);
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det"), backup = dir.filePath("Tarvo.dek");
    QVERIFY(writeFile(memo, "a|\r\n"));
    QVERIFY(writeFile(backup, oldBackup));
    if (backupHasNumberOne)
        QVERIFY(writeFile(backup + ".1", "earlier|\r\n"));

    QString error;
    QVERIFY2(testing::succeeded(details::saveMemoList(memo, backup, {"b|"}), error),
             qPrintable(error));
    QCOMPARE(readFile(memo), "b|\r\n");
    QCOMPARE(leftovers(dir.path()), keptAs);
    // The last name kept is the moved old backup, and it holds that backup's bytes unchanged.
    if (!keptAs.isEmpty())
        QCOMPARE(readFile(dir.filePath(keptAs.last())), oldBackup);
    if (backupHasNumberOne)
        QCOMPARE(readFile(backup + ".1"), "earlier|\r\n");
}

void TestMemoFile::editsGoOntoTheContentAsSaved_data()
{
    QTest::addColumn<QByteArray>("read");        // the content when the list was read
    QTest::addColumn<int>("index");              // the line edited
    QTest::addColumn<QByteArray>("replacement"); // empty: removed; "+line": inserted there
    QTest::addColumn<QByteArray>("meanwhile");   // the content another writer left
    QTest::addColumn<QByteArray>("after");
    const QByteArray three = "a|\r\nb|\r\nc|\r\n";
    // The edit is made on the content on disk at save time, not on the list as it was read: d|,
    // appended since the read, stays.
    QTest::newRow("removed, a line appended meanwhile stays")
        << three << 1 << QByteArray() << three + "d|\r\n"
        << QByteArray("a|\r\nc|\r\nd|\r\n");
    QTest::newRow("replaced, a line appended meanwhile stays")
        << three << 1 << QByteArray("B|") << three + "d|\r\n"
        << QByteArray("a|\r\nB|\r\nc|\r\nd|\r\n");
    // c| was at index 2 when read. After a| is gone from the file it is the second line, and it is
    // still the one removed.
    QTest::newRow("a line before it removed meanwhile")
        << three << 2 << QByteArray() << QByteArray("b|\r\nc|\r\n") << QByteArray("b|\r\n");
    // The edited line is no longer in the file, so the save writes nothing and still succeeds; ok
    // is checked below.
    QTest::newRow("the line itself gone meanwhile: nothing written")
        << three << 1 << QByteArray("B|") << QByteArray("a|\nc|\n") << QByteArray("a|\nc|\n");
    // Of two like lines x|, the second is removed. The first x| and y| stay, and z|, appended
    // meanwhile, keeps its missing end.
    QTest::newRow("the second of two like lines")
        << QByteArray("x|\r\ny|\r\nx|\r\n") << 2 << QByteArray()
        << QByteArray("x|\r\ny|\r\nx|\r\nz|") << QByteArray("x|\r\ny|\r\nz|");
    // The first x| is gone meanwhile. The replacement still lands on the x| that followed y|,
    // which is now the second line.
    QTest::newRow("the second of two like lines, the first gone meanwhile")
        << QByteArray("x|\r\ny|\r\nx|\r\n") << 2 << QByteArray("X|") << QByteArray("y|\r\nx|\r\n")
        << QByteArray("y|\r\nX|\r\n");
    // The memo file was removed meanwhile. The save makes no new file, so readFile gives
    // "<missing>".
    QTest::newRow("the memo file gone meanwhile: none made")
        << three << 0 << QByteArray() << QByteArray("<none>") << QByteArray("<missing>");
    // An erase taken back: its line returns to its index.
    QTest::newRow("inserted at its index, a line appended meanwhile stays")
        << QByteArray("a|\r\nc|\r\n") << 1 << QByteArray("+b|") << QByteArray("a|\r\nc|\r\nd|\r\n")
        << QByteArray("a|\r\nb|\r\nc|\r\nd|\r\n");
    // Index 3 is past the end of the file, which now has one line, so the inserted line goes at
    // the end.
    QTest::newRow("inserted at the end of a file that lost lines meanwhile")
        << three << 3 << QByteArray("+d|") << QByteArray("a|\r\n") << QByteArray("a|\r\nd|\r\n");
    // The unended last line b| first gets a CR LF, then the inserted line follows with its own CR
    // LF.
    QTest::newRow("inserted after a last line without end")
        << QByteArray("a|\r\nb|") << 2 << QByteArray("+c|") << QByteArray("a|\r\nb|")
        << QByteArray("a|\r\nb|\r\nc|\r\n");
    // The inserted line gets CR LF, while a| keeps its LF and b| its lone CR.
    QTest::newRow("inserted, the other lines keep their ends")
        << QByteArray("a|\nb|\r") << 1 << QByteArray("+x|") << QByteArray("a|\nb|\r")
        << QByteArray("a|\nx|\r\nb|\r");
}

void TestMemoFile::editsGoOntoTheContentAsSaved()
{
    QFETCH(QByteArray, read);
    QFETCH(int, index);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, meanwhile);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    QVERIFY(writeFile(memo, read));
    details::MemoList list = details::readMemoFile(memo).list;
    // An empty replacement removes, a leading '+' inserts what follows it, and anything else
    // replaces.
    if (replacement.isEmpty())
        list.removeAt(index);
    else if (replacement.startsWith('+'))
        list.insert(index, replacement.mid(1));
    else
        list.replace(index, replacement);
    if (meanwhile == "<none>")
        QVERIFY(QFile::remove(memo));
    else
        QVERIFY(writeFile(memo, meanwhile));

    const details::MemoSave saved = details::saveMemoFile(memo, dir.filePath("Tarvo.dek"), list);
    // written is the content the save put down, and it must equal the file's bytes whenever a file
    // is left.
    const details::MemoList &written = saved.written;
    const QString &error = saved.error;
    QVERIFY2(saved.ok, qPrintable(error));
    QCOMPARE(readFile(memo), after);
    if (after != "<missing>")
        QCOMPARE(written.bytes(), after);
    // After each of these saves, neither a backup nor a temporary name remains.
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void TestMemoFile::secondWriterLosesNoLine_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("the program in a second process") << "program";
    // The way a script takes the lock, with flock(1).
    QTest::newRow("a script with flock") << "script";
}

void TestMemoFile::secondWriterLosesNoLine()
{
    // While a second writer appends line after line, this process removes
    // and changes lines of its own, each a rewrite of the whole file from a
    // list read before: every appended line must survive.
    QFETCH(QString, writer);
    if (writer == "script" && QStandardPaths::findExecutable("flock").isEmpty())
        QSKIP("no flock(1) here");
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det"), backup = dir.filePath("Tarvo.dek");
    // Enough lines that a rewrite takes a while.
    const QList<QByteArray> own = memoLines("own", 1000);
    QVERIFY(writeFile(memo, testing::memoBytes(own)));
    constexpr int Appended = 300;

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (writer == "program") {
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "append-loop", dir.path(), QString::number(Appended)});
        // The parent waits for the child's "ready", so the rewrites begin only once appends are
        // about to come.
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readLine().trimmed(), "ready");
    } else {
        child.setWorkingDirectory(dir.path());
        // The script opens Tarvo.det.lock for appending on descriptor 9 and takes flock on it
        // around each printf. That is the lock file memoLockPath names, so the script and the
        // saves exclude each other.
        child.start("sh",
                    {"-c", QStringLiteral("i=0; while [ $i -lt %1 ]; do "
                                          "{ flock 9; printf 'APPEND%05d.JPGpicture|r1=x|\\r\\n' "
                                          "$i >> Tarvo.det; } 9>>Tarvo.det.lock; "
                                          "i=$((i+1)); done")
                               .arg(Appended)});
        QVERIFY(child.waitForStarted(30000));
    }

    int rewrites = 0, removed = 0;
    QSet<QByteArray> renamed;
    // waitForFinished(0) notices the child's end; state() alone would not
    // without an event loop.
    while (!child.waitForFinished(0)) {
        // Each pass reads the file afresh, so the list holds every line appended up to now.
        details::MemoList list = details::readMemoFile(memo).list;
        // Our own lines only: the first one left, changed or removed in turn.
        const qsizetype at = list.lines().indexOf(own.value(removed + int(renamed.size())));
        // Once no untouched own line remains, the loop ends even if the child is still appending.
        if (at < 0)
            break;
        // Even passes remove the line, and odd passes replace it with itself prefixed by CHANGED.
        if (rewrites % 2 == 0) {
            list.removeAt(at);
            ++removed;
        } else {
            const QByteArray changed = "CHANGED" + list.at(at);
            list.replace(at, changed);
            renamed.insert(changed);
        }
        QString error;
        QVERIFY2(testing::succeeded(details::saveMemoFile(memo, backup, list), error),
                 qPrintable(error));
        ++rewrites;
        // Back to back, the rewrites would take the lock again before the
        // other writer's next try: a pause, as between two of the user's
        // renames, lets it in.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After an early end of the loop the child may still be running, so it gets up to two minutes
    // to finish.
    if (child.state() != QProcess::NotRunning)
        QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 0);
    // Empty stdout: the script prints into the memo file, and the program child writes to stdout
    // only when an append fails, its "ready" already read.
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray()); // no append failed

    const QList<QByteArray> lines = details::loadMemoList(memo);
    int lost = 0, twice = 0;
    for (int i = 0; i < Appended; ++i) {
        // Each appended line must be there exactly once: none lost to a rewrite made from a list
        // read earlier, none doubled.
        const qsizetype n = lines.count(appendedLine(i));
        lost += n == 0;
        twice += n > 1;
    }
    qInfo("%d rewrites while %d lines were appended: %d lost, %d doubled", rewrites, Appended, lost,
          twice);
    QVERIFY(rewrites > 2); // the rewrites ran while the lines came
    QCOMPARE(lost, 0);
    QCOMPARE(twice, 0);
    // Our own edits all stand too.
    QCOMPARE(lines.size(), own.size() - removed + Appended);
    for (const QByteArray &line : renamed)
        QCOMPARE(lines.count(line), 1);
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void TestMemoFile::lockThatCannotBeHadRefuses_data()
{
    QTest::addColumn<QString>("lock"); // what stands at the lock file's name
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another program") << "held"
                                             << "another program is writing it";
    QTest::newRow("a link") << "link"
                            << "symbolic link";
    QTest::newRow("a FIFO") << "fifo"
                            << "not a regular file";
    QTest::newRow("a folder") << "folder"
                              << "folder";
}

void TestMemoFile::lockThatCannotBeHadRefuses()
{
    QFETCH(QString, lock);
    QFETCH(QString, reason);
    QTemporaryDir dir, elsewhere;
    const QString memo = dir.filePath("Tarvo.det"), backup = dir.filePath("Tarvo.dek");
    // The lock file is the memo path with ".lock" appended, in the same folder.
    const QString lockPath = details::memoLockPath(memo);
    QCOMPARE(lockPath, dir.filePath("Tarvo.det.lock"));
    const QByteArray content = "PIC00001.JPGpicture|a|\r\nPIC00002.JPGpicture|b|\r\n";
    QVERIFY(writeFile(memo, content));
    const QString real = elsewhere.filePath("real");
    QVERIFY(writeFile(real, "x"));
    std::unique_ptr<testing::MemoLockHolder> holder;
    if (lock == "held") {
        // The holder takes the memo file's lock for as long as it lives.
        holder = std::make_unique<testing::MemoLockHolder>(memo);
        QVERIFY(holder->held());
    } else if (lock == "link") {
        QVERIFY(QFile::link(real, lockPath));
    } else if (lock == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0644), 0);
    } else {
        QVERIFY(QDir(dir.path()).mkdir("Tarvo.det.lock"));
    }
    testing::ShortMemoLockPatience patience;

    details::MemoList list = details::readMemoFile(memo).list;
    list.removeAt(0);
    QString error;
    // Both the save and the append refuse. The save's reason names the lock file, so the user can
    // see which name is in the way.
    QVERIFY(!testing::succeeded(details::saveMemoFile(memo, backup, list), error));
    QVERIFY2(error.contains(reason) && error.contains("Tarvo.det.lock"), qPrintable(error));
    error.clear();
    QVERIFY(!testing::succeeded(details::appendMemoLine(memo, "PIC00003.JPGpicture|c|"), error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // Neither call touched the memo file or the real file a link points to, and no backup or
    // temporary name was left.
    QCOMPARE(readFile(memo), content);
    QCOMPARE(readFile(real), "x");
    QCOMPARE(leftovers(dir.path()), QStringList());

    // Once the other program lets go, the same list saves.
    if (holder) {
        // Releasing the holder frees the lock, and the list read earlier now saves with the
        // PIC00001 line removed.
        holder.reset();
        QVERIFY2(testing::succeeded(details::saveMemoFile(memo, backup, list), error),
                 qPrintable(error));
        QCOMPARE(readFile(memo), "PIC00002.JPGpicture|b|\r\n");
    }
}

void TestMemoFile::recover_data()
{
    QTest::addColumn<QByteArray>("memo");   // "<none>" for no file
    QTest::addColumn<QByteArray>("backup"); // "<none>" for no file
    QTest::addColumn<bool>("tempLeftOver");
    QTest::addColumn<QByteArray>("memoAfter");
    QTest::addColumn<QStringList>("leftAfter");
    const QByteArray none = "<none>";

    // Only a backup: recovery puts it back under the memo name.
    QTest::newRow("backup without memo file is put back")
        << none << QByteArray("a|\r\n") << false << QByteArray("a|\r\n") << QStringList();
    // A backup with the same bytes as the memo file is removed.
    QTest::newRow("backup same as memo file is dropped")
        << QByteArray("a|\r\n") << QByteArray("a|\r\n") << false << QByteArray("a|\r\n")
        << QStringList();
    // A backup that differs from the memo file is left in place, and the memo file keeps its own
    // bytes.
    QTest::newRow("different backup stays") << QByteArray("b|\r\n") << QByteArray("a|\r\n") << false
                                            << QByteArray("b|\r\n") << QStringList{"Tarvo.dek"};
    // A temporary name left by a cut save is removed, and the memo file stays as it was.
    QTest::newRow("temporary file of a cut save is removed")
        << QByteArray("a|\r\n") << none << true << QByteArray("a|\r\n") << QStringList();
    // With neither file there, recovery creates no memo file.
    QTest::newRow("nothing at all")
        << none << none << false << QByteArray("<missing>") << QStringList();
}

void TestMemoFile::recover()
{
    QFETCH(QByteArray, memo);
    QFETCH(QByteArray, backup);
    QFETCH(bool, tempLeftOver);
    QFETCH(QByteArray, memoAfter);
    QFETCH(QStringList, leftAfter);
    QTemporaryDir dir;
    const QString memoPath = dir.filePath("Tarvo.det"), backupPath = dir.filePath("Tarvo.dek");
    if (memo != "<none>")
        QVERIFY(writeFile(memoPath, memo));
    if (backup != "<none>")
        QVERIFY(writeFile(backupPath, backup));
    if (tempLeftOver)
        QVERIFY(writeFile(dir.filePath("Tarvo.det.new-Ab12Cd"), "half"));
    // A second name with the same prefix is planted in every row, and every row expects it to
    // survive recovery.
    QVERIFY(writeFile(dir.filePath("Tarvo.det.new-notours"), "someone else's"));

    details::recoverMemoFile(memoPath, backupPath);
    QCOMPARE(readFile(memoPath), memoAfter);
    QCOMPARE(leftovers(dir.path()), leftAfter + QStringList{"Tarvo.det.new-notours"});
}

void TestMemoFile::recoverInAFolderNamedInBytes()
{
    // The memo file is named without a folder, in a current folder whose
    // own name is not UTF-8: the recovery still finds what a cut save left.
    QTemporaryDir dir;
    testing::RemovedBelow cleanUp{dir.path()};
    // The folder name is built as raw bytes and made with mkdir, bypassing QString's file name
    // encoding.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/Bilder\xe4";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(testing::writeRaw(folder + "/Tarvo.dek", "a|\r\n"));
    QVERIFY(testing::writeRaw(folder + "/Tarvo.det.new-Ab12Cd", "half"));
    const QString oldCwd = QDir::currentPath();
    // Changing into the folder by its bytes lets recovery be called with bare names, relative to
    // the current folder.
    QCOMPARE(::chdir(folder.constData()), 0);
    details::recoverMemoFile(details::MemoFileName, details::MemoBackupName);
    const QMap<QByteArray, QByteArray> after = testing::rawContents(".");
    // The old current folder is restored before comparing, because a failing QCOMPARE returns at
    // once and would leave later tests inside this folder.
    QVERIFY(QDir::setCurrent(oldCwd));
    // The backup became the memo file, the temporary file is gone, and an empty lock file now
    // stands beside it.
    QCOMPARE(after,
             (QMap<QByteArray, QByteArray>{{"Tarvo.det", "a|\r\n"}, {"Tarvo.det.lock", ""}}));
}

void TestMemoFile::saveSurvivesKills()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString memo = dir.filePath("Tarvo.det"), backup = dir.filePath("Tarvo.dek");
    const QByteArray oldContent = testing::memoBytes(memoLines("old", 1000));
    const QByteArray newContent = testing::memoBytes(memoLines("new", 1000));
    QVERIFY(writeFile(memo, oldContent));

    // Kill within the first few saves: measure how long one takes here.
    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY(testing::succeeded(details::saveMemoList(memo, backup, memoLines("old", 1000)), error));
    // One save timed here. The floor of 0.1 ms keeps the spread of kill points above zero.
    const qint64 saveNs = qMax<qint64>(timer.nsecsElapsed(), 100000);

    // The kill points spread over twice that time. On a busy machine one
    // timed save says little about the next ones, so when a stretch of runs
    // saw only one outcome the spread moves: later when every kill came
    // before the first save ended, earlier when none did.
    qint64 spreadNs = 2 * saveNs;
    // endedOld and endedNew count outcomes over all runs, and backupsLeft counts runs that left a
    // backup before recovery.
    int endedOld = 0, endedNew = 0, backupsLeft = 0;
    int stretchOld = 0, stretchNew = 0;
    constexpr int Runs = 200, MostRuns = 2000, Stretch = 20;
    int run = 0;
    // At least Runs runs, then more, up to MostRuns, until both outcomes have been seen.
    for (; run < MostRuns && (run < Runs || endedOld == 0 || endedNew == 0); ++run) {
        // Every Stretch runs the spread is adjusted and the stretch counters restart. For example,
        // with one save at 5 ms the spread starts at 10 ms, and twenty runs that all end old make
        // it 20 ms.
        if (run > 0 && run % Stretch == 0) {
            if (stretchNew == 0)
                spreadNs *= 2;
            else if (stretchOld == 0)
                spreadNs = qMax<qint64>(spreadNs / 2, 10000);
            stretchOld = stretchNew = 0;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--child", "save-loop", dir.path()});
        QVERIFY(child.waitForReadyRead(30000));
        // "ready" comes after both contents are built, so the delay reaches into the saves
        // themselves.
        QCOMPARE(child.readLine().trimmed(), "ready");
        // A kill point anywhere in the first two saves.
        const qint64 delayNs = qint64(QRandomGenerator::global()->bounded(double(spreadNs)));
        QElapsedTimer delay;
        delay.start();
        // A busy wait keeps the delay close to its chosen length, even for delays of microseconds.
        while (delay.nsecsElapsed() < delayNs) {
        }
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(30000));
        // Everything on stdout after "ready" was reported by a failed save.
        const QByteArray said = child.readAllStandardOutput().trimmed();
        QVERIFY2(said.isEmpty(), said.constData()); // no save failed

        // Counted before recovery, which may put the backup back or remove it.
        if (QFileInfo::exists(backup))
            ++backupsLeft;
        // Recovery runs as it would on the next start. After it, the memo file must hold one whole
        // content.
        details::recoverMemoFile(memo, backup);
        const QByteArray content = readFile(memo);
        QVERIFY2(content == oldContent || content == newContent,
                 qPrintable(QString("run %1: memo file of %2 bytes is neither old nor new")
                                .arg(run)
                                .arg(content.size())));
        (content == oldContent ? endedOld : endedNew)++;
        (content == oldContent ? stretchOld : stretchNew)++;
        // Whatever a cut save left holds one whole content, never a part.
        for (const QString &name : leftovers(dir.path())) {
            // No temporary file may survive recovery.
            QVERIFY2(!name.startsWith("Tarvo.det.new-"), qPrintable(name));
            const QByteArray kept = readFile(dir.filePath(name));
            QVERIFY2(kept == oldContent || kept == newContent, qPrintable(name));
        }
    }
    qInfo("%d runs, one save %.1f ms, kills spread over %.1f ms at the end: %d ended old, "
          "%d ended new, %d left a backup",
          run, saveNs / 1e6, spreadNs / 1e6, endedOld, endedNew, backupsLeft);
    // The kills landed within the saves, not only before or after them.
    QVERIFY(endedOld > 0);
    QVERIFY(endedNew > 0);
}

void TestMemoFile::saveOnFullDisk()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det"), backup = dir.filePath("Tarvo.dek");
    const QByteArray oldContent = testing::memoBytes(memoLines("old", 20));
    QVERIFY(writeFile(memo, oldContent));
    const qint64 limit = 64 * 1024; // the new content is larger

    // The child runs under the file size limit and reports the save, the append and the append to
    // a new file, in that order.
    const QList<QByteArray> said =
        runChildCase({"file-size-limit", dir.path(), QString::number(limit)});
    // If the child could not set the limit, the test is skipped with the child's reason.
    if (said.value(0).startsWith("skip:"))
        QSKIP(said.value(0).constData());
    QCOMPARE(said.size(), 3);
    // "save fail:" alone is ten characters, so a report longer than ten means the error carries a
    // reason.
    QVERIFY2(said[0].startsWith("save fail:") && said[0].size() > 10, said[0].constData());
    QVERIFY2(said[1].startsWith("append fail:"), said[1].constData());
    QVERIFY2(said[2].startsWith("append-new fail:"), said[2].constData());
    QCOMPARE(readFile(memo), oldContent); // a partly written line was taken back
    // Other.det exists but holds no bytes: the failed append left nothing of its line there.
    QCOMPARE(readFile(dir.filePath("Other.det")), QByteArray());
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void TestMemoFile::saveWithoutWriteAccess()
{
    QTemporaryDir dir;
    const QString memo = dir.filePath("Tarvo.det");
    const QByteArray oldContent = testing::memoBytes(memoLines("old", 20));
    QVERIFY(writeFile(memo, oldContent));
    // Read and execute for everyone and no write: the folder can be listed and entered, but no
    // name can be made, removed or renamed in it.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(memo, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup |
                                            QFile::ReadOther));
    QVERIFY(QFile::setPermissions(dir.path(), readOnly));

    const QList<QByteArray> said = runChildCase({"no-write-access", dir.path()});
    // Write access is given back as soon as the child ends, before any skip or failed check
    // returns, so the temporary folder can be removed.
    QFile::setPermissions(dir.path(), readOnly | QFile::WriteOwner | QFile::WriteUser);
    if (said.value(0).startsWith("skip:"))
        QSKIP(said.value(0).constData());
    QCOMPARE(said.size(), 3);
    QVERIFY2(said[0].startsWith("save fail:") && said[0].size() > 10, said[0].constData());
    QVERIFY2(said[1].startsWith("append fail:"), said[1].constData());
    QVERIFY2(said[2].startsWith("append-new fail:"), said[2].constData());
    // The refused save left the old content in place, and nothing else was left in the folder.
    QCOMPARE(readFile(memo), oldContent);
    QCOMPARE(leftovers(dir.path()), QStringList());
}

int main(int argc, char **argv)
{
    // A child run goes straight to runChild, before the application object and QTest's option
    // parsing.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestMemoFile test;
    // Lets QFINDTESTDATA look up files relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_memofile.moc"
