// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs/fileops.h"
#include "fs/fileio.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/filenames.h"
#include "fs/listing.h"

namespace fs {

namespace {

// Hidden name of a copy being written where the file system has no unnamed
// files; mkostemp() adds six letters or digits.
constexpr char CopyTempPrefix[] = ".tarvo-copy-";

// A copy or rename that failed: logged, and the reason told to the caller.
// A taken name is an answer, not a failure: the callers choose another.
void fail(QString *error, const QString &text)
{
    logFailure(text);
    setError(error, text);
}

void setErrno(QString *error, const QString &what, int code)
{
    fail(error, QStringLiteral("%1: %2").arg(what, describeErrno(code)));
}

bool entryExists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The two ends of a copy: named at the call, so they cannot be swapped.
struct CopyEnds {
    int from;
    int to;
};

bool copyByReading(CopyEnds ends)
{
    constexpr size_t BufferSize = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ReadCount got = readFully(ends.from, buffer.get(), BufferSize);
        if (!got.ok) {
            errno = got.errorCode; // the caller tells why
            return false;
        }
        if (got.size == 0)
            return true;
        if (!writeAll(ends.to, QByteArrayView(buffer.get(), got.size)).ok)
            return false;
    }
}

// Copies the rest of `in` to `out`. The kernel copies without a trip through
// user memory where it can; where it cannot (another file system type, an old
// kernel) a plain read/write loop does the work.
bool copyData(CopyEnds ends, off_t size)
{
    off_t done = 0;
    for (;;) {
        const ssize_t n =
            ::copy_file_range(ends.from, nullptr, ends.to, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0) {
            // Some file systems answer 0 without copying anything.
            if (done == 0 && size > 0)
                return copyByReading(ends);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EPERM || errno == EBADF))
            return copyByReading(ends);
        return false;
    }
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

StagedCopy::StagedCopy(StagedCopy &&other) noexcept
{
    *this = std::move(other);
}

StagedCopy &StagedCopy::operator=(StagedCopy &&other) noexcept
{
    if (this != &other) {
        discard();
        m_fd = std::exchange(other.m_fd, -1);
        m_tempPath = std::exchange(other.m_tempPath, QByteArray());
        m_size = std::exchange(other.m_size, 0);
        m_flushed = std::exchange(other.m_flushed, false);
        m_flushError = std::exchange(other.m_flushError, 0);
        m_error = std::exchange(other.m_error, QString());
        m_notAFile = std::exchange(other.m_notAFile, QString());
    }
    return *this;
}

StagedCopy::~StagedCopy()
{
    discard();
}

void StagedCopy::discard()
{
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
        m_tempPath.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_size = 0;
    m_flushed = false;
    m_flushError = 0;
}

FileResult StagedCopy::flush()
{
    FileResult flushed;
    if (!isValid()) {
        flushed.ok = false;
        flushed.errorCode = EBADF;
        flushed.error = QStringLiteral("Nothing to write");
        return flushed;
    }
    if (!m_flushed) {
        m_flushed = true;
        m_flushError = ::fsync(m_fd) == 0 ? 0 : errno;
    }
    if (m_flushError != 0) {
        flushed.ok = false;
        flushed.errorCode = m_flushError;
        flushed.error = describeErrno(m_flushError);
    }
    return flushed;
}

StagedCopy StagedCopy::stage(const QString &src, const QString &dstFolder)
{
    StagedCopy staged;
    QString *const error = &staged.m_error;
    const QByteArray srcPath = toNative(src);
    auto refuse = [&](const QString &kind) {
        staged.m_notAFile = kind;
        fail(error, QStringLiteral("Cannot read %1: it is %2, not a file").arg(quoted(src), kind));
    };
    // Only a regular file that is no link is read: a link can point anywhere
    // (a key, a password file), and opening a pipe or a device can wait
    // forever or have effects of its own.
    const OpenedFile source = openRegular(srcPath, O_RDONLY);
    if (!source.ok()) {
        if (!source.notAFile.isEmpty())
            refuse(source.notAFile);
        else
            setErrno(error, QStringLiteral("Cannot read %1").arg(quoted(src)), source.errorCode);
        return staged;
    }
    const int in = source.fd.get();
    const EntryInfo &st = source.info;
    adviseSequential(in);

    // An unnamed file vanishes by itself if we fail or crash; a hidden named
    // one is the fallback for file systems without them.
    const QByteArray folder = toNative(dstFolder.isEmpty() ? QStringLiteral(".") : dstFolder);
    staged.m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (staged.m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray tmpl = folder;
        if (!tmpl.endsWith('/'))
            tmpl += '/';
        tmpl += CopyTempPrefix;
        tmpl += "XXXXXX";
        staged.m_fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (staged.m_fd >= 0) {
            staged.m_tempPath = tmpl;
            ::fchmod(staged.m_fd, 0666 & ~currentUmask());
            // Tells removeCopyLeftovers() in another instance that this one
            // is still being written.
            ::flock(staged.m_fd, LOCK_EX | LOCK_NB);
        }
    }
    if (staged.m_fd < 0) {
        setErrno(error, QStringLiteral("Cannot write in %1").arg(quoted(dstFolder)), errno);
        return staged;
    }

    staged.m_size = st.size;
    if (!copyData({.from = in, .to = staged.m_fd}, st.size)) {
        setErrno(error, QStringLiteral("Cannot copy %1").arg(quoted(src)), errno);
        staged.discard();
        return staged;
    }
    // The copy keeps the time the picture was taken, or it is no copy.
    const struct timespec times[2] = {st.accessed, st.modified};
    if (::futimens(staged.m_fd, times) != 0) {
        setErrno(error, QStringLiteral("Cannot give the copy of %1 its time").arg(quoted(src)),
                 errno);
        staged.discard();
        return staged;
    }
    // Let the disk start on it now; commit() waits for the rest.
    ::sync_file_range(staged.m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return staged;
}

void StagedCopy::flushAll(const QList<StagedCopy *> &copies)
{
    // syncfs() makes everything durable with one journal commit and one
    // cache flush; waiting on each file's range then picks up that file's
    // own write errors without another flush.
    int fd = -1;
    for (StagedCopy *c : copies) {
        if (c->isValid() && !c->m_flushed) {
            fd = c->m_fd;
            break;
        }
    }
    if (fd < 0)
        return;
    if (::syncfs(fd) != 0) {
        for (StagedCopy *c : copies) {
            if (c->isValid())
                c->flush();
        }
        return;
    }
    for (StagedCopy *c : copies) {
        if (!c->isValid() || c->m_flushed)
            continue;
        c->m_flushed = true;
        c->m_flushError = ::sync_file_range(c->m_fd, 0, 0,
                                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                SYNC_FILE_RANGE_WAIT_AFTER) == 0
                              ? 0
                              : errno;
    }
}

CopyOutcome StagedCopy::commit(const QString &dst)
{
    CopyOutcome outcome;
    QString *const error = &outcome.error;
    if (!isValid()) {
        fail(error, QStringLiteral("Nothing to copy to %1").arg(quoted(dst)));
        return outcome;
    }
    const QByteArray dstPath = toNative(dst);
    CopyResult result = CopyResult::Failed;
    // Only data that is on the disk gets a name: a crash never leaves a
    // picture name on a half-written file.
    if (!flush().ok) {
        setErrno(error, QStringLiteral("Cannot write %1").arg(quoted(dst)), m_flushError);
    } else if (m_tempPath.isEmpty()) {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", m_fd);
        if (::linkat(AT_FDCWD, procPath, AT_FDCWD, dstPath.constData(), AT_SYMLINK_FOLLOW) == 0)
            result = CopyResult::Copied;
        else if (errno == EEXIST)
            result = CopyResult::TargetExists;
        else
            setErrno(error, QStringLiteral("Cannot create %1").arg(quoted(dst)), errno);
    } else {
        const RenameOutcome renamed = renameNoReplace(fromNative(m_tempPath), dst);
        if (renamed.ok) {
            m_tempPath.clear();
            result = CopyResult::Copied;
        } else if (renamed.targetExists) {
            result = CopyResult::TargetExists;
        } else {
            setError(error, renamed.error);
        }
    }
    if (result == CopyResult::TargetExists)
        setError(error, QStringLiteral("%1 already exists").arg(quoted(dst)));
    outcome.result = result;
    discard();
    return outcome;
}

int removeCopyLeftovers(const QString &folder)
{
    const QByteArray native = toNative(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Nothing to clean where the folder cannot be read; the reason is
    // logged, and whoever writes there next meets it too.
    auto cannotRead = [&](int code) {
        qCWarning(lcListing, "Cannot look for cut-short copies in %s: %s",
                  qUtf8Printable(displayName(fromNative(native))),
                  qUtf8Printable(describeErrno(code)));
    };
    DIR *dir = ::opendir(native.constData());
    if (!dir) {
        cannotRead(errno);
        return 0;
    }
    const int dirFd = ::dirfd(dir);
    const size_t prefixLength = sizeof CopyTempPrefix - 1;
    int removed = 0;
    for (;;) {
        errno = 0;
        const struct dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                cannotRead(errno);
            break;
        }
        const char *name = entry->d_name;
        if (std::strncmp(name, CopyTempPrefix, prefixLength) != 0)
            continue;
        const char *suffix = name + prefixLength;
        if (std::strlen(suffix) != 6 ||
            !std::all_of(suffix, suffix + 6, [](char c) { return std::isalnum((unsigned char)c); }))
            continue;
        // Only our own regular files, never through a link; one that another
        // instance is still writing holds a lock.
        const FileDescriptor fd(
            ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!fd.isValid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::unlinkat(dirFd, name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

CopyOutcome copyNoReplace(const QString &src, const QString &dst)
{
    CopyOutcome outcome;
    // Not worth copying when the name is taken already; commit() decides for
    // good.
    if (entryExists(toNative(dst))) {
        outcome.result = CopyResult::TargetExists;
        outcome.error = QStringLiteral("%1 already exists").arg(quoted(dst));
        return outcome;
    }
    StagedCopy staged = StagedCopy::stage(src, parentPath(dst));
    if (!staged.isValid()) {
        outcome.error = staged.error();
        return outcome;
    }
    return staged.commit(dst);
}

RenameOutcome renameNoReplace(const QString &from, const QString &to)
{
    RenameOutcome outcome;
    const FileResult renamed = renameEntryNoReplace(toNative(from), toNative(to));
    if (renamed.ok) {
        outcome.ok = true;
        return outcome;
    }
    const int code = renamed.errorCode;
    if (code == EEXIST) {
        outcome.targetExists = true;
        outcome.error = QStringLiteral("%1 already exists").arg(quoted(to));
        return outcome;
    }
    setErrno(&outcome.error, QStringLiteral("Cannot rename %1 to %2").arg(quoted(from), quoted(to)),
             code);
    return outcome;
}

} // namespace fs
