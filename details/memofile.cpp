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

#include "platform/fileops.h"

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

const QString LinkReason =
    QStringLiteral("it is a symbolic link, not a regular file in this folder");

// Why the entry described by `st` (from lstat) is not used as a memo file.
QString notRegularReason(const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return LinkReason;
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// Opens a regular file for reading, never through a link. A FIFO or device in
// its place is refused instead of blocking or reading forever; `reason` says
// why.
int openRegularForReading(const QString &path, int *err, QString *reason = nullptr)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        *err = errno;
        if (reason)
            *reason = reasonOf(errno);
        return -1;
    }
    auto refuse = [&](const struct stat &what) {
        *err = S_ISDIR(what.st_mode) ? EISDIR : EINVAL;
        if (reason)
            *reason = notRegularReason(what);
        return -1;
    };
    if (!S_ISREG(st.st_mode))
        return refuse(st);
    const int fd =
        ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        *err = errno;
        if (reason)
            *reason = errno == ELOOP ? LinkReason : reasonOf(errno);
        return -1;
    }
    // The name may have been replaced between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(st);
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

ssize_t readSome(int fd, char *into, qint64 size)
{
    ssize_t got;
    do {
        got = ::read(fd, into, size_t(size));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool pathExists(const QString &path)
{
    struct stat st;
    return ::lstat(nativePath(path).constData(), &st) == 0;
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

// Hands each line of [begin, end) to onLine(text, textEnd, lineEnd): a line
// ends in CR LF, LF or a lone CR. Returns where the unfinished rest begins: a
// line without end, or one ended by a CR whose LF may still come. With
// `atEnd` nothing is unfinished.
template<typename OnLine>
const char *splitLines(const char *begin, const char *end, bool atEnd, OnLine &&onLine)
{
    const char *p = begin;
    while (p < end) {
        const char *q = p;
        while (q < end && *q != '\n' && *q != '\r')
            ++q;
        if (q == end || (*q == '\r' && q + 1 == end)) {
            if (!atEnd)
                return p;
            onLine(p, q, end);
            return end;
        }
        const char *next = q + ((*q == '\r' && q[1] == '\n') ? 2 : 1);
        onLine(p, q, next);
        p = next;
    }
    return end;
}

// Reads a file in blocks and hands out its lines as splitLines() does, so a
// long file never sits in memory whole. Returns false on a read error.
template<typename OnLine>
bool scanLines(int fd, OnLine &&onLine, int *err)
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
        const ssize_t got = readSome(fd, buffer.data() + carried, ReadBlock);
        if (got < 0) {
            *err = errno;
            return false;
        }
        const char *const begin = buffer.constData();
        const char *const fresh = begin + carried;
        const qsizetype filled = carried + got;
        // No line ends in what came: the unfinished line goes on, unless it
        // waits for what follows its CR.
        if (got > 0 && !std::memchr(fresh, '\n', size_t(got)) &&
            !std::memchr(fresh, '\r', size_t(got)) && (carried == 0 || fresh[-1] != '\r')) {
            carried = filled;
            continue;
        }
        const char *rest = splitLines(begin, begin + filled, got == 0, onLine);
        if (got == 0)
            return true;
        carried = begin + filled - rest;
        std::memmove(buffer.data(), rest, size_t(carried));
    }
}

// The whole content of an open file.
bool readAll(int fd, QByteArray *content, int *err)
{
    struct stat st;
    qint64 expected = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        expected = st.st_size;
    content->clear();
    content->reserve(expected + 1);
    for (;;) {
        const qint64 room = qMax<qint64>(ReadBlock, expected - content->size() + 1);
        const qsizetype had = content->size();
        content->resize(had + room);
        const ssize_t got = readSome(fd, content->data() + had, room);
        if (got < 0) {
            *err = errno;
            content->clear();
            return false;
        }
        content->resize(had + got);
        if (got == 0)
            return true;
    }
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

// Both names are regular files (never followed links) with the same inode or
// the same bytes.
bool sameContent(const QString &a, const QString &b)
{
    int err = 0;
    Fd fa(openRegularForReading(a, &err));
    Fd fb(openRegularForReading(b, &err));
    struct stat sa, sb;
    if (!fa.valid() || !fb.valid() || ::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0)
        return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    if (sa.st_size != sb.st_size)
        return false;
    QByteArray ba(ReadBlock, Qt::Uninitialized), bb(ReadBlock, Qt::Uninitialized);
    for (;;) {
        const ssize_t na = readSome(fa.get(), ba.data(), ReadBlock);
        const ssize_t nb = readSome(fb.get(), bb.data(), ReadBlock);
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(ba.constData(), bb.constData(), size_t(na)) != 0)
            return false;
    }
}

// Moves a backup left from an earlier save out of the way. One that holds the
// memo file's own content is dropped; any other entry of that name (also a
// link or a FIFO someone put there) is kept as "<backup>.<n>". Nothing is
// opened through it and no existing name is replaced.
bool keepEarlierBackup(const QString &memoPath, const QString &backupPath, QString *error)
{
    if (!pathExists(backupPath))
        return true;
    if (sameContent(memoPath, backupPath)) {
        if (::unlink(nativePath(backupPath).constData()) == 0 || errno == ENOENT)
            return true;
        setError(error, QStringLiteral("The old backup %1 cannot be removed: %2")
                            .arg(QFileInfo(backupPath).fileName(), reasonOf(errno)));
        return false;
    }
    QString why;
    for (int n = 1; n < 10000; ++n) {
        const QString kept = backupPath + QLatin1Char('.') + QString::number(n);
        if (pathExists(kept))
            continue;
        bool taken = false;
        if (platform::renameNoReplace(backupPath, kept, &why, &taken))
            return true;
        if (!taken)
            break;
    }
    setError(error, QStringLiteral("The old backup %1 cannot be kept: %2")
                        .arg(QFileInfo(backupPath).fileName(), why));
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
        // O_EXCL: a name someone put there (a link too) is never opened.
        fd.reset(::open(nativePath(path).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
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
// link, or a copy where the file system has no links. Neither replaces nor
// follows an entry of the backup name.
bool makeBackup(const QString &memoPath, const QString &backupPath, QString *error)
{
    // No sync needed: the memo file keeps the same content until the rename.
    // link() makes a link to the entry itself, never to a link's target.
    if (::link(nativePath(memoPath).constData(), nativePath(backupPath).constData()) == 0)
        return true;
    if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK &&
        errno != ENOSYS) {
        setError(error, reasonOf(errno));
        return false;
    }
    int err = 0;
    QString why;
    Fd in(openRegularForReading(memoPath, &err, &why));
    if (!in.valid()) {
        setError(error, why);
        return false;
    }
    Fd out(::open(nativePath(backupPath).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (!out.valid()) {
        setError(error, reasonOf(errno));
        return false;
    }
    QByteArray block(ReadBlock, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = readSome(in.get(), block.data(), ReadBlock);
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
    const QByteArray native = nativePath(memoPath);
    // Only a regular file of this name is written: not a link's target, not
    // a FIFO or device, whose open alone could block or act.
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        setError(error, notRegularReason(st));
        return false;
    }
    // Read access as well, to look at the last byte; O_NOFOLLOW refuses a
    // link that appeared since the look.
    constexpr int Flags = O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool canRead = true;
    Fd fd(::open(native.constData(), O_RDWR | Flags, 0666));
    if (!fd.valid() && errno == EACCES) {
        canRead = false;
        fd.reset(::open(native.constData(), O_WRONLY | Flags, 0666));
    }
    if (!fd.valid()) {
        setError(error, errno == ELOOP ? LinkReason : reasonOf(errno));
        return false;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("it is not a regular file"));
        return false;
    }
    QByteArray data;
    data.reserve(line.size() + 4);
    // A last line left without its end (an edit by hand) must not swallow ours.
    if (st.st_size > 0 && canRead) {
        char last = 0;
        if (::pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n' && last != '\r')
            data += LineEnd;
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

// --- MemoList

MemoList::MemoList(std::initializer_list<QByteArray> lines)
    : m_lines(lines), m_ends(m_lines.size(), End::CrLf)
{
}

MemoList MemoList::fromLines(const QList<QByteArray> &lines)
{
    MemoList list;
    list.m_lines = lines;
    list.m_ends = QList<End>(lines.size(), End::CrLf);
    return list;
}

MemoList MemoList::fromBytes(const QByteArray &content)
{
    MemoList list;
    const char *const begin = content.constData();
    splitLines(begin, begin + content.size(), true,
               [&list](const char *text, const char *textEnd, const char *lineEnd) {
                   list.m_lines.append(QByteArray(text, textEnd - text));
                   End end = End::None;
                   if (lineEnd - textEnd == 2)
                       end = End::CrLf;
                   else if (lineEnd - textEnd == 1)
                       end = *textEnd == '\n' ? End::Lf : End::Cr;
                   list.m_ends.append(end);
               });
    return list;
}

void MemoList::clear()
{
    m_lines.clear();
    m_ends.clear();
}

void MemoList::removeAt(qsizetype i)
{
    m_lines.removeAt(i);
    m_ends.removeAt(i);
}

void MemoList::replace(qsizetype i, const QByteArray &line)
{
    QByteArray text = line;
    for (char &c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    m_lines[i] = text;
}

QByteArray MemoList::bytes() const
{
    qsizetype size = 0;
    for (const QByteArray &line : m_lines)
        size += line.size() + 2;
    QByteArray content;
    content.reserve(size);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        content += m_lines.at(i);
        switch (m_ends.at(i)) {
        case End::CrLf:
            content += LineEnd;
            break;
        case End::Lf:
            content += '\n';
            break;
        case End::Cr:
            content += '\r';
            break;
        case End::None:
            break;
        }
    }
    return content;
}

MemoList readMemoFile(const QString &memoPath, QString *error)
{
    int err = 0;
    QString why;
    Fd fd(openRegularForReading(memoPath, &err, &why));
    if (!fd.valid()) {
        if (err != ENOENT)
            setError(error, why);
        return {};
    }
    QByteArray content;
    if (!readAll(fd.get(), &content, &err)) {
        setError(error, reasonOf(err));
        return {};
    }
    return MemoList::fromBytes(content);
}

QList<QByteArray> loadMemoList(const QString &memoPath, QString *error)
{
    return readMemoFile(memoPath, error).lines();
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
    const bool ok = scanLines(
        fd.get(),
        [&](const char *text, const char *textEnd, const char *) {
            if (!::memmem(text, size_t(textEnd - text), name, nameSize))
                return;
            splitAtBars(QByteArray(text, textEnd - text), &result.entries);
            ++result.matchedLines;
        },
        &err);
    if (!ok)
        return {};
    return result;
}

RecallResult recallExifLines(const QString &memoPath, const QByteArray &fileName)
{
    RecallResult result;
    if (fileName.isEmpty() || fileName.contains('\n') || fileName.contains('\r'))
        return result;
    const QByteArray start = fileName + "|Exif|";
    int err = 0;
    Fd fd(openRegularForReading(memoPath, &err));
    if (!fd.valid())
        return result;
    const bool ok = scanLines(
        fd.get(),
        [&](const char *text, const char *textEnd, const char *) {
            const QByteArray line = QByteArray::fromRawData(text, textEnd - text);
            if (!line.startsWith(start))
                return;
            splitAtBars(QByteArray(text, textEnd - text), &result.entries);
            ++result.matchedLines;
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

bool saveMemoFile(const QString &memoPath, const QString &backupPath, const MemoList &list,
                  QString *error)
{
    const QByteArray content = list.bytes();

    // Only a regular file of the memo name is replaced; a link stays what it
    // is and its target is never written.
    struct stat old;
    const bool memoExists = ::lstat(nativePath(memoPath).constData(), &old) == 0;
    if (memoExists && !S_ISREG(old.st_mode)) {
        setError(error, notRegularReason(old));
        return false;
    }
    if (!keepEarlierBackup(memoPath, backupPath, error))
        return false;

    QString tempPath;
    if (!writeTempBeside(memoPath, content, memoExists ? &old : nullptr, &tempPath, error))
        return false;
    // From here until the rename the old content bears both names.
    if (memoExists && !makeBackup(memoPath, backupPath, error)) {
        ::unlink(nativePath(tempPath).constData());
        return false;
    }
    if (::rename(nativePath(tempPath).constData(), nativePath(memoPath).constData()) != 0) {
        setError(error, reasonOf(errno));
        ::unlink(nativePath(tempPath).constData());
        if (memoExists)
            ::unlink(nativePath(backupPath).constData());
        return false;
    }
    syncFolderOf(memoPath);
    if (memoExists)
        ::unlink(nativePath(backupPath).constData());
    return true;
}

bool saveMemoList(const QString &memoPath, const QString &backupPath,
                  const QList<QByteArray> &lines, QString *error)
{
    return saveMemoFile(memoPath, backupPath, MemoList::fromLines(lines), error);
}

void recoverMemoFile(const QString &memoPath, const QString &backupPath)
{
    // Temporary files of a save that was cut short; the memo file is whole.
    // Unlinking removes the entry itself, whatever it is.
    const QFileInfo memoInfo(memoPath);
    const QDir folder = memoInfo.absoluteDir();
    const QString pattern = memoInfo.fileName() + TempInfix + QStringLiteral("??????");
    const QStringList leftovers =
        folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers)
        ::unlink(nativePath(folder.filePath(name)).constData());

    // Only a regular file is ours to put back.
    struct stat backup;
    if (::lstat(nativePath(backupPath).constData(), &backup) != 0 || !S_ISREG(backup.st_mode))
        return;
    struct stat memo;
    if (::lstat(nativePath(memoPath).constData(), &memo) == 0) {
        // Some memo entry exists, even a dangling link: it stays as it is.
        if (S_ISREG(memo.st_mode) && sameContent(memoPath, backupPath))
            ::unlink(nativePath(backupPath).constData());
        return;
    }
    // No memo entry at all: the save was cut short before its rename. The
    // backup becomes the memo file by name; nothing is copied through a path.
    if (platform::renameNoReplace(backupPath, memoPath, nullptr, nullptr))
        syncFolderOf(memoPath);
}

} // namespace details
