// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer: only regular files open, without ever blocking, and every
// refusal says what stood there; whole reads stop at their limit.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/fileio.h"

using fs::Links;

namespace {

// Every fixture file is written with these bytes, and the size check later expects their length of
// 12.
const QByteArray Content = QByteArrayLiteral("twelve bytes");

// Makes the entry `kind` at `path`; `folder` holds a regular file "file".
bool makeEntry(const QString &kind, const QString &path, const QString &folder)
{
    // Only the FIFO case needs the path as bytes, since mkfifo takes a C string.
    const QByteArray native = QFile::encodeName(path);
    // These two kinds open the fixture file itself, so there is nothing to make at the path.
    if (kind == "regular file" || kind == "name not UTF-8")
        return true; // the fixture's own file
    if (kind == "link to a file")
        return QFile::link(folder + "/file", path);
    if (kind == "dangling link")
        return QFile::link(folder + "/nowhere", path);
    if (kind == "link to /dev/null")
        return QFile::link(QStringLiteral("/dev/null"), path);
    if (kind == "FIFO")
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == "folder")
        return QDir().mkdir(path);
    // "missing" needs nothing at the path and "/dev/null" already exists; an unknown kind returns
    // false, which fails the caller's QVERIFY.
    return kind == "missing" || kind == "/dev/null";
}

} // namespace

class TestFileIo : public QObject
{
    Q_OBJECT

  private slots:
    // A refusal (notAFile) and an errno failure never appear in the same row: refusing links
    // reports "a link" even when the target is missing, while following a dangling link fails with
    // ENOENT instead.
    void opensOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("followLinks");
        QTest::addColumn<QString>("notAFile"); // empty: opens, or fails with errorCode
        QTest::addColumn<int>("errorCode");
        QTest::newRow("regular file") << "regular file" << false << "" << 0;
        QTest::newRow("name not UTF-8") << "name not UTF-8" << false << "" << 0;
        QTest::newRow("link refused") << "link to a file" << false << "a link" << 0;
        QTest::newRow("link followed") << "link to a file" << true << "" << 0;
        QTest::newRow("dangling link refused") << "dangling link" << false << "a link" << 0;
        QTest::newRow("dangling link followed") << "dangling link" << true << "" << ENOENT;
        QTest::newRow("link to a device followed")
            << "link to /dev/null" << true << "a device" << 0;
        QTest::newRow("FIFO") << "FIFO" << false << "a pipe" << 0;
        QTest::newRow("FIFO, links followed") << "FIFO" << true << "a pipe" << 0;
        QTest::newRow("device") << "/dev/null" << false << "a device" << 0;
        QTest::newRow("folder") << "folder" << false << "a folder" << 0;
        QTest::newRow("missing") << "missing" << false << "" << ENOENT;
    }

    void opensOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, followLinks);
        QFETCH(QString, notAFile);
        QFETCH(int, errorCode);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QByteArray folder = QFile::encodeName(tmp.path());
        // The file's name as bytes; one row uses a name that is no UTF-8.
        const QByteArray filePath =
            folder + (kind == "name not UTF-8" ? QByteArray("/caf\xe9.jpg") : QByteArray("/file"));
        {
            // The fixture file is created through the same call under test, with O_EXCL and links
            // refused, and its scope ends before the entry under test is opened.
            fs::OpenedFile made =
                fs::openRegular(filePath, O_WRONLY | O_CREAT | O_EXCL, Links::Refuse, 0644);
            QVERIFY2(made.ok(), qPrintable(made.error));
            QVERIFY(fs::writeAll(made.fd.get(), Content).ok);
        }
        // "/dev/null" opens the real device, the two regular kinds reopen the fixture file, and
        // every other kind gets the fresh name "entry" that makeEntry fills.
        const QByteArray path = kind == "/dev/null" ? QByteArray("/dev/null")
                                : kind == "regular file" || kind == "name not UTF-8"
                                    ? filePath
                                    : folder + "/entry";
        QVERIFY(makeEntry(kind, QFile::decodeName(path), tmp.path()));

        // A pipe without a writer would block a plain open: this returns.
        const fs::OpenedFile file =
            fs::openRegular(path, O_RDONLY, followLinks ? Links::Follow : Links::Refuse);
        QCOMPARE(file.notAFile, notAFile);
        QCOMPARE(file.errorCode, errorCode);
        // ok() is expected exactly when the row names neither a refusal nor an errno.
        QCOMPARE(file.ok(), notAFile.isEmpty() && errorCode == 0);
        if (!file.ok()) {
            QVERIFY(!file.error.isEmpty());
            // A refusal reads, for example, "it is a pipe, not a file"; an errno failure carries
            // the text describeErrno gives for that code.
            if (!notAFile.isEmpty())
                QCOMPARE(file.error, QStringLiteral("it is %1, not a file").arg(notAFile));
            else
                QCOMPARE(file.error, fs::describeErrno(errorCode));
            return;
        }
        QVERIFY(file.info.isRegular());
        QCOMPARE(file.info.size, qint64(Content.size()));
        // Opened without blocking, but reads block normally afterwards.
        QCOMPARE(::fcntl(file.fd.get(), F_GETFL) & O_NONBLOCK, 0);
        QVERIFY(::fcntl(file.fd.get(), F_GETFD) & FD_CLOEXEC);
        // A limit of 1 MiB lies far above the 12 bytes, so the whole content comes back.
        const fs::ReadResult read = fs::readAll(file.fd.get(), 1 << 20);
        QVERIFY(read.ok);
        QCOMPARE(read.data, Content);
    }

    // The expected data is bytes.mid(startAt, limit): "from the middle" gives 300000 - 123457 =
    // 176543 bytes, "several blocks over the limit" gives 200001 of 300000, and "limit 0" gives
    // none.
    void readAllStopsAtItsLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("startAt");
        QTest::newRow("empty file") << qint64(0) << qint64(100) << qint64(0);
        QTest::newRow("under the limit") << qint64(99) << qint64(100) << qint64(0);
        QTest::newRow("at the limit") << qint64(100) << qint64(100) << qint64(0);
        QTest::newRow("over the limit") << qint64(101) << qint64(100) << qint64(0);
        QTest::newRow("limit 0") << qint64(10) << qint64(0) << qint64(0);
        QTest::newRow("larger than one block") << qint64(300000) << qint64(1 << 20) << qint64(0);
        QTest::newRow("from the middle") << qint64(300000) << qint64(1 << 20) << qint64(123457);
        QTest::newRow("several blocks over the limit")
            << qint64(300000) << qint64(200001) << qint64(0);
    }

    void readAllStopsAtItsLimit()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QFETCH(qint64, startAt);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("data");
        QByteArray bytes(size, Qt::Uninitialized);
        // i*7 alone repeats every 256 bytes; adding i/251 breaks that period, so a block read
        // twice or at the wrong offset cannot still compare equal.
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        {
            const fs::OpenedFile out = fs::openRegular(path, O_WRONLY | O_CREAT | O_EXCL);
            QVERIFY2(out.ok(), qPrintable(out.error));
            QVERIFY(fs::writeAll(out.fd.get(), bytes).ok);
        }
        const fs::OpenedFile in = fs::openRegular(path, O_RDONLY);
        QVERIFY(in.ok());
        // readAll starts at the descriptor's current position rather than at zero, which is why
        // the expected bytes start at startAt.
        QCOMPARE(::lseek(in.fd.get(), startAt, SEEK_SET), off_t(startAt));
        const fs::ReadResult read = fs::readAll(in.fd.get(), limit);
        QVERIFY(read.ok);
        QCOMPARE(read.data, bytes.mid(startAt, limit));
    }

    void failuresComeInWords()
    {
        // Reading what was opened for writing only.
        QTemporaryDir tmp;
        const fs::OpenedFile out = fs::openRegular(tmp.filePath("f"), O_WRONLY | O_CREAT | O_EXCL);
        QVERIFY(out.ok());
        // A descriptor opened write-only cannot be read, so readAll fails with EBADF and its text.
        const fs::ReadResult read = fs::readAll(out.fd.get(), 10);
        QVERIFY(!read.ok);
        QCOMPARE(read.errorCode, EBADF);
        QCOMPARE(read.error, QStringLiteral("Bad file descriptor"));

        // Writing to a full device.
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        // Where /dev/full cannot be opened, the write check is skipped and the rest still runs.
        if (full >= 0) {
            fs::FileDescriptor owner(full);
            const fs::WriteResult write = fs::writeAll(owner.get(), "abc");
            QVERIFY(!write.ok);
            QCOMPARE(write.errorCode, ENOSPC);
            QCOMPARE(write.error, QStringLiteral("No space left on device"));
        }
        QCOMPARE(fs::describeErrno(ENOENT), QStringLiteral("No such file or directory"));
        // Block devices share the words "a device" with character devices such as /dev/null.
        QCOMPARE(fs::describeFileType(S_IFSOCK), QStringLiteral("a socket"));
        QCOMPARE(fs::describeFileType(S_IFBLK), QStringLiteral("a device"));
    }

    void descriptorOwnerClosesOnce()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        fs::FileDescriptor readEnd(fds[0]);
        {
            fs::FileDescriptor writeEnd(fds[1]);
            // Moving leaves writeEnd invalid, so only moved closes fds[1] when the block ends.
            fs::FileDescriptor moved(std::move(writeEnd));
            QVERIFY(!writeEnd.isValid());
            QCOMPARE(moved.get(), fds[1]);
        }
        // The write end is closed: the read end sees the end of the pipe.
        char c;
        // A read returns 0 only once no write end stays open, which shows the owner closed fds[1].
        QCOMPARE(::read(readEnd.get(), &c, 1), ssize_t(0));
        QVERIFY(readEnd.close().ok);
        QVERIFY(!readEnd.isValid());
        // A second close reports EBADF instead of closing whatever number the system handed out
        // since.
        const fs::FileResult again = readEnd.close(); // nothing left to close
        QVERIFY(!again.ok);
        QCOMPARE(again.errorCode, EBADF);
        QCOMPARE(again.error, fs::describeErrno(EBADF));
        // fcntl failing on the raw number confirms fds[0] is really closed.
        QCOMPARE(::fcntl(fds[0], F_GETFD), -1);
    }

    // Whether a write after the work began would give the file a time of its
    // own. A time of whole seconds may stand for any moment of its second.
    void fileTimeLiesBeforeTheWork_data()
    {
        QTest::addColumn<qint64>("stampNs");
        QTest::addColumn<qint64>("startedNs");
        QTest::addColumn<bool>("before");
        // t is 1.7e18 nanoseconds, well inside qint64.
        constexpr qint64 S = 1'000'000'000;
        const qint64 t = 1'700'000'000 * S; // a whole second
        // With a stamp in nanoseconds the clock's lag is 50 ms: a start 50,000,000 ns after the
        // stamp counts as before, 49,999,999 ns does not.
        QTest::newRow("nanoseconds, long before") << t + 123 << t + 10 * S << true;
        QTest::newRow("nanoseconds, just past the clock's lag")
            << t + 123 << t + 123 + 50'000'000 << true;
        QTest::newRow("nanoseconds, within the clock's lag")
            << t + 123 << t + 123 + 49'999'999 << false;
        QTest::newRow("nanoseconds, after the start") << t + 5 * S << t + S << false;
        // A stamp of exactly t stands for any moment up to t + S - 1, so the lag counts from
        // there: t + S - 1 + 50,000,000 is before, while t + S and t + S/2 are not.
        QTest::newRow("whole seconds, long before") << t << t + 10 * S << true;
        QTest::newRow("whole seconds, the work began within that second")
            << t << t + S / 2 << false;
        QTest::newRow("whole seconds, the work began right after that second")
            << t << t + S << false;
        QTest::newRow("whole seconds, that second and the clock's lag before the work")
            << t << t + S - 1 + 50'000'000 << true;
    }
    void fileTimeLiesBeforeTheWork()
    {
        QFETCH(qint64, stampNs);
        QFETCH(qint64, startedNs);
        QFETCH(bool, before);
        QCOMPARE(fs::stampedBefore(stampNs, startedNs), before);
    }
};

// The file layer needs no GUI, so the test runs without a QApplication.
QTEST_GUILESS_MAIN(TestFileIo)
#include "test_fileio.moc"
