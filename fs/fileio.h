// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file layer: one owner for descriptors, an open that accepts regular
// files only, whole reads and writes, and the system's answers in words.
// Paths are the bytes of the name on disk, so that names that are no valid
// text still open; the QString forms take a path as fs/filenames.h
// holds it and give it its bytes back.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QLoggingCategory>
#include <QString>

#include <cerrno>
#include <memory>

// The open(2) flags openRegular() takes (O_RDONLY, O_CREAT ...).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace fs {

// From fs/filenames.h: the bytes of a path as the program holds it.
QByteArray toNative(QStringView path);

// The outcome of a call that gives nothing back but success.
struct FileResult {
    bool ok = true;
    int errorCode = 0; // errno when not ok
    QString error;     // describeErrno(errorCode)
};

// Owns one descriptor and closes it when it goes.
class FileDescriptor
{
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    void reset(int fd = -1);
    // Closes now and reports the close's own failure (a late write error).
    FileResult close();

  private:
    int m_fd = -1;
};

// What stands at a path, or what an open file is: the parts of the system's
// answer the program uses.
struct EntryInfo {
    int errorCode = ENOENT; // errno of the look; ENOENT: nothing there
    mode_t mode = 0;        // the type and the permission bits
    qint64 size = 0;
    struct timespec accessed {
    };
    struct timespec modified {
    };
    struct timespec changed { // of the status: a rename, a new link count
    };
    quint64 inode = 0;
    quint64 device = 0;
    quint64 linkCount = 0; // how many names the file has

    bool exists() const { return errorCode == 0; }
    bool isRegular() const { return exists() && S_ISREG(mode); }
    bool isFolder() const { return exists() && S_ISDIR(mode); }
    bool isLink() const { return exists() && S_ISLNK(mode); }
    mode_t permissions() const { return mode & 07777; }
    // Whether both are the same file (the same inode on the same device).
    bool sameFileAs(const EntryInfo &other) const
    {
        return exists() && other.exists() && inode == other.inode && device == other.device;
    }
    // The last modification in milliseconds since the epoch.
    qint64 modifiedMs() const
    {
        return qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1'000'000;
    }
};

enum class Links {
    Refuse, // a link at the path is refused, whatever it points to
    Follow, // a link is followed; what it points to must be a regular file
};

struct OpenedFile {
    FileDescriptor fd;
    // The opened file's status; when refused for its type, that of what
    // stands at the path (the link itself when links are refused).
    EntryInfo info;
    // The errno of the call that failed; 0 when refused for its type.
    int errorCode = 0;
    // Set when refused for its type: describeFileType() of what is there.
    QString notAFile;
    // Why it is not open, in words ("it is a pipe, not a file", or the
    // system's text for errorCode).
    QString error;

    bool ok() const { return fd.isValid(); }
};

// Opens a regular file with the open(2) `flags` (O_RDONLY, O_RDWR | O_APPEND,
// O_CREAT ...). Links, folders, pipes, devices and sockets are refused: a
// look before opening keeps devices and pipes unopened, and the type of what
// was opened settles it, so a name swapped in between is refused too. The
// open never blocks (a pipe put there meanwhile); the descriptor blocks
// normally once it is known to be a regular file.
OpenedFile openRegular(const QByteArray &path, int flags, Links links = Links::Refuse,
                       mode_t createMode = 0666);
inline OpenedFile openRegular(const QString &path, int flags, Links links = Links::Refuse,
                              mode_t createMode = 0666)
{
    return openRegular(toNative(path), flags, links, createMode);
}

struct ReadResult {
    QByteArray data;
    bool ok = true;
    int errorCode = 0;
    QString error;
};

// How many files the calling thread has opened through openRegular(), for
// tests and benchmarks that count what one action opens.
qint64 filesOpenedOnThisThread();

// Reads from the descriptor's position to the end of the file, but no more
// than `limit` bytes; goes on after short reads and interruptions. On an
// error, data holds nothing.
ReadResult readAll(int fd, qint64 limit);

// How much a read into a buffer of the caller's gave.
struct ReadCount {
    qint64 size = 0; // bytes read; fewer than asked only at the end of the file
    bool ok = true;
    int errorCode = 0; // errno when not ok
    QString error;     // describeErrno(errorCode)
};

// Reads up to `size` bytes into `buffer`, going on after short reads.
ReadCount readFully(int fd, char *buffer, qint64 size);

using WriteResult = FileResult;

// Writes all of `bytes`, going on after short writes and interruptions.
WriteResult writeAll(int fd, QByteArrayView bytes);

// Reads up to `size` bytes at `offset` without moving the position.
ReadResult readAt(int fd, qint64 offset, qint64 size);

// Waits until the file's data is on the disk.
FileResult syncFile(int fd);
// Waits until the file's data is on the disk and closes it; the close's own
// failure (a late write error) counts as well. The descriptor is closed
// whatever the outcome.
FileResult syncAndClose(FileDescriptor &fd);
// Writes a folder's entries out (after a rename or a new file in it). A
// folder that cannot be opened, or a file system that cannot sync folders,
// is passed over: only a failure of the sync itself is reported.
FileResult syncFolder(const QByteArray &folder);
inline FileResult syncFolder(const QString &folder)
{
    return syncFolder(toNative(folder));
}
// Cuts the file back to `size` bytes.
FileResult truncateFile(int fd, qint64 size);
// Sets the permission bits of an open file.
FileResult setPermissions(int fd, mode_t mode);
// Takes the exclusive lock of the open file (flock(2)) without waiting.
// EWOULDBLOCK when another holds it; an interruption is tried again.
FileResult tryLockExclusive(int fd);
// Tells the kernel that the file is read from start to end.
void adviseSequential(int fd);

// What stands at a path: the link itself when links are refused, what it
// points to when they are followed.
EntryInfo lookAt(const QByteArray &path, Links links = Links::Refuse);
inline EntryInfo lookAt(const QString &path, Links links = Links::Refuse)
{
    return lookAt(toNative(path), links);
}

// A device that reads the open file `fd` from its start, for Qt's readers.
// The descriptor stays open and the caller's; the device must go first.
std::unique_ptr<QIODevice> deviceFromStart(int fd);

// Makes `folder` the process's current folder.
FileResult changeFolder(const QString &folder);

// Removes the entry itself, whatever it is (a link, not its target).
FileResult removeEntry(const QByteArray &path);
inline FileResult removeEntry(const QString &path)
{
    return removeEntry(toNative(path));
}

// Gives the entry `from` a second name `to` (a hard link to the entry
// itself, never to a link's target); an existing `to` is never replaced.
FileResult linkEntry(const QByteArray &from, const QByteArray &to);
inline FileResult linkEntry(const QString &from, const QString &to)
{
    return linkEntry(toNative(from), toNative(to));
}

// Renames `from` to `to` in one step, replacing what `to` names.
FileResult renameEntry(const QByteArray &from, const QByteArray &to);
inline FileResult renameEntry(const QString &from, const QString &to)
{
    return renameEntry(toNative(from), toNative(to));
}

// Renames `from` to `to` in one step unless an entry named `to` exists
// (then EEXIST). Where the file system does not know that kind of rename, a
// hard link and the removal of `from` take its place: a link cannot replace
// anything either. On failure nothing has changed.
FileResult renameEntryNoReplace(const QByteArray &from, const QByteArray &to);

// What tells a file's content apart without reading it: what a write, a
// truncation or a new file under the same name changes.
struct FileStamp {
    bool regular = false; // exists and is a regular file (links followed)
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp fileStamp(const QString &path);
// The stamp of a file already looked at (a regular file's; none otherwise).
FileStamp stampOf(const EntryInfo &info);
// A file changed twice within the file system's timestamp granularity could
// keep its size and times; so a stamp stands for the content only once the
// modification is a little in the past (or, for clocks that disagree, the
// future). Any later write gives a modification time of its own.
bool isSettled(const FileStamp &stamp);
// The real-time clock the file system stamps with, in nanoseconds.
qint64 nowNs();
// Whether a file time `stampNs` lies far enough before `startedNs` that any
// write after `startedNs` gives the file a new one: the file system stamps
// with a clock that may lag the real one by a tick (a few milliseconds).
// A time of whole seconds comes from a file system that keeps no fractions
// (ext4 with small inodes, FAT, many network file systems), which gives
// every write within that second the same time: such a time counts only
// when its whole second lies before `startedNs`.
bool stampedBefore(qint64 stampNs, qint64 startedNs);

// What an entry of this type is, in words: "a link", "a folder", "a pipe",
// "a device", "a socket"; "a file" for a regular file.
QString describeFileType(mode_t mode);

// The system's text for an errno value ("No such file or directory").
QString describeErrno(int code);

// Where file operations that failed are logged, with the names and the
// reason: "Cannot copy “A.JPG”: No space left on device".
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
void logFailure(const QString &text);

// Gives `text` to a caller that asked for the reason (`error` not null).
void setError(QString *error, const QString &text);

} // namespace fs
