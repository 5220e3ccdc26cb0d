#include "details/memofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace details {

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");
// Temporary files of a save are named "<memo file>.new-XXXXXX" beside it.
const QString TempInfix = QStringLiteral(".new-");
constexpr qint64 ReadBlock = 1 << 20;

QString reasonOf(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Closes the descriptor when it goes out of scope.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and reports the close's own failure (a late write error).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Opens a regular file for reading. A FIFO or device in its place is refused
// instead of blocking or reading forever.
int openRegularForReading(const QString &path, int *err)
{
    const int fd = ::open(nativePath(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *err = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char *data, qint64 size, int *err)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool pathExists(const QString &path)
{
    struct stat st;
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

// A symbolic link named as the memo file stays a link: we rewrite its target.
QString resolveMemoPath(const QString &memoPath)
{
    const QFileInfo info(memoPath);
    if (!info.isSymLink())
        return memoPath;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

void syncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // some file systems cannot sync a folder; the rename stands anyway
    ::close(fd);
}

// Reads a file's lines in blocks and hands out stretches of whole lines: each
// stretch ends just after a '\n', except the file's last line when it has no
// end. Returns false on a read error.
template<typename OnLines>
bool scanLineStretches(int fd, OnLines &&onLines, int *err)
{
    QByteArray buffer;
    qsizetype carried = 0; // bytes of an unfinished line at the buffer's front
    for (;;) {
        if (buffer.size() < carried + ReadBlock) {
            // Grow geometrically: a line without end may run for megabytes.
            if (buffer.capacity() < carried + ReadBlock)
                buffer.reserve(qMax(2 * buffer.capacity(), carried + ReadBlock));
            buffer.resize(carried + ReadBlock);
        }
        ssize_t got;
        do {
            got = ::read(fd, buffer.data() + carried, size_t(ReadBlock));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            *err = errno;
            return false;
        }
        if (got == 0) {
            if (carried > 0)
                onLines(buffer.constData(), buffer.constData() + carried);
            return true;
        }
        const char *const begin = buffer.constData();
        const qsizetype filled = carried + got;
        const void *lastEnd = ::memrchr(begin + carried, '\n', size_t(got));
        if (!lastEnd) {
            carried = filled; // one long line goes on
            continue;
        }
        const char *const stretchEnd = static_cast<const char *>(lastEnd) + 1;
        onLines(begin, stretchEnd);
        carried = filled - (stretchEnd - begin);
        std::memmove(buffer.data(), stretchEnd, size_t(carried));
    }
}

// The line [begin, end) without its '\n' and a CR before it.
QByteArray lineText(const char *begin, const char *end)
{
    if (end > begin && end[-1] == '\n')
        --end;
    if (end > begin && end[-1] == '\r')
        --end;
    return QByteArray(begin, end - begin);
}

void splitAtBars(const QByteArray &line, QList<QByteArray> *entries)
{
    qsizetype from = 0;
    while (from < line.size()) {
        const qsizetype bar = line.indexOf('|', from);
        if (bar < 0) {
            entries->append(line.mid(from));
            break;
        }
        entries->append(line.mid(from, bar - from));
        from = bar + 1;
    }
}

// Same inode, or the same bytes.
bool sameContent(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (::stat(nativePath(a).constData(), &sa) != 0 || ::stat(nativePath(b).constData(), &sb) != 0)
        return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    if (sa.st_size != sb.st_size)
        return false;
    int err = 0;
    Fd fa(openRegularForReading(a, &err));
    Fd fb(openRegularForReading(b, &err));
    if (!fa.valid() || !fb.valid())
        return false;
    QByteArray ba(ReadBlock, Qt::Uninitialized), bb(ReadBlock, Qt::Uninitialized);
    for (;;) {
        const ssize_t na = ::read(fa.get(), ba.data(), size_t(ReadBlock));
        const ssize_t nb = ::read(fb.get(), bb.data(), size_t(ReadBlock));
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(ba.constData(), bb.constData(), size_t(na)) != 0)
            return false;
    }
}

// Moves a backup left from an earlier save out of the way. One that holds the
// memo file's own content is dropped; any other is kept as "<backup>.<n>".
bool keepEarlierBackup(const QString &memoTarget, const QString &backupPath, QString *error)
{
    if (!pathExists(backupPath))
        return true;
    if (sameContent(memoTarget, backupPath)) {
        if (::unlink(nativePath(backupPath).constData()) == 0 || errno == ENOENT)
            return true;
        setError(error, QStringLiteral("The old backup %1 cannot be removed: %2")
                            .arg(QFileInfo(backupPath).fileName(), reasonOf(errno)));
        return false;
    }
    for (int n = 1; n < 10000; ++n) {
        const QString kept = backupPath + QLatin1Char('.') + QString::number(n);
        if (pathExists(kept))
            continue;
        // A link never replaces a file that appeared meanwhile; rename would.
        if (::link(nativePath(backupPath).constData(), nativePath(kept).constData()) == 0) {
            ::unlink(nativePath(backupPath).constData());
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) {
            if (!pathExists(kept) &&
                ::rename(nativePath(backupPath).constData(), nativePath(kept).constData()) == 0)
                return true;
        }
        break;
    }
    setError(error, QStringLiteral("The old backup %1 cannot be kept: %2")
                        .arg(QFileInfo(backupPath).fileName(), reasonOf(errno)));
    return false;
}

// A new file "<target>.new-XXXXXX" holding `content`, written through to the
// disk. Its name is returned in `tempPath`; on failure it is gone again.
bool writeTempBeside(const QString &target, const QByteArray &content, const struct stat *like,
                     QString *tempPath, QString *error)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    Fd fd;
    QString path;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(62)]);
        path = target + TempInfix + suffix;
        fd.reset(::open(nativePath(path).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (!fd.valid() && errno != EEXIST)
            break;
    }
    if (!fd.valid()) {
        setError(error, reasonOf(errno));
        return false;
    }
    if (like)
        ::fchmod(fd.get(), like->st_mode & 07777); // keep the memo file's permissions

    int err = 0;
    bool ok = writeAll(fd.get(), content.constData(), content.size(), &err);
    if (ok && ::fsync(fd.get()) != 0) {
        err = errno;
        ok = false;
    }
    if (ok && !fd.close()) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        fd.reset();
        ::unlink(nativePath(path).constData());
        setError(error, reasonOf(err));
        return false;
    }
    *tempPath = path;
    return true;
}

// Gives the memo file's current content the backup name as well: a hard
// link, or a copy where the file system has no links.
bool makeBackup(const QString &memoTarget, const QString &backupPath, QString *error)
{
    // No sync needed: the memo file keeps the same content until the rename.
    if (::link(nativePath(memoTarget).constData(), nativePath(backupPath).constData()) == 0)
        return true;
    if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK &&
        errno != ENOSYS) {
        setError(error, reasonOf(errno));
        return false;
    }
    int err = 0;
    Fd in(openRegularForReading(memoTarget, &err));
    if (!in.valid()) {
        setError(error, reasonOf(err));
        return false;
    }
    Fd out(::open(nativePath(backupPath).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!out.valid()) {
        setError(error, reasonOf(errno));
        return false;
    }
    QByteArray block(ReadBlock, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in.get(), block.data(), size_t(ReadBlock));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), block.constData(), n, &err)) {
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out.get()) != 0) {
        err = errno;
        ok = false;
    }
    if (ok && !out.close()) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        out.reset();
        ::unlink(nativePath(backupPath).constData());
        setError(error, reasonOf(err));
    }
    return ok;
}

} // namespace

QByteArray memoLine(const QByteArray &fileName, const QList<QByteArray> &entries)
{
    qsizetype size = fileName.size();
    for (const QByteArray &entry : entries)
        size += entry.size() + 1;
    QByteArray line;
    line.reserve(size);
    line += fileName;
    for (const QByteArray &entry : entries) {
        line += entry;
        line += '|';
    }
    for (char &c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

bool appendMemoLine(const QString &memoPath, const QByteArray &line, QString *error)
{
    Fd fd(::open(nativePath(memoPath).constData(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!fd.valid()) {
        setError(error, reasonOf(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("It is not a regular file."));
        return false;
    }
    QByteArray data;
    data.reserve(line.size() + 4);
    // A last line left without its end (an edit by hand) must not swallow ours.
    if (st.st_size > 0) {
        char last = 0;
        const int rfd = ::open(nativePath(memoPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (rfd >= 0) {
            if (::pread(rfd, &last, 1, st.st_size - 1) == 1 && last != '\n')
                data += LineEnd;
            ::close(rfd);
        }
    }
    data += line;
    data += LineEnd;

    int err = 0;
    bool ok = writeAll(fd.get(), data.constData(), data.size(), &err);
    if (ok && ::fsync(fd.get()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        // Take back a partly written line so that the file stays whole.
        if (::ftruncate(fd.get(), st.st_size) != 0)
            qWarning("memo file: cannot take back a partial line");
        setError(error, reasonOf(err));
        return false;
    }
    if (!fd.close()) {
        setError(error, reasonOf(errno));
        return false;
    }
    return true;
}

QList<QByteArray> loadMemoList(const QString &memoPath, QString *error)
{
    QList<QByteArray> lines;
    int err = 0;
    Fd fd(openRegularForReading(memoPath, &err));
    if (!fd.valid()) {
        if (err != ENOENT)
            setError(error, reasonOf(err));
        return lines;
    }
    const bool ok = scanLineStretches(
        fd.get(),
        [&lines](const char *begin, const char *end) {
            while (begin < end) {
                const void *nl = std::memchr(begin, '\n', size_t(end - begin));
                const char *lineEnd = nl ? static_cast<const char *>(nl) + 1 : end;
                lines.append(lineText(begin, lineEnd));
                begin = lineEnd;
            }
        },
        &err);
    if (!ok) {
        setError(error, reasonOf(err));
        return {};
    }
    return lines;
}

RecallResult recallDetails(const QString &memoPath, const QByteArray &nameLookedFor)
{
    RecallResult result;
    // A name that could never lie within one line matches nothing.
    if (nameLookedFor.isEmpty() || nameLookedFor.contains('\n') || nameLookedFor.contains('\r'))
        return result;
    int err = 0;
    Fd fd(openRegularForReading(memoPath, &err));
    if (!fd.valid())
        return result;
    const char *const name = nameLookedFor.constData();
    const size_t nameSize = size_t(nameLookedFor.size());
    const bool ok = scanLineStretches(
        fd.get(),
        [&](const char *begin, const char *end) {
            const char *from = begin;
            while (from < end) {
                const void *hit = ::memmem(from, size_t(end - from), name, nameSize);
                if (!hit)
                    break;
                const char *at = static_cast<const char *>(hit);
                const void *prevNl = ::memrchr(begin, '\n', size_t(at - begin));
                const char *lineStart = prevNl ? static_cast<const char *>(prevNl) + 1 : begin;
                const void *nl = std::memchr(at, '\n', size_t(end - at));
                const char *lineEnd = nl ? static_cast<const char *>(nl) + 1 : end;
                splitAtBars(lineText(lineStart, lineEnd), &result.entries);
                ++result.matchedLines;
                from = lineEnd;
            }
        },
        &err);
    if (!ok)
        return {};
    return result;
}

QByteArray recallKey(const QString &fileName)
{
    return fileName.toUpper().toUtf8();
}

bool saveMemoList(const QString &memoPath, const QString &backupPath,
                  const QList<QByteArray> &lines, QString *error)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + LineEnd.size();
    QByteArray content;
    content.reserve(size);
    for (const QByteArray &line : lines) {
        content += line;
        content += LineEnd;
    }

    const QString target = resolveMemoPath(memoPath);
    struct stat old;
    const bool memoExists = ::stat(nativePath(target).constData(), &old) == 0;
    if (memoExists && !S_ISREG(old.st_mode)) {
        setError(error, QStringLiteral("It is not a regular file."));
        return false;
    }
    if (!keepEarlierBackup(target, backupPath, error))
        return false;

    QString tempPath;
    if (!writeTempBeside(target, content, memoExists ? &old : nullptr, &tempPath, error))
        return false;
    // From here until the rename the old content bears both names.
    if (memoExists && !makeBackup(target, backupPath, error)) {
        ::unlink(nativePath(tempPath).constData());
        return false;
    }
    if (::rename(nativePath(tempPath).constData(), nativePath(target).constData()) != 0) {
        setError(error, reasonOf(errno));
        ::unlink(nativePath(tempPath).constData());
        if (memoExists)
            ::unlink(nativePath(backupPath).constData());
        return false;
    }
    syncFolderOf(target);
    if (memoExists)
        ::unlink(nativePath(backupPath).constData());
    return true;
}

void recoverMemoFile(const QString &memoPath, const QString &backupPath)
{
    const QString target = resolveMemoPath(memoPath);

    // Temporary files of a save that was cut short; the memo file is whole.
    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    const QString pattern = targetInfo.fileName() + TempInfix + QStringLiteral("??????");
    const QStringList leftovers = folder.entryList({pattern}, QDir::Files | QDir::Hidden);
    for (const QString &name : leftovers)
        ::unlink(nativePath(folder.filePath(name)).constData());

    if (!pathExists(backupPath))
        return;
    struct stat st;
    if (::stat(nativePath(target).constData(), &st) != 0) {
        if (::rename(nativePath(backupPath).constData(), nativePath(target).constData()) == 0) {
            syncFolderOf(target);
            return;
        }
        if (errno != EXDEV)
            return;
        // The memo file is a link into another file system: copy the content.
        int err = 0;
        Fd in(openRegularForReading(backupPath, &err));
        if (!in.valid())
            return;
        QByteArray content;
        const bool ok = scanLineStretches(
            in.get(), [&content](const char *b, const char *e) { content.append(b, e - b); },
            &err);
        QString tempPath;
        if (!ok || !writeTempBeside(target, content, nullptr, &tempPath, nullptr))
            return;
        if (::rename(nativePath(tempPath).constData(), nativePath(target).constData()) != 0) {
            ::unlink(nativePath(tempPath).constData());
            return;
        }
        syncFolderOf(target);
        ::unlink(nativePath(backupPath).constData());
        return;
    }
    if (sameContent(target, backupPath))
        ::unlink(nativePath(backupPath).constData());
}

} // namespace details
