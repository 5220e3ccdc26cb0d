// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs/fileio.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs {

namespace {

// Wraps POSIX file calls in result structs that carry ok, the errno value and its text, built by
// resultOf, failedRead and describeErrno. FileDescriptor owns one descriptor and closes it on
// reset. openRegular uses it to open only regular files, checking the type both before and after
// open(). Reads and writes loop over short counts and retry EINTR. stat times become FileStamp
// nanoseconds, which isSettled and stampedBefore compare with nowNs; the only shared state is a
// per-thread count of opened files.
EntryInfo entryInfoOf(const struct stat &st)
{
    EntryInfo info;
    info.errorCode = 0;
    info.mode = st.st_mode;
    info.size = st.st_size;
    info.accessed = st.st_atim;
    info.modified = st.st_mtim;
    info.changed = st.st_ctim;
    info.inode = st.st_ino;
    info.device = st.st_dev;
    info.linkCount = st.st_nlink;
    return info;
}

// The chunk size readAll uses when the size is unknown or the expected bytes are used up.
constexpr qint64 ReadBlock = 64 * 1024;

// Counts successful opens by openRegular on the calling thread only; other threads keep their own
// counts.
thread_local qint64 t_filesOpened = 0;

// A read that failed with the present errno: no data, the error in words.
ReadResult failedRead()
{
    ReadResult result;
    result.ok = false;
    // errno is taken first because describeErrno makes further library calls.
    result.errorCode = errno;
    result.error = describeErrno(result.errorCode);
    return result;
}

// The outcome of a call that answers 0 or -1 and errno.
FileResult resultOf(int answer)
{
    FileResult result;
    if (answer != 0) {
        result.ok = false;
        result.errorCode = errno;
        result.error = describeErrno(result.errorCode);
    }
    return result;
}

} // namespace

// The source is left holding -1, so it no longer owns the descriptor.
FileDescriptor::FileDescriptor(FileDescriptor &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other)
        reset(std::exchange(other.m_fd, -1));
    return *this;
}

int FileDescriptor::release()
{
    // The caller takes over the descriptor, which is not closed here.
    return std::exchange(m_fd, -1);
}

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

FileResult FileDescriptor::close()
{
    // The holder is cleared before closing, so even a failed close leaves nothing to close again.
    const int fd = std::exchange(m_fd, -1);
    if (fd < 0) {
        errno = EBADF;
        // Closing an empty holder reports EBADF instead of success.
        return resultOf(-1);
    }
    return resultOf(::close(fd));
}

OpenedFile openRegular(const QByteArray &path, int flags, Links links, mode_t createMode)
{
    OpenedFile file;
    // Closes whatever was opened and reports errorCode 0 with notAFile set, so callers can tell a
    // wrong type from a system error.
    const auto refuse = [&file](const struct stat &st) {
        file.fd.reset();
        file.info = entryInfoOf(st);
        file.errorCode = 0;
        file.notAFile = describeFileType(st.st_mode);
        file.error = QStringLiteral("it is %1, not a file").arg(file.notAFile);
        return std::move(file);
    };
    const auto fail = [&file](int code) {
        file.fd.reset();
        file.errorCode = code;
        file.error = describeErrno(code);
        return std::move(file);
    };

    // A pipe or a device is never opened: opening one can wait forever or
    // act (a tape rewinds). What is missing is left to open() to report, or
    // to create.
    struct stat st;
    const int looked =
        links == Links::Refuse ? ::lstat(path.constData(), &st) : ::stat(path.constData(), &st);
    // When the look fails, for example because the entry is missing, open() below reports it or
    // creates the file.
    if (looked == 0 && !S_ISREG(st.st_mode))
        return refuse(st);

    // O_NONBLOCK keeps open() from waiting on a pipe that was swapped in after the look.
    int openFlags = flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::Refuse)
        openFlags |= O_NOFOLLOW;
    file.fd.reset(::open(path.constData(), openFlags, createMode));
    if (!file.fd.isValid()) {
        const int code = errno;
        // A link that appeared since the look.
        if (code == ELOOP && links == Links::Refuse && ::lstat(path.constData(), &st) == 0 &&
            S_ISLNK(st.st_mode))
            return refuse(st);
        return fail(code);
    }
    // Counted as soon as open() succeeds, even if the file is then refused.
    ++t_filesOpened;
    // The name may have been replaced between the look and the open.
    if (::fstat(file.fd.get(), &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return refuse(st);
    file.info = entryInfoOf(st);
    // The caller keeps O_NONBLOCK only when it asked for it.
    if ((flags & O_NONBLOCK) == 0) {
        const int now = ::fcntl(file.fd.get(), F_GETFL);
        if (now == -1 || ::fcntl(file.fd.get(), F_SETFL, now & ~O_NONBLOCK) == -1)
            return fail(errno);
    }
    return file;
}

qint64 filesOpenedOnThisThread()
{
    return t_filesOpened;
}

ReadCount readFully(int fd, char *buffer, qint64 size)
{
    ReadCount count;
    while (count.size < size) {
        const ssize_t n = ::read(fd, buffer + count.size, size_t(size - count.size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            count.ok = false;
            count.errorCode = code;
            count.error = describeErrno(code);
            // errno is restored after describeErrno so that callers can still read it.
            errno = code;
            return count;
        }
        if (n == 0)
            break;
        count.size += n;
    }
    return count;
}

ReadResult readAll(int fd, qint64 limit)
{
    ReadResult result;
    // The file's size, where known, makes one read of the right size; a file
    // that grows meanwhile is read on in blocks.
    struct stat st;
    qint64 expected = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        // An unseekable descriptor gives -1 here, which counts as position 0.
        expected = st.st_size - (at > 0 ? at : 0);
    }
    QByteArray &data = result.data;
    for (;;) {
        // One byte more than expected shows the end without another call.
        const qint64 want = expected - data.size() + 1;
        // For a 100-byte file read from position 0, want is 101 and the first read returns 100 <
        // 101, which ends the loop. With limit 50, room is 50, and on the next turn limit minus
        // size is 0, so the data stops at the limit with ok still set.
        const qint64 room = std::min<qint64>(limit - data.size(), want > 1 ? want : ReadBlock);
        if (room <= 0)
            break;
        const qsizetype had = data.size();
        data.resize(had + room);
        const ReadCount got = readFully(fd, data.data() + had, room);
        if (!got.ok) {
            // On a failure the bytes read so far are dropped.
            ReadResult failed;
            failed.ok = false;
            failed.errorCode = got.errorCode;
            failed.error = got.error;
            return failed;
        }
        data.resize(had + got.size);
        if (got.size < room)
            break; // the end of the file
    }
    return result;
}

WriteResult writeAll(int fd, QByteArrayView bytes)
{
    WriteResult result;
    const char *data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return resultOf(-1);
        }
        data += n;
        left -= n;
    }
    return result;
}

ReadResult readAt(int fd, qint64 offset, qint64 size)
{
    ReadResult result;
    result.data.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, result.data.data() + done, size_t(size - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failedRead();
        }
        if (n == 0)
            break;
        done += n;
    }
    result.data.truncate(done);
    return result;
}

FileResult syncFile(int fd)
{
    return resultOf(::fsync(fd));
}

FileResult syncAndClose(FileDescriptor &fd)
{
    FileResult synced = resultOf(::fsync(fd.get()));
    if (!synced.ok) {
        // The descriptor is still closed, but the fsync error is what is reported.
        fd.reset();
        return synced;
    }
    return fd.close();
}

FileResult syncFolder(const QByteArray &folder)
{
    const FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened is reported as success.
    if (!fd.isValid())
        return {};
    FileResult synced = resultOf(::fsync(fd.get()));
    // File systems that refuse fsync on a folder give EINVAL or EROFS, and these count as success.
    if (!synced.ok && (synced.errorCode == EINVAL || synced.errorCode == EROFS))
        return {};
    return synced;
}

FileResult truncateFile(int fd, qint64 size)
{
    return resultOf(::ftruncate(fd, off_t(size)));
}

FileResult setPermissions(int fd, mode_t mode)
{
    return resultOf(::fchmod(fd, mode));
}

FileResult tryLockExclusive(int fd)
{
    for (;;) {
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; only EINTR is
        // retried.
        const int answer = ::flock(fd, LOCK_EX | LOCK_NB);
        if (answer == 0 || errno != EINTR)
            return resultOf(answer);
    }
}

void adviseSequential(int fd)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

EntryInfo lookAt(const QByteArray &path, Links links)
{
    struct stat st;
    const int looked =
        links == Links::Refuse ? ::lstat(path.constData(), &st) : ::stat(path.constData(), &st);
    if (looked != 0) {
        EntryInfo missing;
        missing.errorCode = errno;
        // Only errorCode is set on failure.
        return missing;
    }
    return entryInfoOf(st);
}

std::unique_ptr<QIODevice> deviceFromStart(int fd)
{
    ::lseek(fd, 0, SEEK_SET);
    auto file = std::make_unique<QFile>();
    // The caller keeps owning fd, and reading starts at byte 0 because of the seek above.
    file->open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    return file;
}

FileResult changeFolder(const QString &folder)
{
    return resultOf(::chdir(toNative(folder).constData()));
}

FileResult removeEntry(const QByteArray &path)
{
    return resultOf(::unlink(path.constData()));
}

FileResult linkEntry(const QByteArray &from, const QByteArray &to)
{
    return resultOf(::link(from.constData(), to.constData()));
}

FileResult renameEntry(const QByteArray &from, const QByteArray &to)
{
    return resultOf(::rename(from.constData(), to.constData()));
}

FileResult renameEntryNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // EINVAL and ENOSYS mean the kernel or file system lacks RENAME_NOREPLACE, so the code falls
    // back to link and unlink; link fails on an existing target, so no file is replaced.
    if (errno != EINVAL && errno != ENOSYS)
        return resultOf(-1);
    if (::link(from.constData(), to.constData()) != 0)
        return resultOf(-1);
    if (::unlink(from.constData()) == 0)
        return {};
    // The unlink error is kept before the new link is removed, so that the later call cannot
    // change it and the file keeps only its old name.
    FileResult removed = resultOf(-1);
    ::unlink(to.constData());
    return removed;
}

FileStamp fileStamp(const QString &path)
{
    return stampOf(lookAt(path, Links::Follow));
}

FileStamp stampOf(const EntryInfo &info)
{
    FileStamp s;
    if (!info.isRegular())
        return s;
    s.regular = true;
    s.size = info.size;
    // tv_sec 5 with tv_nsec 250 gives 5'000'000'250.
    s.modifiedNs = qint64(info.modified.tv_sec) * 1'000'000'000 + info.modified.tv_nsec;
    s.changedNs = qint64(info.changed.tv_sec) * 1'000'000'000 + info.changed.tv_nsec;
    s.inode = info.inode;
    s.device = info.device;
    return s;
}

bool isSettled(const FileStamp &stamp)
{
    // llabs makes a stamp more than 2 s in the future count as settled too.
    return std::llabs(nowNs() - stamp.modifiedNs) >= 2'000'000'000LL;
}

qint64 nowNs()
{
    // Only millisecond resolution, scaled to nanoseconds.
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000;
}

bool stampedBefore(qint64 stampNs, qint64 startedNs)
{
    constexpr qint64 StampLagNs = 50'000'000;
    constexpr qint64 SecondNs = 1'000'000'000;
    // The last moment the file system could have given this time.
    const qint64 latestNs = stampNs % SecondNs == 0 ? stampNs + SecondNs - 1 : stampNs;
    return latestNs <= startedNs - StampLagNs;
}

QString describeFileType(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    // openRegular puts this text into its message: "it is a pipe, not a file".
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

Q_LOGGING_CATEGORY(lcFiles, "tarvo.files", QtInfoMsg)

void logFailure(const QString &text)
{
    qCWarning(lcFiles).noquote() << text;
}

void setError(QString *error, const QString &text)
{
    // A null pointer means the caller does not want the text.
    if (error)
        *error = text;
}

QString describeErrno(int code)
{
    char buffer[256];
    // The GNU strerror_r: gives a text that may or may not be in buffer.
    const char *text = ::strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace fs
