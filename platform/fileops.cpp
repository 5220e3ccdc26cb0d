#include "platform/fileops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Hidden name of a copy being written where the file system has no unnamed
// files; mkostemp() adds six letters or digits.
constexpr char CopyTempPrefix[] = ".tarvo-copy-";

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

QString entryKind(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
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

StagedCopy StagedCopy::stage(const QString &src, const QString &dstFolder, QString *error,
                             QString *notAFile)
{
    StagedCopy staged;
    if (notAFile)
        notAFile->clear();
    const QByteArray srcPath = QFile::encodeName(src);
    auto refuse = [&](const QString &kind) {
        if (notAFile)
            *notAFile = kind;
        setError(error,
                 QStringLiteral("Cannot read %1: it is %2, not a file").arg(quoted(src), kind));
    };
    // Only a regular file that is no link is read: a link can point anywhere
    // (a key, a password file), and opening a pipe or a device can wait
    // forever or have effects of its own. The look before opening keeps
    // devices unopened; the look at what was opened settles it.
    struct stat st;
    if (::lstat(srcPath.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        refuse(entryKind(st.st_mode));
        return staged;
    }
    FdCloser in{::open(srcPath.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) {
        const int code = errno;
        if (code == ELOOP && ::lstat(srcPath.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            refuse(entryKind(st.st_mode));
        else
            setErrno(error, QStringLiteral("Cannot read %1").arg(quoted(src)), code);
        return staged;
    }
    if (::fstat(in.fd, &st) != 0) {
        setErrno(error, QStringLiteral("Cannot read %1").arg(quoted(src)), errno);
        return staged;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse(entryKind(st.st_mode));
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

int removeCopyLeftovers(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    const size_t prefixLength = sizeof CopyTempPrefix - 1;
    int removed = 0;
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strncmp(name, CopyTempPrefix, prefixLength) != 0)
            continue;
        const char *suffix = name + prefixLength;
        if (std::strlen(suffix) != 6 ||
            !std::all_of(suffix, suffix + 6, [](char c) { return std::isalnum((unsigned char)c); }))
            continue;
        // Only our own regular files, never through a link; one that another
        // instance is still writing holds a lock.
        FdCloser fd{::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
        struct stat st;
        if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::unlinkat(dirFd, name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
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

// Qt 6.4's QFile::moveToTrash() tries other .trashinfo names for as long as
// creating one fails, and for a long name every attempt fails: the name plus
// ".trashinfo" (and "-0001" when the name is in the trash already) is more
// than a file system allows. Such names go through our own move.
constexpr qsizetype LongestNameForQt = NAME_MAX - qsizetype(sizeof ".trashinfo" - 1) - 5;

// A folder of the trash that we own: made now, or there already as a folder
// of ours (no link, our owner).
bool makeOwnFolder(const QByteArray &dir)
{
    if (::mkdir(dir.constData(), 0700) == 0)
        return true;
    struct stat st;
    return errno == EEXIST && ::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid();
}

struct TrashFolder {
    QByteArray dir;      // holds files/ and info/
    QByteArray infoPath; // the Path= of the file, before escaping
};

// The trash that Qt would choose, so that long and short names end up in
// the same place: for a file outside the home's file system the trash at
// the top of its own file system ($topdir/.Trash/$uid if an administrator
// made $topdir/.Trash, else $topdir/.Trash-$uid), otherwise the home trash.
TrashFolder trashFolderFor(const QString &absolutePath)
{
    const QStorageInfo source(absolutePath);
    const QStorageInfo home(QDir::homePath());
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray nativePath = QFile::encodeName(absolutePath);
    if (source.isValid() && source != home) {
        const QByteArray top = QFile::encodeName(source.rootPath());
        const QByteArray topSlash = top.endsWith('/') ? top : top + '/';
        QByteArray relative = nativePath;
        if (top != "/" && nativePath.startsWith(topSlash))
            relative = nativePath.mid(topSlash.size());
        const QByteArray shared = topSlash + ".Trash";
        struct stat st;
        if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            (st.st_mode & S_ISVTX) && ::access(shared.constData(), W_OK) == 0 &&
            makeOwnFolder(shared + '/' + uid)) {
            return {shared + '/' + uid, relative};
        }
        const QByteArray own = topSlash + ".Trash-" + uid;
        if (makeOwnFolder(own))
            return {own, relative};
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {QFile::encodeName(dataHome + QStringLiteral("/Trash")), nativePath};
}

// `name` cut to at most `bytes` bytes without splitting a UTF-8 character.
QByteArray cutName(const QByteArray &name, qsizetype bytes)
{
    if (name.size() <= bytes)
        return name;
    qsizetype end = bytes;
    while (end > 0 && (uchar(name.at(end)) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

// The freedesktop.org move for names too long for Qt: the file goes into
// the trash under a shorter name of its own, "<start of the name>~<n><ext>",
// with an info file of that name made first (O_EXCL, so that no other
// program can take it) whose Path= keeps the whole original path.
bool moveLongNameToTrash(const QString &path, QString *error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const TrashFolder trash = trashFolderFor(absolute);
    const QByteArray files = trash.dir + "/files/";
    const QByteArray info = trash.dir + "/info/";
    for (const QByteArray &dir : {trash.dir, files, info}) {
        if (!makeOwnFolder(dir)) {
            setErrno(error,
                     QStringLiteral("Cannot use the trash folder %1")
                         .arg(quoted(QFile::decodeName(dir))),
                     errno == 0 || errno == EEXIST ? EACCES : errno);
            return false;
        }
    }

    const QByteArray name = QFile::encodeName(QFileInfo(absolute).fileName());
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QByteArray();
    const QByteArray stem = cutName(name.left(name.size() - extension.size()), 160);
    const QByteArray content =
        "[Trash Info]\nPath=" + trash.infoPath.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8() +
        "\n";

    for (int n = 1; n <= 1000; ++n) {
        const QByteArray trashedName = stem + '~' + QByteArray::number(n) + extension;
        const QByteArray infoFile = info + trashedName + ".trashinfo";
        const int fd = ::open(infoFile.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            setErrno(error, QStringLiteral("Cannot move %1 to the trash").arg(quoted(path)), errno);
            return false;
        }
        const bool written = writeAll(fd, content.constData(), size_t(content.size()));
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.constData());
            setErrno(error, QStringLiteral("Cannot move %1 to the trash").arg(quoted(path)),
                     writeError);
            return false;
        }
        bool taken = false;
        QString why;
        if (renameNoReplace(path, QFile::decodeName(files + trashedName), &why, &taken))
            return true;
        ::unlink(infoFile.constData());
        if (!taken) {
            setError(error,
                     QStringLiteral("Cannot move %1 to the trash: %2").arg(quoted(path), why));
            return false;
        }
    }
    setError(
        error,
        QStringLiteral("Cannot move %1 to the trash: no free name in the trash").arg(quoted(path)));
    return false;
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
    if (QFile::encodeName(QFileInfo(path).fileName()).size() > LongestNameForQt) {
        if (!moveLongNameToTrash(path, error))
            return false;
        if (!entryExists(native))
            return true;
        setError(error, QStringLiteral("%1 is still in its folder after the move to the trash")
                            .arg(quoted(path)));
        return false;
    }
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
