// SPDX-License-Identifier: GPL-3.0-or-later
// Downloading the card's pictures into the target folder: numbering, names
// that are taken, failures, and that nothing is ever replaced.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <list>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/download.h"
#include "files/picturenames.h"
#include "fs/fileio.h"
#include "fs/filenames.h"
#include "fs/listing.h"
#include "support/harness.h"
#include "support/immutablefolder.h"
#include "support/rawnames.h"
#include "support/unreadablefolder.h"

using namespace files;
using Failure = DownloadOutcome::Failure;

namespace {

// By the bytes of the names, so that a name that is not UTF-8 is its own.
QStringList entriesOf(const QString &folder)
{
    QStringList names = fs::listAllNames(folder).names;
    fs::sortNames(names);
    return names;
}

// Different bytes for every folder and name, so that a copy can be told from
// the file it must not replace.
QByteArray contentFor(const QString &tag, const QString &name, int size = 4000)
{
    QByteArray bytes = (tag + QLatin1Char(':') + name + QLatin1Char('\n')).toUtf8();
    quint32 x = qHash(bytes) | 1u;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x));
    }
    return bytes;
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : entriesOf(folder)) {
        // Links, pipes and the like by what they are: reading a pipe waits.
        const QByteArray path = fs::toNative(fs::joinPath(folder, name));
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            files.insert(name, "gone");
        } else if (S_ISLNK(st.st_mode)) {
            QByteArray target(4096, '\0');
            target.resize(std::max<ssize_t>(
                0, ::readlink(path.constData(), target.data(), size_t(target.size()))));
            files.insert(name, "link to " + target);
        } else if (!S_ISREG(st.st_mode)) {
            files.insert(name, "no file");
        } else {
            files.insert(name, testing::readRaw(path));
        }
    }
    return files;
}

struct Folders {
    QTemporaryDir tmp;
    QString card() const { return tmp.filePath("card"); }
    QString target() const { return tmp.filePath("target"); }

    bool make(const QStringList &targetNames, const QStringList &cardNames, int size = 4000)
    {
        if (!tmp.isValid() || !QDir(tmp.path()).mkdir("card") || !QDir(tmp.path()).mkdir("target"))
            return false;
        for (const QString &name : targetNames) {
            if (!testing::writeBytes(QDir(target()).filePath(name),
                                     contentFor("target", name, size)))
                return false;
        }
        for (const QString &name : cardNames) {
            if (!testing::writeBytes(QDir(card()).filePath(name), contentFor("card", name, size)))
                return false;
        }
        return true;
    }

    // What the window does: LastPictureNumber from the target folder, then
    // the card folder's JPEG files in list order.
    DownloadOutcome download() const
    {
        const LastNumber last = lastPictureNumberOf(target());
        return downloadPictures(card(), fs::listFiles(card(), CardPatterns).names, target(),
                                last.number);
    }
};

// When the pictures of a card made by makeCardFolder() were taken.
constexpr time_t CardTime = 981158400; // 3 February 2001

// A card folder laid out from paths below it: "100CANON/IMG_0001.JPG" is a
// file, "102CANON=>100CANON" a link (to a folder or file, relative to the
// link's own folder). Paths are held as the program holds names, so a name
// may carry bytes that are not UTF-8. "!101CANON" is a folder that is made
// unreadable later (see lockedFolders()) and is left out here.
bool makeCardFolder(const QString &card, const QStringList &paths)
{
    auto makePath = [](const QString &folder) {
        QString at;
        for (const QString &part : folder.split(QLatin1Char('/'))) {
            at = at.isNull() ? part : at + QLatin1Char('/') + part;
            if (!at.isEmpty() && ::mkdir(fs::toNative(at).constData(), 0755) != 0 &&
                errno != EEXIST)
                return false;
        }
        return true;
    };
    for (const QString &path : paths) {
        if (path.startsWith(QLatin1Char('!')))
            continue;
        const QString link = path.section(QStringLiteral("=>"), 0, 0);
        const QString full = fs::joinPath(card, link);
        if (!makePath(full.section(QLatin1Char('/'), 0, -2)))
            return false;
        if (path.contains(QStringLiteral("=>"))) {
            if (::symlink(fs::toNative(path.section(QStringLiteral("=>"), 1)).constData(),
                          fs::toNative(full).constData()) != 0)
                return false;
        } else if (!testing::writeRaw(fs::toNative(full), contentFor("card", path))) {
            return false;
        } else {
            // Taken long ago, as a copy keeps it.
            const struct timespec times[2] = {{CardTime, 0}, {CardTime, 0}};
            if (::utimensat(AT_FDCWD, fs::toNative(full).constData(), times, 0) != 0)
                return false;
        }
    }
    return true;
}

// The folders of a card laid out by makeCardFolder() that are to be
// unreadable ("!101CANON").
QStringList lockedFolders(const QString &card, const QStringList &paths)
{
    QStringList folders;
    for (const QString &path : paths) {
        if (path.startsWith(QLatin1Char('!')))
            folders << fs::joinPath(card, path.mid(1));
    }
    return folders;
}

// Every file below `folder` by its path, links by their target; links to
// folders are not followed.
QMap<QString, QByteArray> treeSnapshot(const QString &folder, const QString &prefix = QString())
{
    QMap<QString, QByteArray> files;
    const auto here = snapshot(folder);
    for (auto it = here.cbegin(); it != here.cend(); ++it) {
        const QString path = fs::joinPath(folder, it.key());
        if (fs::lookAt(path).isFolder())
            files.insert(treeSnapshot(path, prefix + it.key() + '/'));
        else
            files.insert(prefix + it.key(), it.value());
    }
    return files;
}

QStringList numbered(int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names << QStringLiteral("PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

  private slots:
    void download_data();
    void download();
    void secondDownloadContinuesNumbering();
    void lastNumberBeyond16BitsCopiesNothing();
    void cardEntriesThatAreNoFiles_data();
    void cardEntriesThatAreNoFiles();
    void copyFailures_data();
    void copyFailures();
    void copyFailingHalfwayLeavesNoFile();
    void targetFolderThatRefuses_data();
    void targetFolderThatRefuses();
    void skippedMessage_data();
    void skippedMessage();
    void dcfFolderNames_data();
    void dcfFolderNames();
    void dcfCard_data();
    void dcfCard();
    void cardFolderOfRoot_data();
    void cardFolderOfRoot();
};

void TestDownload::download_data()
{
    // copies: "card name>new name"; skipped: "card name>new name", with
    // "@card name" when another card file got that name first.
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("failedCard");
    const int none = int(Failure::None);

    QTest::newRow("twelve and three")
        << numbered(1, 12) << numbered(1, 3)
        << QStringList{"PIC00001.JPG>PIC00013.JPG", "PIC00002.JPG>PIC00014.JPG",
                       "PIC00003.JPG>PIC00015.JPG"}
        << QStringList() << none << "";
    QTest::newRow("no PIC file") << QStringList{"IMG_0001.JPG"} << QStringList{"PIC00007.JPG"}
                                 << QStringList{"PIC00007.JPG>PIC00007.JPG"} << QStringList()
                                 << none << "";
    QTest::newRow("short card name")
        << QStringList{"PIC00012.JPG"} << QStringList{"PIC1.JPG"}
        << QStringList{"PIC1.JPG>PIC00013.JPG"} << QStringList() << none << "";
    QTest::newRow("last by name") << QStringList{"PIC00012.JPG", "PIC9.JPG"}
                                  << QStringList{"PIC00001.JPG"}
                                  << QStringList{"PIC00001.JPG>PIC00010.JPG"} << QStringList()
                                  << none << "";
    QTest::newRow("lower-case card names")
        << QStringList{"PIC00012.JPG"} << QStringList{"pic00001.jpg"}
        << QStringList{"pic00001.jpg>PIC00013.JPG"} << QStringList() << none << "";
    QTest::newRow(".jpeg card names give .JPG copies")
        << numbered(1, 12) << QStringList{"PIC00001.JPEG", "pic00002.jpeg", "PIC00003.JPG"}
        << QStringList{"PIC00001.JPEG>PIC00013.JPG", "pic00002.jpeg>PIC00014.JPG",
                       "PIC00003.JPG>PIC00015.JPG"}
        << QStringList() << none << "";
    QTest::newRow("six digits at the second")
        << QStringList{"PIC30000.JPG"} << QStringList{"PIC69999.JPG", "PIC70000.JPG"}
        << QStringList{"PIC69999.JPG>PIC99999.JPG"} << QStringList() << int(Failure::NumberTooLong)
        << "PIC70000.JPG";
    QTest::newRow("number 0 lands on the last picture")
        << QStringList{"PIC00012.JPG"} << QStringList{"IMG_0001.JPG", "PIC00001.JPG"}
        << QStringList{"PIC00001.JPG>PIC00013.JPG"} << QStringList{"IMG_0001.JPG>PIC00012.JPG"}
        << none << "";
    QTest::newRow("two card files, one number")
        << QStringList{"PIC00012.JPG"} << QStringList{"PIC00001.JPG", "PIC1.JPG", "PIC00002.JPG"}
        << QStringList{"PIC00001.JPG>PIC00013.JPG", "PIC00002.JPG>PIC00014.JPG"}
        << QStringList{"PIC1.JPG>PIC00013.JPG@PIC00001.JPG"} << none << "";
    QTest::newRow("name taken in another letter case")
        << QStringList{"PIC00012.JPG", "PIC9.JPG", "pic00011.jpg"} << numbered(1, 3)
        << QStringList{"PIC00001.JPG>PIC00010.JPG"}
        << QStringList{"PIC00002.JPG>PIC00011.JPG", "PIC00003.JPG>PIC00012.JPG"} << none << "";
    QStringList seventy;
    for (const QString &name : numbered(1, 70))
        seventy << name + '>' + name;
    QTest::newRow("more than one batch")
        << QStringList() << numbered(1, 70) << seventy << QStringList() << none << "";
    QTest::newRow("card without JPEG files")
        << QStringList{"PIC00012.JPG"} << QStringList{"README.TXT", ".PIC00001.JPG"}
        << QStringList() << QStringList() << none << "";
}

void TestDownload::download()
{
    QFETCH(QStringList, target);
    QFETCH(QStringList, card);
    QFETCH(QStringList, copies);
    QFETCH(QStringList, skipped);
    QFETCH(int, failure);
    QFETCH(QString, failedCard);

    Folders f;
    QVERIFY(f.make(target, card));
    const auto targetBefore = snapshot(f.target());
    const auto cardBefore = snapshot(f.card());

    const DownloadOutcome outcome = f.download();

    QStringList newNames;
    for (const QString &copy : copies)
        newNames << copy.section('>', 1);
    QCOMPARE(outcome.copiedNames, newNames);
    QCOMPARE(outcome.copied(), int(copies.size()));
    QStringList gotSkipped;
    for (const SkippedPicture &s : outcome.skipped) {
        gotSkipped << s.cardName + '>' + s.newName +
                          (s.takenBy.isEmpty() ? QString() : '@' + s.takenBy);
    }
    QCOMPARE(gotSkipped, skipped);
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(outcome.failedCardName, failedCard);
    QCOMPARE(outcome.ok(), failure == int(Failure::None));

    // Every copy is byte for byte its card file; nothing else appeared, no
    // file of the folder changed, and the card is as it was.
    auto expected = targetBefore;
    for (const QString &copy : copies)
        expected.insert(copy.section('>', 1), cardBefore.value(copy.section('>', 0, 0)));
    QCOMPARE(snapshot(f.target()), expected);
    QCOMPARE(snapshot(f.card()), cardBefore);
}

void TestDownload::secondDownloadContinuesNumbering()
{
    Folders f;
    QVERIFY(f.make(numbered(1, 12), numbered(1, 3)));
    QCOMPARE(f.download().copiedNames, numbered(13, 15));
    const DownloadOutcome second = f.download();
    QVERIFY(second.ok());
    QCOMPARE(second.copiedNames, numbered(16, 18));
    QCOMPARE(testing::readBytes(QDir(f.target()).filePath("PIC00018.JPG")),
             contentFor("card", "PIC00003.JPG"));
    QCOMPARE(entriesOf(f.target()), numbered(1, 18));
}

void TestDownload::lastNumberBeyond16BitsCopiesNothing()
{
    Folders f;
    QVERIFY(f.make({"PIC00001.JPG", "PIC40000.JPG"}, {"PIC00001.JPG"}));
    const LastNumber last = lastPictureNumberOf(f.target());
    QVERIFY(!last.fits());
    const QString message = lastNumberTooLargeMessage(last);
    QVERIFY2(message.contains("PIC40000.JPG"), qPrintable(message));

    // Also when the caller does not look first.
    const DownloadOutcome outcome = f.download();
    QCOMPARE(outcome.failure, Failure::LastNumberTooLarge);
    QCOMPARE(outcome.copied(), 0);
    QCOMPARE(entriesOf(f.target()), (QStringList{"PIC00001.JPG", "PIC40000.JPG"}));
}

void TestDownload::cardEntriesThatAreNoFiles_data()
{
    // What stands at PIC00002.JPG on the card, and what the message calls it.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file outside the card") << "link to secret"
                                                     << "a link";
    QTest::newRow("link to a file on the card") << "link to PIC00001.JPG"
                                                << "a link";
    QTest::newRow("dangling link") << "dangling link"
                                   << "a link";
    QTest::newRow("pipe") << "pipe"
                          << "a pipe";
    QTest::newRow("link to a pipe") << "link to pipe"
                                    << "a link";
    QTest::newRow("folder named like a picture") << "folder"
                                                 << "a folder";
    QTest::newRow("device") << "device"
                            << "a device";
}

namespace {

// Opens the pipe's other end when the download has not come back in time,
// so that a download blocked in opening the pipe ends and the test can fail
// instead of hanging.
class PipeWatchdog
{
  public:
    explicit PipeWatchdog(const QByteArray &pipe)
        : m_thread([this, pipe] {
              std::unique_lock lock(m_mutex);
              if (m_done.wait_for(lock, std::chrono::seconds(10), [this] { return m_finished; }))
                  return;
              m_fired = true;
              const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // True when the download had to be freed.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        return m_fired;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace

void TestDownload::cardEntriesThatAreNoFiles()
{
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    Folders f;
    QVERIFY(f.make({"PIC00012.JPG"}, {"PIC00001.JPG", "PIC00003.JPG"}));
    const QString secret = f.tmp.filePath("secret");
    QVERIFY(testing::writeBytes(secret, "-----BEGIN OPENSSH PRIVATE KEY-----\n"));
    const QByteArray pipe = QFile::encodeName(f.tmp.filePath("pipe"));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    const QByteArray bad = QFile::encodeName(QDir(f.card()).filePath("PIC00002.JPG"));
    if (entry == "link to secret")
        QCOMPARE(::symlink(QFile::encodeName(secret).constData(), bad.constData()), 0);
    else if (entry == "link to PIC00001.JPG")
        QCOMPARE(::symlink("PIC00001.JPG", bad.constData()), 0);
    else if (entry == "dangling link")
        QCOMPARE(::symlink("/nonexistent/PIC00002.JPG", bad.constData()), 0);
    else if (entry == "pipe")
        QCOMPARE(::mkfifo(bad.constData(), 0600), 0);
    else if (entry == "link to pipe")
        QCOMPARE(::symlink(pipe.constData(), bad.constData()), 0);
    else if (entry == "folder")
        QCOMPARE(::mkdir(bad.constData(), 0700), 0);
    else if (entry == "device" && ::mknod(bad.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        QSKIP("cannot make a device here");
    const auto cardBefore = snapshot(f.card());
    const QStringList names{"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG"};

    PipeWatchdog watchdog(entry == "pipe" ? bad : pipe);
    const DownloadOutcome outcome = downloadPictures(f.card(), names, f.target(), 12);
    QVERIFY2(!watchdog.finish(), "the download waited for the pipe");

    QVERIFY(outcome.ok());
    QCOMPARE(outcome.copiedNames, (QStringList{"PIC00013.JPG", "PIC00015.JPG"}));
    QCOMPARE(outcome.skipped.size(), 1);
    QCOMPARE(outcome.skipped[0].cardName, QStringLiteral("PIC00002.JPG"));
    QCOMPARE(outcome.skipped[0].notAFile, kind);
    QCOMPARE(entriesOf(f.target()), (QStringList{"PIC00012.JPG", "PIC00013.JPG", "PIC00015.JPG"}));
    QCOMPARE(testing::readBytes(QDir(f.target()).filePath("PIC00015.JPG")),
             contentFor("card", "PIC00003.JPG"));
    QCOMPARE(snapshot(f.card()), cardBefore);

    const QString message = files::skippedMessage(outcome);
    QVERIFY2(message.contains("1 card entry was not downloaded"), qPrintable(message));
    QVERIFY2(message.contains("PIC00002.JPG is " + kind), qPrintable(message));
    QVERIFY2(!message.contains("name"), qPrintable(message));
}

void TestDownload::copyFailures_data()
{
    QTest::addColumn<QString>("bad"); // what stands at PIC00002.JPG on the card
    QTest::newRow("vanished after listing") << "vanished";
}

void TestDownload::copyFailures()
{
    QFETCH(QString, bad);
    Folders f;
    QVERIFY(f.make({"PIC00012.JPG"}, numbered(1, 3)));
    const QStringList names = fs::listFiles(f.card(), CardPatterns).names;
    const QString second = QDir(f.card()).filePath("PIC00002.JPG");
    QVERIFY(QFile::remove(second));

    const DownloadOutcome outcome =
        downloadPictures(f.card(), names, f.target(), lastPictureNumberOf(f.target()).number);
    QCOMPARE(outcome.failure, Failure::CopyFailed);
    QCOMPARE(outcome.failedCardName, QStringLiteral("PIC00002.JPG"));
    QVERIFY(!outcome.error.isEmpty());
    // What was copied before stays; nothing after it, nothing half.
    QCOMPARE(outcome.copiedNames, QStringList{"PIC00013.JPG"});
    QCOMPARE(entriesOf(f.target()), (QStringList{"PIC00012.JPG", "PIC00013.JPG"}));
    QCOMPARE(testing::readBytes(QDir(f.target()).filePath("PIC00013.JPG")),
             contentFor("card", "PIC00001.JPG"));
}

void TestDownload::copyFailingHalfwayLeavesNoFile()
{
    // The second card file is larger than the file size limit of the child
    // that downloads, so its copy fails after the first megabyte, as on a
    // full disk.
    Folders f;
    QVERIFY(f.make({"PIC00012.JPG"}, {}));
    QVERIFY(testing::writeBytes(QDir(f.card()).filePath("PIC00001.JPG"),
                                contentFor("card", "PIC00001.JPG", 200000)));
    QVERIFY(testing::writeBytes(QDir(f.card()).filePath("PIC00002.JPG"),
                                contentFor("card", "PIC00002.JPG", 3 << 20)));
    QVERIFY(testing::writeBytes(QDir(f.card()).filePath("PIC00003.JPG"),
                                contentFor("card", "PIC00003.JPG", 200000)));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const DownloadOutcome outcome = f.download();
        const bool asExpected = outcome.failure == Failure::CopyFailed &&
                                outcome.failedCardName == QLatin1String("PIC00002.JPG") &&
                                outcome.copiedNames == QStringList{"PIC00013.JPG"};
        ::_exit(asExpected ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(entriesOf(f.target()), (QStringList{"PIC00012.JPG", "PIC00013.JPG"}));
    QCOMPARE(testing::readBytes(QDir(f.target()).filePath("PIC00013.JPG")),
             contentFor("card", "PIC00001.JPG", 200000));
}

void TestDownload::targetFolderThatRefuses_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("failedCard");
    QTest::newRow("read-only") << "read-only" << int(Failure::CopyFailed) << "PIC00001.JPG";
    // Its names cannot be known, so neither can the free numbers.
    QTest::newRow("cannot be read") << "unreadable" << int(Failure::TargetUnreadable) << "";
}

void TestDownload::targetFolderThatRefuses()
{
    QFETCH(QString, refusal);
    QFETCH(int, failure);
    QFETCH(QString, failedCard);
    Folders f;
    QVERIFY(f.make({"PIC00012.JPG"}, numbered(1, 2)));
    DownloadOutcome outcome;
    if (refusal == QLatin1String("read-only")) {
        testing::ImmutableFolder readOnly(f.target());
        if (!readOnly.isActive())
            QSKIP("cannot make a read-only folder here");
        outcome = f.download();
    } else {
        testing::UnreadableFolder unreadable(f.target());
        if (!unreadable.isActive())
            QSKIP(qPrintable(unreadable.why()));
        outcome = downloadPictures(f.card(), numbered(1, 2), f.target(), 12);
    }
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(outcome.failedCardName, failedCard);
    QVERIFY(!outcome.error.isEmpty());
    QCOMPARE(outcome.copied(), 0);
    QCOMPARE(entriesOf(f.target()), QStringList{"PIC00012.JPG"});
}

void TestDownload::skippedMessage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("mentioned");
    QTest::addColumn<QStringList>("notMentioned");
    QTest::newRow("none") << 0 << QStringList() << QStringList();
    QTest::newRow("one") << 1 << QStringList{"1 picture", "C0.JPG", "PIC00100.JPG"}
                         << QStringList{"more"};
    QTest::newRow("two") << 2 << QStringList{"2 pictures", "C0.JPG", "C1.JPG"}
                         << QStringList{"more"};
    QTest::newRow("many") << 20 << QStringList{"20 pictures", "C14.JPG", "and 5 more"}
                          << QStringList{"C15.JPG", "entr"};
}

void TestDownload::skippedMessage()
{
    QFETCH(int, count);
    QFETCH(QStringList, mentioned);
    QFETCH(QStringList, notMentioned);
    DownloadOutcome outcome;
    for (int i = 0; i < count; ++i) {
        outcome.skipped.append({QStringLiteral("C%1.JPG").arg(i),
                                QStringLiteral("PIC%1.JPG").arg(100 + i, 5, 10, QLatin1Char('0')),
                                i % 2 ? QStringLiteral("C0.JPG") : QString(),
                                QString(),
                                {}});
    }
    const QString text = files::skippedMessage(outcome);
    QCOMPARE(text.isEmpty(), count == 0);
    for (const QString &m : mentioned)
        QVERIFY2(text.contains(m), qPrintable(text));
    for (const QString &m : notMentioned)
        QVERIFY2(!text.contains(m), qPrintable(text));
}

void TestDownload::dcfFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dcf");
    QTest::newRow("Canon") << "100CANON" << true;
    QTest::newRow("underscores") << "101_FUJI" << true;
    QTest::newRow("digits after the number") << "100NCD90" << true;
    QTest::newRow("last number") << "999OLYMP" << true;
    QTest::newRow("lower case") << "100canon" << true;
    QTest::newRow("number below 100") << "099CANON" << false;
    QTest::newRow("two digits") << "10CANON" << false;
    QTest::newRow("four digits") << "1000CANON" << false;
    QTest::newRow("nine characters") << "100CANONS" << false;
    QTest::newRow("seven characters") << "100CANO" << false;
    QTest::newRow("dash") << "100CAN-N" << false;
    QTest::newRow("blank") << "100 CANO" << false;
    QTest::newRow("not ASCII") << QString::fromUtf8("100CAN\u00d6N") << false;
    QTest::newRow("a byte that is not UTF-8") << fs::fromNative("100CAN\xd6N") << true;
    QTest::newRow("a byte that is not UTF-8 in the number") << fs::fromNative("1\xd6"
                                                                              "0CANON")
                                                            << false;
    QTest::newRow("DCIM") << "DCIM" << false;
    QTest::newRow("MISC") << "MISC" << false;
}

void TestDownload::dcfFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, dcf);
    QCOMPARE(isDcfFolderName(name), dcf);
}

void TestDownload::dcfCard_data()
{
    // card: paths below the card folder (DCIM); copies: "card path>new name";
    // skipped: card paths; others: what stays on the card; message: the end
    // message, "-" when the pictures lie in the card folder itself.
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("message");

    const QString rawAloneText =
        "only JPEG and HEIC pictures, and the raw files that have a JPEG picture "
        "of their name, are downloaded.";
    QTest::newRow("two DCF folders, a raw file alone and MISC beside them")
        << numbered(1, 12)
        << QStringList{"100CANON/IMG_0001.JPG", "100CANON/IMG_0003.CR2", "100CANON/IMG_0002.JPG",
                       "101CANON/IMG_0001.JPG", "MISC/AUTPRINT.MRK",     "MISC/IMG_9999.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG>PIC00013.JPG", "100CANON/IMG_0002.JPG>PIC00014.JPG",
                       "101CANON/IMG_0001.JPG>PIC00015.JPG"}
        << QStringList() << QStringList{"100CANON/IMG_0003.CR2"}
        << "3 pictures were downloaded from the card's folders 100CANON and 101CANON.\n\n"
           "1 other file stayed on the card (1 CR2): " +
               rawAloneText;
    QTest::newRow("RAW+JPEG pairs")
        << numbered(1, 12)
        << QStringList{"100CANON/IMG_0007.JPG", "100CANON/IMG_0007.CR2", "100CANON/IMG_0008.JPG",
                       "100CANON/IMG_0009.JPG", "100CANON/IMG_0009.CR2", "100CANON/IMG_0009.WAV"}
        << QStringList{"100CANON/IMG_0007.JPG>PIC00013.JPG", "100CANON/IMG_0007.CR2>PIC00013.CR2",
                       "100CANON/IMG_0008.JPG>PIC00014.JPG", "100CANON/IMG_0009.JPG>PIC00015.JPG",
                       "100CANON/IMG_0009.CR2>PIC00015.CR2"}
        << QStringList() << QStringList{"100CANON/IMG_0009.WAV"}
        << "3 pictures and 2 raw files (2 CR2) were downloaded from the card's folder "
           "100CANON.\n\n"
           "1 other file stayed on the card (1 WAV): only JPEG and HEIC pictures are downloaded.";
    QTest::newRow("raw extensions in lower case, a raw file alone")
        << QStringList()
        << QStringList{"100NIKON/dsc_0001.jpg", "100NIKON/dsc_0001.nef", "100NIKON/DSC_0002.JPEG",
                       "100NIKON/dsc_0002.Nef", "101OLYMP/P1000001.JPG", "101OLYMP/p1000001.orf",
                       "101OLYMP/P1000002.ORF"}
        << QStringList{"100NIKON/dsc_0001.jpg>PIC00001.JPG",  "100NIKON/dsc_0001.nef>PIC00001.NEF",
                       "100NIKON/DSC_0002.JPEG>PIC00002.JPG", "100NIKON/dsc_0002.Nef>PIC00002.NEF",
                       "101OLYMP/P1000001.JPG>PIC00003.JPG",  "101OLYMP/p1000001.orf>PIC00003.ORF"}
        << QStringList() << QStringList{"101OLYMP/P1000002.ORF"}
        << "3 pictures and 3 raw files (2 NEF, 1 ORF) were downloaded from the card's folders "
           "100NIKON and 101OLYMP.\n\n"
           "1 other file stayed on the card (1 ORF): " +
               rawAloneText;
    // A picture without raw files is numbered as it always was, whatever
    // raw files the folder holds.
    QTest::newRow("a pair whose raw name is taken takes the next free number")
        << QStringList{"PIC00012.JPG", "PIC00013.CR2", "PIC00015.CR2"}
        << QStringList{"100CANON/IMG_0001.JPG", "100CANON/IMG_0001.CR2", "100CANON/IMG_0002.JPG",
                       "100CANON/IMG_0003.JPG", "100CANON/IMG_0003.DNG"}
        << QStringList{"100CANON/IMG_0001.JPG>PIC00014.JPG", "100CANON/IMG_0001.CR2>PIC00014.CR2",
                       "100CANON/IMG_0002.JPG>PIC00015.JPG", "100CANON/IMG_0003.JPG>PIC00016.JPG",
                       "100CANON/IMG_0003.DNG>PIC00016.DNG"}
        << QStringList() << QStringList() << "";
    // A phone's or camera's HEIC pictures come along, numbered in the same
    // run, each keeping its kind in its new name.
    QTest::newRow("HEIC pictures among the JPEG pictures")
        << numbered(1, 12)
        << QStringList{"100APPLE/IMG_0001.HEIC", "100APPLE/IMG_0002.JPG", "100APPLE/IMG_0003.heic",
                       "100APPLE/IMG_0003.CR2", "101APPLE/IMG_0004.HeIf"}
        << QStringList{"100APPLE/IMG_0001.HEIC>PIC00013.HEIC", "100APPLE/IMG_0002.JPG>PIC00014.JPG",
                       "100APPLE/IMG_0003.heic>PIC00015.HEIC", "100APPLE/IMG_0003.CR2>PIC00015.CR2",
                       "101APPLE/IMG_0004.HeIf>PIC00016.HEIF"}
        << QStringList() << QStringList() << "";
    // A number that a picture of the target has, of whatever kind, is taken.
    QTest::newRow("a number taken by a HEIC picture of the target")
        << QStringList{"PIC00012.JPG", "PIC00013.HEIC", "PIC00015.heif"}
        << QStringList{"100APPLE/IMG_0001.JPG", "100APPLE/IMG_0002.HEIC", "100APPLE/IMG_0003.JPG"}
        << QStringList{"100APPLE/IMG_0001.JPG>PIC00014.JPG", "100APPLE/IMG_0002.HEIC>PIC00016.HEIC",
                       "100APPLE/IMG_0003.JPG>PIC00017.JPG"}
        << QStringList() << QStringList() << "";
    QTest::newRow("a raw file that is a link stays, its picture goes")
        << QStringList()
        << QStringList{"100CANON/IMG_0001.JPG", "100CANON/IMG_0001.CR2=>../../secret",
                       "100CANON/IMG_0002.JPG", "100CANON/IMG_0002.CR2"}
        << QStringList{"100CANON/IMG_0001.JPG>PIC00001.JPG", "100CANON/IMG_0002.JPG>PIC00002.JPG",
                       "100CANON/IMG_0002.CR2>PIC00002.CR2"}
        << QStringList{"100CANON/IMG_0001.CR2"} << QStringList()
        << "2 pictures and 1 raw file (1 CR2) were downloaded from the card's folder 100CANON."
           "\n\n1 card entry was not downloaded, because it is not a picture file:\n"
           "100CANON/IMG_0001.CR2 is a link";
    QTest::newRow("folder order, then name order, letter case ignored")
        << QStringList()
        << QStringList{"101_FUJI/DSCF0002.JPG", "100_fuji/dscf0009.jpg", "100_fuji/DSCF0010.JPG",
                       "100_fuji/DSCF0010.MOV", "100_fuji/DSCF0011.MOV", "100_fuji/NOTE.WAV"}
        << QStringList{"100_fuji/dscf0009.jpg>PIC00001.JPG", "100_fuji/DSCF0010.JPG>PIC00002.JPG",
                       "101_FUJI/DSCF0002.JPG>PIC00003.JPG"}
        << QStringList()
        << QStringList{"100_fuji/DSCF0010.MOV", "100_fuji/DSCF0011.MOV", "100_fuji/NOTE.WAV"}
        << "3 pictures were downloaded from the card's folders 100_fuji and 101_FUJI.\n\n"
           "3 other files stayed on the card (2 MOV, 1 WAV): only JPEG and HEIC pictures are "
           "downloaded.";
    QTest::newRow(".jpeg pictures in any letter case")
        << QStringList{"PIC00002.JPG"}
        << QStringList{"100APPLE/IMG_0001.JPEG", "100APPLE/IMG_0002.jpg", "100APPLE/IMG_0003.jpeg",
                       "100APPLE/IMG_0004.MOV"}
        << QStringList{"100APPLE/IMG_0001.JPEG>PIC00003.JPG", "100APPLE/IMG_0002.jpg>PIC00004.JPG",
                       "100APPLE/IMG_0003.jpeg>PIC00005.JPG"}
        << QStringList() << QStringList{"100APPLE/IMG_0004.MOV"}
        << "3 pictures were downloaded from the card's folder 100APPLE.\n\n"
           "1 other file stayed on the card (1 MOV): only JPEG and HEIC pictures are downloaded.";
    QTest::newRow("pictures in the card folder: copied as they always were")
        << QStringList{"PIC00005.JPG"}
        << QStringList{"PIC00001.JPG", "IMG_0001.JPG", "100CANON/IMG_0002.JPG"}
        << QStringList{"PIC00001.JPG>PIC00006.JPG"} << QStringList{"IMG_0001.JPG"} << QStringList()
        << "-";
    QTest::newRow("pictures in the card folder with raw files")
        << QStringList{"PIC00005.JPG"}
        << QStringList{"PIC00001.JPG", "PIC00001.CR2", "PIC00002.JPG", "PIC00003.cr2"}
        << QStringList{"PIC00001.JPG>PIC00006.JPG", "PIC00001.CR2>PIC00006.CR2",
                       "PIC00002.JPG>PIC00007.JPG"}
        << QStringList() << QStringList() << "-";
    // Numbered by name, a pair cannot move to another number: it stays on
    // the card whole.
    QTest::newRow("pictures in the card folder, a pair whose raw name is taken")
        << QStringList{"PIC00005.JPG", "PIC00006.CR2"}
        << QStringList{"PIC00001.JPG", "PIC00001.CR2", "PIC00002.JPG", "PIC00002.CR2"}
        << QStringList{"PIC00002.JPG>PIC00007.JPG", "PIC00002.CR2>PIC00007.CR2"}
        << QStringList{"PIC00001.JPG+PIC00001.CR2"} << QStringList()
        << "-1 picture was not downloaded, because its new name was taken:\n"
           "PIC00001.JPG (with PIC00001.CR2): PIC00006.CR2 is already in the folder";
    QTest::newRow("only DCF folders are read")
        << QStringList()
        << QStringList{"10CANON/A.JPG",  "1000CANON/B.JPG",    "099CANON/C.JPG", "100CAN-N/D.JPG",
                       "100CANON/E.JPG", "100CANON/SUB/F.JPG", "100CANON/.G.JPG"}
        << QStringList{"100CANON/E.JPG>PIC00001.JPG"} << QStringList() << QStringList() << "";
    QTest::newRow("numbers taken in the folder are passed over")
        << QStringList{"PIC00011.JPG", "pic00012.jpg", "PIC9.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG", "100CANON/IMG_0002.JPG", "100CANON/IMG_0003.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG>PIC00010.JPG", "100CANON/IMG_0002.JPG>PIC00013.JPG",
                       "100CANON/IMG_0003.JPG>PIC00014.JPG"}
        << QStringList() << QStringList() << "";
    QTest::newRow("links are skipped and use no number")
        << QStringList{"PIC00001.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG", "100CANON/IMG_0002.JPG=>../../secret",
                       "100CANON/IMG_0003.JPG", "101CANON=>elsewhere", "elsewhere/IMG_0009.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG>PIC00002.JPG", "100CANON/IMG_0003.JPG>PIC00003.JPG"}
        << QStringList{"100CANON/IMG_0002.JPG"} << QStringList()
        << "2 pictures were downloaded from the card's folder 100CANON.\n\n"
           "The card's folder 101CANON was not read, because it is a link.\n\n"
           "1 card entry was not downloaded, because it is not a picture file:\n"
           "100CANON/IMG_0002.JPG is a link";
    QTest::newRow("a linked folder alone")
        << QStringList{"PIC00001.JPG"}
        << QStringList{"100CANON=>elsewhere", "101CANON=>elsewhere", "elsewhere/IMG_0009.JPG"}
        << QStringList() << QStringList() << QStringList()
        << "No picture was downloaded.\n\n"
           "2 of the card's folders were not read, because they are links:\n100CANON\n101CANON";
    const QString denied = qt_error_string(EACCES);
    QTest::newRow("a DCF folder that cannot be read")
        << QStringList{"PIC00001.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG", "101CANON/IMG_0001.JPG", "101CANON/IMG_0002.JPG",
                       "!101CANON", "102CANON/IMG_0001.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG>PIC00002.JPG", "102CANON/IMG_0001.JPG>PIC00003.JPG"}
        << QStringList() << QStringList()
        << "2 pictures were downloaded from the card's folders 100CANON and 102CANON.\n\n"
           "The card's folder 101CANON could not be read, so its pictures were not "
           "downloaded: " +
               denied;
    QTest::newRow("no DCF folder can be read")
        << QStringList()
        << QStringList{"100CANON/IMG_0001.JPG", "!100CANON", "101CANON/IMG_0002.JPG", "!101CANON"}
        << QStringList() << QStringList() << QStringList()
        << "No picture was downloaded.\n\n"
           "2 of the card's folders could not be read, so their pictures were not "
           "downloaded:\n100CANON: " +
               denied + "\n101CANON: " + denied;
    // A name garbled on the card is read by its bytes and shown escaped.
    const QString garbled = fs::fromNative("100CA\xd0ON");
    QTest::newRow("a DCF folder whose name is not UTF-8")
        << QStringList{"PIC00001.JPG"}
        << QStringList{garbled + "/IMG_0001.JPG", garbled + "/IMG_0001.CR2",
                       garbled + "/MVI_0002.MOV"}
        << QStringList{garbled + "/IMG_0001.JPG>PIC00002.JPG",
                       garbled + "/IMG_0001.CR2>PIC00002.CR2"}
        << QStringList() << QStringList{garbled + "/MVI_0002.MOV"}
        << "1 picture and 1 raw file (1 CR2) were downloaded from the card's folder "
           "100CA\\xD0ON.\n\n"
           "1 other file stayed on the card (1 MOV): only JPEG and HEIC pictures are downloaded.";
    // Hundreds of folders would make the message taller than the screen.
    QStringList manyFolders{"100CANON/MVI_0001.MOV"};
    QStringList manyCopies;
    for (int i = 0; i < 40; ++i) {
        const QString path = QStringLiteral("%1CANON/IMG_0001.JPG").arg(100 + i);
        manyFolders << path;
        manyCopies << path + QStringLiteral(">PIC%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0'));
    }
    QTest::newRow("forty DCF folders")
        << QStringList() << manyFolders << manyCopies << QStringList()
        << QStringList{"100CANON/MVI_0001.MOV"}
        << "40 pictures were downloaded from the card's folders 100CANON, 101CANON, 102CANON, "
           "103CANON, 104CANON, 105CANON, 106CANON, 107CANON, 108CANON, 109CANON, 110CANON, "
           "111CANON, 112CANON, 113CANON, 114CANON and 25 more.\n\n"
           "1 other file stayed on the card (1 MOV): only JPEG and HEIC pictures are downloaded.";
    QTest::newRow("DCF folders with videos only")
        << QStringList{"PIC00004.JPG"}
        << QStringList{"100CANON/MVI_0001.MOV", "100CANON/MVI_0001.THM", "100CANON/README"}
        << QStringList() << QStringList()
        << QStringList{"100CANON/MVI_0001.MOV", "100CANON/MVI_0001.THM", "100CANON/README"}
        << "0 pictures were downloaded from the card's folder 100CANON.\n\n"
           "3 other files stayed on the card (1 MOV, 1 THM, 1 without extension): only JPEG and "
           "HEIC "
           "pictures are downloaded.";
    QTest::newRow("largest last number that fits")
        << QStringList{"PIC32767.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG", "100CANON/IMG_0002.JPG"}
        << QStringList{"100CANON/IMG_0001.JPG>PIC32768.JPG", "100CANON/IMG_0002.JPG>PIC32769.JPG"}
        << QStringList() << QStringList() << "";
    QTest::newRow("empty card folder") << QStringList{"PIC00001.JPG"} << QStringList()
                                       << QStringList() << QStringList() << QStringList() << "-";
}

void TestDownload::dcfCard()
{
    QFETCH(QStringList, target);
    QFETCH(QStringList, card);
    QFETCH(QStringList, copies);
    QFETCH(QStringList, skipped);
    QFETCH(QStringList, others);
    QFETCH(QString, message);

    Folders f;
    const testing::RemovedBelow cleanUp{f.tmp.path()};
    QVERIFY(f.make(target, {}));
    QVERIFY(testing::writeBytes(f.tmp.filePath("secret"), "secret"));
    QVERIFY(makeCardFolder(f.card(), card));
    const auto targetBefore = snapshot(f.target());
    const auto cardBefore = treeSnapshot(f.card());

    CardPictures pictures;
    DownloadOutcome outcome;
    {
        std::list<testing::UnreadableFolder> locked;
        for (const QString &folder : lockedFolders(f.card(), card)) {
            locked.emplace_back(folder);
            if (!locked.back().isActive())
                QSKIP(qPrintable(locked.back().why()));
        }
        // What the window does: the card folder's own JPEG files as the file
        // list lists them, else its DCF folders.
        pictures = cardPictures(f.card(), fs::listFiles(f.card(), CardPatterns).names);
        outcome = downloadPictures(f.card(), pictures, f.target(),
                                   lastPictureNumberOf(f.target()).number);
        // Readable again from here, for the checks and the clean-up.
    }
    QCOMPARE(pictures.inDcfFolders(), !message.startsWith('-'));
    QCOMPARE(pictures.otherFiles, others);
    QCOMPARE(pictures.complete(), lockedFolders(f.card(), card).isEmpty());

    QStringList newNames, newRawNames;
    for (const QString &copy : copies)
        (isRawName(copy.section('>', 0, 0)) ? newRawNames : newNames) << copy.section('>', 1);
    QCOMPARE(outcome.copiedNames, newNames);
    QCOMPARE(outcome.copiedRawNames, newRawNames);
    QStringList gotSkipped;
    for (const SkippedPicture &s : outcome.skipped)
        gotSkipped << QStringList(QStringList{s.cardName} + s.rawNames).join('+');
    QCOMPARE(gotSkipped, skipped);
    QVERIFY(outcome.ok());
    if (!message.startsWith('-'))
        QCOMPARE(dcfEndMessage(outcome, pictures), message);
    else if (message != "-")
        QCOMPARE(files::skippedMessage(outcome), message.mid(1));

    // Every copy is byte for byte its card file with its time, nothing else
    // appeared, and the card is as it was.
    auto expected = targetBefore;
    for (const QString &copy : copies) {
        expected.insert(copy.section('>', 1), cardBefore.value(copy.section('>', 0, 0)));
        const fs::EntryInfo copied =
            fs::lookAt(fs::joinPath(f.target(), copy.section('>', 1)), fs::Links::Follow);
        QVERIFY(copied.exists());
        QCOMPARE(qint64(copied.modified.tv_sec), qint64(CardTime));
    }
    QCOMPARE(snapshot(f.target()), expected);
    QCOMPARE(treeSnapshot(f.card()), cardBefore);
}

void TestDownload::cardFolderOfRoot_data()
{
    QTest::addColumn<QStringList>("root"); // files below the card's root
    QTest::addColumn<QString>("folder");

    QTest::newRow("DCIM first, as on most cards")
        << QStringList{"DCIM/100CANON/IMG_0001.JPG", "MISC/AUTPRINT.MRK"} << "DCIM";
    QTest::newRow("a folder of the camera's own before DCIM")
        << QStringList{"AVF_INFO/AVIN0001.BNP", "DCIM/100MSDCF/DSC00001.JPG",
                       "MP_ROOT/100ANV01/MAH00001.MP4", "PRIVATE/SONY/SONYCARD.IND"}
        << "DCIM";
    QTest::newRow("dcim in lower case, as a card may be mounted")
        << QStringList{"AVF_INFO/AVIN0001.BNP", "dcim/100msdcf/dsc00001.jpg"} << "dcim";
    QTest::newRow("a first folder with pictures of its own")
        << QStringList{"ALBUM/PIC00001.JPG", "DCIM/100CANON/IMG_0001.JPG"} << "ALBUM";
    QTest::newRow("a first folder with .jpeg pictures of its own")
        << QStringList{"ALBUM/PIC00001.jpeg", "DCIM/100CANON/IMG_0001.JPG"} << "ALBUM";
    QTest::newRow("a first folder with DCF folders of its own")
        << QStringList{"BACKUP/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_0002.JPG"} << "BACKUP";
    QTest::newRow("no DCIM beside an empty first folder")
        << QStringList{"AVF_INFO/AVIN0001.BNP", "PRIVATE/SONY/SONYCARD.IND"} << "AVF_INFO";
}

void TestDownload::cardFolderOfRoot()
{
    QFETCH(QStringList, root);
    QFETCH(QString, folder);
    QTemporaryDir card;
    QVERIFY(card.isValid());
    QVERIFY(makeCardFolder(card.path(), root));
    QStringList subfolders = QDir(card.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    fs::sortNames(subfolders);
    QCOMPARE(cardFolderName(card.path(), subfolders), folder);
}

QTEST_GUILESS_MAIN(TestDownload)
#include "test_download.moc"
