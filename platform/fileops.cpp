#include "platform/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString quoted(const QString &path)
{
    return QStringLiteral("\u201C%1\u201D").arg(path);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

void setErrno(QString *error, const QString &what, int code)
{
    setError(error, QStringLiteral("%1: %2").arg(what, qt_error_string(code)));
}

bool entryExists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool copyByReading(int in, int out)
{
    constexpr size_t BufferSize = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), BufferSize);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(out, buffer.get(), size_t(n)))
            return false;
    }
}

// Copies the rest of `in` to `out`. The kernel copies without a trip through
// user memory where it can; where it cannot (another file system type, an old
// kernel) a plain read/write loop does the work.
bool copyData(int in, int out, off_t size)
{
    off_t done = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0) {
            // Some file systems answer 0 without copying anything.
            if (done == 0 && size > 0)
                return copyByReading(in, out);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EPERM || errno == EBADF))
            return copyByReading(in, out);
        return false;
    }
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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

bool StagedCopy::flush(QString *error)
{
    if (!isValid()) {
        setError(error, QStringLiteral("Nothing to write"));
        return false;
    }
    if (!m_flushed) {
        m_flushed = true;
        m_flushError = ::fsync(m_fd) == 0 ? 0 : errno;
    }
    if (m_flushError != 0)
        setErrno(error, QStringLiteral("Cannot write the copy"), m_flushError);
    return m_flushError == 0;
}

StagedCopy StagedCopy::stage(const QString &src, const QString &dstFolder, QString *error)
{
    StagedCopy staged;
    const QByteArray srcPath = QFile::encodeName(src);
    FdCloser in{::open(srcPath.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) {
        setErrno(error, QStringLiteral("Cannot read %1").arg(quoted(src)), errno);
        return staged;
    }
    struct stat st;
    if (::fstat(in.fd, &st) != 0) {
        setErrno(error, QStringLiteral("Cannot read %1").arg(quoted(src)), errno);
        return staged;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("Cannot read %1: it is not a file").arg(quoted(src)));
        return staged;
    }
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // An unnamed file vanishes by itself if we fail or crash; a hidden named
    // one is the fallback for file systems without them.
    const QByteArray folder =
        QFile::encodeName(dstFolder.isEmpty() ? QStringLiteral(".") : dstFolder);
    staged.m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (staged.m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray tmpl = folder;
        if (!tmpl.endsWith('/'))
            tmpl += '/';
        tmpl += ".tarvo-copy-XXXXXX";
        staged.m_fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (staged.m_fd >= 0) {
            staged.m_tempPath = tmpl;
            ::fchmod(staged.m_fd, 0666 & ~currentUmask());
        }
    }
    if (staged.m_fd < 0) {
        setErrno(error, QStringLiteral("Cannot write in %1").arg(quoted(dstFolder)), errno);
        return staged;
    }

    staged.m_size = st.st_size;
    if (!copyData(in.fd, staged.m_fd, st.st_size)) {
        setErrno(error, QStringLiteral("Cannot copy %1").arg(quoted(src)), errno);
        staged.discard();
        return staged;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(staged.m_fd, times);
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
                c->flush(nullptr);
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

CopyResult StagedCopy::commit(const QString &dst, QString *error)
{
    if (!isValid()) {
        setError(error, QStringLiteral("Nothing to copy to %1").arg(quoted(dst)));
        return CopyResult::Failed;
    }
    const QByteArray dstPath = QFile::encodeName(dst);
    CopyResult result = CopyResult::Failed;
    // Only data that is on the disk gets a name: a crash never leaves a
    // picture name on a half-written file.
    if (!flush(nullptr)) {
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
        bool exists = false;
        QString why;
        if (renameNoReplace(QFile::decodeName(m_tempPath), dst, &why, &exists)) {
            m_tempPath.clear();
            result = CopyResult::Copied;
        } else if (exists) {
            result = CopyResult::TargetExists;
        } else {
            setError(error, why);
        }
    }
    if (result == CopyResult::TargetExists)
        setError(error, QStringLiteral("%1 already exists").arg(quoted(dst)));
    discard();
    return result;
}

CopyResult copyNoReplace(const QString &src, const QString &dst, QString *error)
{
    // Not worth copying when the name is taken already; commit() decides for
    // good.
    if (entryExists(QFile::encodeName(dst))) {
        setError(error, QStringLiteral("%1 already exists").arg(quoted(dst)));
        return CopyResult::TargetExists;
    }
    StagedCopy staged = StagedCopy::stage(src, QFileInfo(dst).path(), error);
    if (!staged.isValid())
        return CopyResult::Failed;
    return staged.commit(dst, error);
}

bool renameNoReplace(const QString &from, const QString &to, QString *error, bool *targetExists)
{
    if (targetExists)
        *targetExists = false;
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    int code = 0;
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // A file system that does not know the flag: a hard link cannot
        // replace anything either.
        if (::link(f.constData(), t.constData()) == 0) {
            if (::unlink(f.constData()) == 0)
                return true;
            code = errno;
            ::unlink(t.constData());
        } else {
            code = errno;
        }
    }
    if (code == EEXIST) {
        if (targetExists)
            *targetExists = true;
        setError(error, QStringLiteral("%1 already exists").arg(quoted(to)));
        return false;
    }
    setErrno(error, QStringLiteral("Cannot rename %1 to %2").arg(quoted(from), quoted(to)), code);
    return false;
}

namespace {

// Qt puts the trash's files/ and info/ folders beside the file being trashed
// when the home trash does not exist yet, so we make it first.
bool ensureHomeTrash(QString *error)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) {
        setError(error, QStringLiteral("There is no home folder for the trash."));
        return false;
    }
    if (!QDir().mkpath(dataHome)) {
        setError(error, QStringLiteral("Cannot create %1").arg(quoted(dataHome)));
        return false;
    }
    const QString trash = dataHome + QStringLiteral("/Trash");
    for (const QString &dir :
         {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
            setErrno(error, QStringLiteral("Cannot create the trash folder %1").arg(quoted(dir)),
                     errno);
            return false;
        }
    }
    return true;
}

} // namespace

bool moveFileToTrash(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (!entryExists(native)) {
        setErrno(error, QStringLiteral("Cannot move %1 to the trash").arg(quoted(path)), ENOENT);
        return false;
    }
    if (!ensureHomeTrash(error))
        return false;
    QFile file(path);
    const bool moved = file.moveToTrash();
    const bool gone = !entryExists(native);
    if (moved && gone)
        return true;
    if (!moved) {
        setError(error, QStringLiteral("Cannot move %1 to the trash: %2")
                            .arg(quoted(path), file.errorString()));
    } else {
        setError(error, QStringLiteral("%1 is still in its folder after the move to the trash")
                            .arg(quoted(path)));
    }
    return false;
}

} // namespace platform
