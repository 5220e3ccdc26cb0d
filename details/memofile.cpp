// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/memofile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

#include "fs/fileio.h"
#include "fs/filenames.h"
#include "fs/fileops.h"
#include "fs/listing.h"

namespace details {

// Marks a list as the memo file's content (MemoList::isFromFile()).
struct MemoFileAccess {
    static void markFromFile(MemoList &list) { list.m_fromFile = true; }
};

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");
// Temporary files of a save are named "<memo file>.new-XXXXXX" beside it.
const QString TempInfix = QStringLiteral(".new-");
constexpr qint64 ReadBlock = 1 << 20;

using fs::setError;

// Logs a change of the memo file that failed under tarvo.files, with the
// memo file's name and the reason; the reason still reaches the caller. It
// takes the caller's error for the length of the change.
class LoggedChange
{
  public:
    LoggedChange(const QString &what, const QString &memoPath, QString *&error)
        : m_what(what), m_memoPath(memoPath), m_asked(std::exchange(error, &m_why))
    {
    }
    LoggedChange(const LoggedChange &) = delete;
    LoggedChange &operator=(const LoggedChange &) = delete;
    ~LoggedChange()
    {
        if (m_why.isEmpty())
            return;
        fs::logFailure(
            QStringLiteral("Cannot %1 %2: %3").arg(m_what, fs::quoted(m_memoPath), m_why));
        setError(m_asked, m_why);
    }

  private:
    QString m_why;
    QString m_what;
    QString m_memoPath;
    QString *m_asked;
};

const QString LinkReason =
    QStringLiteral("it is a symbolic link, not a regular file in this folder");
const QString HardLinkReason =
    QStringLiteral("it is a hard link: the same file has another name, maybe outside this "
                   "folder, so it is not a file of this folder alone");

// Why the entry (looked at without following links) is not used as a memo
// file.
QString notRegularReason(const fs::EntryInfo &entry)
{
    if (entry.isLink())
        return LinkReason;
    if (entry.isFolder())
        return QStringLiteral("it is a folder, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// Opens a regular file for reading, never through a link. A FIFO or device in
// its place is refused instead of blocking or reading forever.
fs::OpenedFile openRegularForReading(const QString &path)
{
    return fs::openRegular(path, O_RDONLY);
}

// Why a file did not open, in the memo file's words.
QString whyNotOpened(const fs::OpenedFile &file)
{
    return file.notAFile.isEmpty() ? file.error : notRegularReason(file.info);
}

bool pathExists(const QString &path)
{
    return fs::lookAt(path).exists();
}

// The folder part of a path as held (platform/filenames.h), "." for a bare
// name: the memo file's name is relative to the current folder, whose own
// name need not be text, so it is never made absolute through Qt.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void syncFolderOf(const QString &path)
{
    // Some file systems cannot sync a folder; the rename stands anyway.
    fs::syncFolder(folderOf(path));
}

// Hands each line of [begin, end) to onLine(text, textEnd, lineEnd): a line
// ends in CR LF, LF or a lone CR. Returns where the unfinished rest begins: a
// line without end, or one ended by a CR whose LF may still come. With
// `atEnd` nothing is unfinished.
template <typename OnLine>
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
template <typename OnLine> bool scanLines(int fd, OnLine &&onLine)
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
        const fs::ReadCount read = fs::readFully(fd, buffer.data() + carried, ReadBlock);
        if (!read.ok)
            return false;
        const qint64 got = read.size;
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

// --- the memo file's lock

// An exclusive flock on the lock file beside the memo file, held while the
// object lives; the descriptor's close releases it (so does the end of the
// process, a kill too).
struct MemoLock {
    fs::FileDescriptor fd;
    bool held = false;
    // Not held: why.
    QString error;
    // Not held because the folder lets no lock file be made (no write
    // access): nobody can rewrite the memo file there either.
    bool noLockHere = false;
};

enum class LockWait { Patiently, Once };

MemoLock takeMemoLock(const QString &memoPath, LockWait wait)
{
    MemoLock lock;
    const QString lockPath = memoLockPath(memoPath);
    const QString shownName = fs::displayName(nameOf(lockPath));
    // Never through a link, never a FIFO or device; the lock file is only
    // locked, never written.
    fs::OpenedFile file = fs::openRegular(lockPath, O_RDWR | O_CREAT);
    const int createError = file.errorCode;
    if (!file.ok() && (createError == EACCES || createError == EROFS || createError == EPERM)) {
        // One that is there can be locked where it cannot be written.
        file = fs::openRegular(lockPath, O_RDONLY);
        if (!file.ok() && file.errorCode == ENOENT) {
            lock.noLockHere = true;
            lock.error = QStringLiteral("its lock file %1 cannot be made: %2")
                             .arg(shownName, fs::describeErrno(createError));
            return lock;
        }
    }
    if (!file.ok()) {
        lock.error = QStringLiteral("its lock file %1 cannot be used: %2")
                         .arg(shownName, whyNotOpened(file));
        return lock;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const fs::FileResult locked = fs::tryLockExclusive(file.fd.get());
        if (locked.ok) {
            lock.fd = std::move(file.fd);
            lock.held = true;
            return lock;
        }
        if (locked.errorCode != EWOULDBLOCK) {
            lock.error = QStringLiteral("its lock file %1 cannot be locked: %2")
                             .arg(shownName, locked.error);
            return lock;
        }
        if (wait == LockWait::Once || waited.elapsed() >= memoLockPatience.count()) {
            lock.error = QStringLiteral("another program is writing it (it holds the lock on %1)")
                             .arg(shownName);
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Both names are regular files (never followed links) with the same inode or
// the same bytes.
bool sameContent(const QString &a, const QString &b)
{
    const fs::OpenedFile fa = openRegularForReading(a);
    const fs::OpenedFile fb = openRegularForReading(b);
    if (!fa.ok() || !fb.ok())
        return false;
    if (fa.info.sameFileAs(fb.info))
        return true;
    if (fa.info.size != fb.info.size)
        return false;
    QByteArray ba(ReadBlock, Qt::Uninitialized), bb(ReadBlock, Qt::Uninitialized);
    for (;;) {
        const fs::ReadCount ra = fs::readFully(fa.fd.get(), ba.data(), ReadBlock);
        const fs::ReadCount rb = fs::readFully(fb.fd.get(), bb.data(), ReadBlock);
        if (!ra.ok || !rb.ok || ra.size != rb.size)
            return false;
        const qint64 na = ra.size;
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
        const fs::FileResult removed = fs::removeEntry(backupPath);
        if (removed.ok || removed.errorCode == ENOENT)
            return true;
        setError(error, QStringLiteral("The old backup %1 cannot be removed: %2")
                            .arg(fs::displayName(nameOf(backupPath)), removed.error));
        return false;
    }
    QString why;
    for (int n = 1; n < 10000; ++n) {
        const QString kept = backupPath + QLatin1Char('.') + QString::number(n);
        if (pathExists(kept))
            continue;
        const fs::RenameOutcome renamed = fs::renameNoReplace(backupPath, kept);
        if (renamed.ok)
            return true;
        why = renamed.error;
        if (!renamed.targetExists)
            break;
    }
    setError(error, QStringLiteral("The old backup %1 cannot be kept: %2")
                        .arg(fs::displayName(nameOf(backupPath)), why));
    return false;
}

// Finishes a new file of ours at `path`, whose writing ended as `written`:
// flushed to the disk and closed, or, when anything of it failed, closed and
// removed again. How it all went.
fs::FileResult keepIfWritten(fs::OpenedFile &file, const QString &path, fs::FileResult written)
{
    if (written.ok)
        written = fs::syncAndClose(file.fd);
    if (!written.ok) {
        file.fd.reset();
        fs::removeEntry(path);
    }
    return written;
}

// A new file "<target>.new-XXXXXX" holding `content`, written through to the
// disk: its name, or on failure why (and then it is gone again).
struct TempFile {
    QString path;
    QString error;
    bool ok() const { return !path.isEmpty(); }
};

TempFile writeTempBeside(const QString &target, const QByteArray &content,
                         const fs::EntryInfo *like)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    fs::OpenedFile file;
    QString path;
    for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(62)]);
        path = target + TempInfix + suffix;
        // O_EXCL: a name someone put there (a link too) is never opened.
        file = fs::openRegular(path, O_WRONLY | O_CREAT | O_EXCL);
        const bool taken = file.errorCode == EEXIST || !file.notAFile.isEmpty();
        if (!file.ok() && !taken)
            break;
    }
    if (!file.ok())
        return {QString(), file.errorCode != 0 ? file.error : fs::describeErrno(EEXIST)};
    if (like) // keep the memo file's permissions
        fs::setPermissions(file.fd.get(), like->permissions());

    const fs::FileResult written = keepIfWritten(file, path, fs::writeAll(file.fd.get(), content));
    if (!written.ok)
        return {QString(), written.error};
    return {path, QString()};
}

// Gives the memo file's current content the backup name as well: a hard
// link, or a copy where the file system has no links. Neither replaces nor
// follows an entry of the backup name.
bool makeBackup(const QString &memoPath, const QString &backupPath, QString *error)
{
    // No sync needed: the memo file keeps the same content until the rename.
    // A hard link is to the entry itself, never to a link's target.
    const fs::FileResult linked = fs::linkEntry(memoPath, backupPath);
    if (linked.ok)
        return true;
    const int code = linked.errorCode;
    if (code != EPERM && code != EXDEV && code != EOPNOTSUPP && code != EMLINK && code != ENOSYS) {
        setError(error, linked.error);
        return false;
    }
    const fs::OpenedFile in = openRegularForReading(memoPath);
    if (!in.ok()) {
        setError(error, whyNotOpened(in));
        return false;
    }
    fs::OpenedFile out = fs::openRegular(backupPath, O_WRONLY | O_CREAT | O_EXCL);
    if (!out.ok()) {
        setError(error, out.errorCode != 0 ? out.error : fs::describeErrno(EEXIST));
        return false;
    }
    QByteArray block(ReadBlock, Qt::Uninitialized);
    fs::FileResult copied;
    for (;;) {
        const fs::ReadCount read = fs::readFully(in.fd.get(), block.data(), ReadBlock);
        if (!read.ok) {
            copied = {false, read.errorCode, read.error};
            break;
        }
        const qint64 n = read.size;
        if (n == 0)
            break;
        copied = fs::writeAll(out.fd.get(), QByteArrayView(block.constData(), n));
        if (!copied.ok)
            break;
    }
    copied = keepIfWritten(out, backupPath, copied);
    if (!copied.ok)
        setError(error, copied.error);
    return copied.ok;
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

namespace {

bool appendLine(const QString &memoPath, const QByteArray &line, QString *error)
{
    const LoggedChange change(QStringLiteral("add a line to"), memoPath, error);
    // A memo name that is never written makes no lock file either. The open
    // below judges again what it opened.
    const fs::EntryInfo there = fs::lookAt(memoPath);
    if (there.exists() && !there.isRegular()) {
        setError(error, notRegularReason(there));
        return false;
    }
    // A rewrite by another program gives the memo file its backup name as
    // well for a moment, holding the lock (whose file stays once made): a
    // second name is judged again under the lock. Where no lock file was
    // ever made, no rewrite is under way, and none is made for a file that
    // is not the folder's alone.
    if (there.isRegular() && there.linkCount > 1 && !pathExists(memoLockPath(memoPath))) {
        setError(error, HardLinkReason);
        return false;
    }
    // Without the lock a rewrite could take our line's place in between.
    const MemoLock lock = takeMemoLock(memoPath, LockWait::Patiently);
    if (!lock.held && !lock.noLockHere) {
        setError(error, lock.error);
        return false;
    }
    // Only a regular file of this name is written: not a link's target, not
    // a FIFO or device, whose open alone could block or act. Read access as
    // well, to look at the last byte.
    constexpr int Flags = O_APPEND | O_CREAT;
    bool canRead = true;
    fs::OpenedFile file = fs::openRegular(memoPath, O_RDWR | Flags);
    if (!file.ok() && file.errorCode == EACCES) {
        canRead = false;
        file = fs::openRegular(memoPath, O_WRONLY | Flags);
    }
    if (!file.ok()) {
        setError(error, whyNotOpened(file));
        return false;
    }
    const qint64 size = file.info.size;
    // Another name of the same file can lie anywhere on the file system:
    // appending would write into that file as well.
    if (file.info.linkCount > 1) {
        setError(error, HardLinkReason);
        return false;
    }
    QByteArray data;
    data.reserve(line.size() + 4);
    // A last line left without its end (an edit by hand) must not swallow ours.
    if (size > 0 && canRead) {
        const fs::ReadResult last = fs::readAt(file.fd.get(), size - 1, 1);
        if (last.data.size() == 1 && last.data.at(0) != '\n' && last.data.at(0) != '\r')
            data += LineEnd;
    }
    data += line;
    data += LineEnd;

    fs::FileResult written = fs::writeAll(file.fd.get(), data);
    if (written.ok)
        written = fs::syncFile(file.fd.get());
    if (!written.ok) {
        // Take back a partly written line so that the file stays whole.
        if (const fs::FileResult cut = fs::truncateFile(file.fd.get(), size); !cut.ok)
            fs::logFailure(QStringLiteral("Cannot take back a partial line of %1: %2")
                               .arg(fs::quoted(memoPath), cut.error));
        setError(error, written.error);
        return false;
    }
    if (const fs::FileResult closed = file.fd.close(); !closed.ok) {
        setError(error, closed.error);
        return false;
    }
    return true;
}

} // namespace

MemoChange appendMemoLine(const QString &memoPath, const QByteArray &line)
{
    MemoChange change;
    change.ok = appendLine(memoPath, line, &change.error);
    return change;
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
    *this = MemoList();
}

void MemoList::remember(qsizetype i, EditKind kind, const QByteArray &becomes)
{
    if (!m_fromFile)
        return;
    if (kind == EditKind::Inserted) {
        m_edits.append({{}, i, kind, becomes});
        return;
    }
    const QByteArray &was = m_lines.at(i);
    const qsizetype occurrence = std::count(m_lines.cbegin(), m_lines.cbegin() + i, was);
    m_edits.append({was, occurrence, kind, becomes});
}

namespace {

QByteArray oneLine(const QByteArray &line)
{
    QByteArray text = line;
    for (char &c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

} // namespace

void MemoList::removeAt(qsizetype i)
{
    remember(i, EditKind::Removed, {});
    m_lines.removeAt(i);
    m_ends.removeAt(i);
}

void MemoList::replace(qsizetype i, const QByteArray &line)
{
    const QByteArray text = oneLine(line);
    remember(i, EditKind::Replaced, text);
    m_lines[i] = text;
}

void MemoList::insert(qsizetype i, const QByteArray &line)
{
    const QByteArray text = oneLine(line);
    const qsizetype at = qBound<qsizetype>(0, i, m_lines.size());
    remember(at, EditKind::Inserted, text);
    placeLine(at, text);
}

void MemoList::placeLine(qsizetype at, const QByteArray &text)
{
    at = qBound<qsizetype>(0, at, m_lines.size());
    // A last line without its end must not run into the new one.
    if (at == m_lines.size() && !m_ends.isEmpty() && m_ends.constLast() == End::None)
        m_ends.last() = End::CrLf;
    m_lines.insert(at, text);
    m_ends.insert(at, End::CrLf);
}

int MemoList::replayEdits(MemoList &content) const
{
    int made = 0;
    for (const Edit &edit : m_edits) {
        if (edit.kind == EditKind::Inserted) {
            content.placeLine(edit.occurrence, edit.becomes);
            ++made;
            continue;
        }
        // The same line: the one with the same bytes and as many like it
        // before; when some of those went meanwhile, the last one left.
        qsizetype at = -1;
        qsizetype seen = 0;
        for (qsizetype i = 0; i < content.m_lines.size(); ++i) {
            if (content.m_lines.at(i) != edit.was)
                continue;
            at = i;
            if (seen++ == edit.occurrence)
                break;
        }
        if (at < 0)
            continue;
        if (edit.kind == EditKind::Removed) {
            content.m_lines.removeAt(at);
            content.m_ends.removeAt(at);
        } else {
            content.m_lines[at] = edit.becomes;
        }
        ++made;
    }
    return made;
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

MemoRead readMemoFile(const QString &memoPath)
{
    MemoRead read;
    const fs::OpenedFile file = openRegularForReading(memoPath);
    if (!file.ok()) {
        if (file.errorCode != ENOENT)
            read.error = whyNotOpened(file);
        else
            MemoFileAccess::markFromFile(read.list); // nothing memorized
        return read;
    }
    const fs::ReadResult content = fs::readAll(file.fd.get(), std::numeric_limits<qint64>::max());
    if (!content.ok) {
        read.error = content.error;
        return read;
    }
    read.list = MemoList::fromBytes(content.data);
    MemoFileAccess::markFromFile(read.list);
    return read;
}

QList<QByteArray> loadMemoList(const QString &memoPath)
{
    return readMemoFile(memoPath).list.lines();
}

namespace {

// Whether the line has the form of the program's own Exif lines after its
// first '|': "Exif|F=".
bool hasExifForm(QByteArrayView line, qsizetype bar)
{
    return line.sliced(bar + 1).startsWith(QByteArrayView("Exif|F="));
}

enum class Match { None, Own, Other };

// How a memo line matches a recall for `key` (and the picture's `ownNames`).
Match matchLine(QByteArrayView line, QByteArrayView key, const QList<QByteArray> &ownNames)
{
    auto isOwnExifLine = [&](QByteArrayView name) {
        return line.size() > name.size() && line.startsWith(name) && line.at(name.size()) == '|' &&
               hasExifForm(line, name.size());
    };
    if (isOwnExifLine(key))
        return Match::Own;
    for (const QByteArray &name : ownNames) {
        if (!name.isEmpty() && isOwnExifLine(name))
            return Match::Own;
    }
    // A block's line: the block's first entry, "p...", right after the name.
    if (line.size() > key.size() && line.startsWith(key) && line.at(key.size()) == 'p')
        return Match::Own;
    // Another picture's Exif line: its details hold no name of ours.
    const qsizetype bar = line.indexOf('|');
    if (bar >= 0 && hasExifForm(line, bar))
        return Match::None;
    if (::memmem(line.data(), size_t(line.size()), key.data(), size_t(key.size())))
        return Match::Other;
    return Match::None;
}

} // namespace

RecallResult recallDetails(const QString &memoPath, const QByteArray &nameLookedFor,
                           const QList<QByteArray> &ownNames)
{
    RecallResult result;
    // A name that could never lie within one line matches nothing.
    if (nameLookedFor.isEmpty() || nameLookedFor.contains('\n') || nameLookedFor.contains('\r'))
        return result;
    const fs::OpenedFile file = openRegularForReading(memoPath);
    if (!file.ok()) {
        if (file.errorCode != ENOENT)
            result.error = whyNotOpened(file);
        return result;
    }
    QList<QByteArray> others;
    const bool ok =
        scanLines(file.fd.get(), [&](const char *text, const char *textEnd, const char *) {
            const QByteArrayView line(text, textEnd - text);
            const Match match = matchLine(line, nameLookedFor, ownNames);
            if (match == Match::None)
                return;
            splitAtBars(line.toByteArray(), match == Match::Own ? &result.entries : &others);
            ++result.matchedLines;
            if (match == Match::Own)
                ++result.ownLines;
        });
    if (!ok) {
        RecallResult failed;
        failed.error = fs::describeErrno(errno);
        return failed;
    }
    result.entries += others;
    return result;
}

RecallResult recallPicture(const QString &memoPath, const QString &fileName)
{
    return recallDetails(memoPath, recallKey(fileName), {fs::memoName(fileName)});
}

QByteArray recallKey(const QString &fileName)
{
    return fs::memoName(fs::toUpperName(fileName));
}

namespace {

bool saveNow(const QString &memoPath, const QString &backupPath, const MemoList &list,
             QString *error, MemoList *written)
{
    const LoggedChange change(QStringLiteral("save"), memoPath, error);
    // Only a regular file of the memo name is replaced; a link stays what it
    // is and its target is never written. (Looked at again under the lock.)
    if (const fs::EntryInfo there = fs::lookAt(memoPath); there.exists() && !there.isRegular()) {
        setError(error, notRegularReason(there));
        return false;
    }
    const MemoLock lock = takeMemoLock(memoPath, LockWait::Patiently);
    if (!lock.held) {
        setError(error, lock.error);
        return false;
    }
    MemoList now = list;
    if (list.isFromFile()) {
        // The edits go onto the content as it is now, not as it was read.
        const MemoRead again = readMemoFile(memoPath);
        now = again.list;
        if (!now.isFromFile()) {
            setError(
                error,
                QStringLiteral("it cannot be read again before the change: %1").arg(again.error));
            return false;
        }
        if (list.replayEdits(now) == 0) {
            *written = now;
            return true; // nothing of it to change any more
        }
    }
    const QByteArray content = now.bytes();

    // Only a regular file of the memo name is replaced; a link stays what it
    // is and its target is never written.
    const fs::EntryInfo old = fs::lookAt(memoPath);
    const bool memoExists = old.exists();
    if (memoExists && !old.isRegular()) {
        setError(error, notRegularReason(old));
        return false;
    }
    if (!keepEarlierBackup(memoPath, backupPath, error))
        return false;

    const TempFile temp = writeTempBeside(memoPath, content, memoExists ? &old : nullptr);
    if (!temp.ok()) {
        setError(error, temp.error);
        return false;
    }
    // From here until the rename the old content bears both names.
    if (memoExists && !makeBackup(memoPath, backupPath, error)) {
        fs::removeEntry(temp.path);
        return false;
    }
    const fs::FileResult renamed = fs::renameEntry(temp.path, memoPath);
    if (!renamed.ok) {
        setError(error, renamed.error);
        fs::removeEntry(temp.path);
        if (memoExists)
            fs::removeEntry(backupPath);
        return false;
    }
    syncFolderOf(memoPath);
    if (memoExists)
        fs::removeEntry(backupPath);
    *written = MemoList::fromBytes(content);
    MemoFileAccess::markFromFile(*written);
    return true;
}

} // namespace

MemoSave saveMemoFile(const QString &memoPath, const QString &backupPath, const MemoList &list)
{
    MemoSave save;
    save.ok = saveNow(memoPath, backupPath, list, &save.error, &save.written);
    if (!save.ok)
        save.written = {};
    return save;
}

MemoSave saveMemoList(const QString &memoPath, const QString &backupPath,
                      const QList<QByteArray> &lines)
{
    return saveMemoFile(memoPath, backupPath, MemoList::fromLines(lines));
}

void recoverMemoFile(const QString &memoPath, const QString &backupPath)
{
    // Temporary files of a save that was cut short, named as the folder
    // holds them (the current folder's own name need not be text).
    const QString folder = folderOf(memoPath);
    const QString tempStart = nameOf(memoPath) + TempInfix;
    QStringList leftovers;
    const fs::Listing names = fs::listAllNames(folder);
    if (!names.ok())
        qCWarning(fs::lcListing).noquote()
            << "cannot look for a cut-short save of the memo file:" << names.error;
    for (const QString &name : names.names) {
        if (name.size() == tempStart.size() + 6 && name.startsWith(tempStart))
            leftovers.append(name);
    }
    // Only a regular file is ours to put back.
    const bool backupThere = fs::lookAt(backupPath).isRegular();
    if (leftovers.isEmpty() && !backupThere)
        return;
    // Another program's save that is running has the same names about.
    const MemoLock lock = takeMemoLock(memoPath, LockWait::Once);
    if (!lock.held && !lock.noLockHere)
        return;

    // The memo file is whole. Unlinking removes the entry itself, whatever
    // it is.
    for (const QString &name : leftovers)
        fs::removeEntry(folder + QLatin1Char('/') + name);
    if (!backupThere || !fs::lookAt(backupPath).isRegular())
        return;
    const fs::EntryInfo memo = fs::lookAt(memoPath);
    if (memo.exists()) {
        // Some memo entry exists, even a dangling link: it stays as it is.
        if (memo.isRegular() && sameContent(memoPath, backupPath))
            fs::removeEntry(backupPath);
        return;
    }
    // No memo entry at all: the save was cut short before its rename. The
    // backup becomes the memo file by name; nothing is copied through a path.
    if (fs::renameNoReplace(backupPath, memoPath).ok)
        syncFolderOf(memoPath);
}

QString memoLockPath(const QString &memoPath)
{
    return memoPath + QStringLiteral(".lock");
}

} // namespace details
