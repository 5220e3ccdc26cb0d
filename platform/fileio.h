#pragma once
// The file layer: one owner for descriptors, an open that accepts regular
// files only, whole reads and writes, and the system's answers in words.
// Paths are the bytes of the name on disk, so that names that are no valid
// text still open; the QString forms only encode the name the usual way.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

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
    // Closes now and reports the close's own failure (a late write error);
    // errno tells which.
    bool close();

  private:
    int m_fd = -1;
};

enum class Links {
    Refuse, // a link at the path is refused, whatever it points to
    Follow, // a link is followed; what it points to must be a regular file
};

struct OpenedFile {
    FileDescriptor fd;
    // The opened file's status; when refused for its type, that of what
    // stands at the path (the link itself when links are refused).
    struct stat info {};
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
    return openRegular(QFile::encodeName(path), flags, links, createMode);
}

struct ReadResult {
    QByteArray data;
    bool ok = true;
    int errorCode = 0;
    QString error;
};

// Reads from the descriptor's position to the end of the file, but no more
// than `limit` bytes; goes on after short reads and interruptions. On an
// error, data holds nothing.
ReadResult readAll(int fd, qint64 limit);

// Reads up to `size` bytes into `buffer`, going on after short reads; fewer
// only at the end of the file. -1 on an error (errno tells which).
qint64 readFully(int fd, char *buffer, qint64 size);

struct WriteResult {
    bool ok = true;
    int errorCode = 0;
    QString error;
};

// Writes all of `bytes`, going on after short writes and interruptions.
WriteResult writeAll(int fd, QByteArrayView bytes);

// What an entry of this type is, in words: "a link", "a folder", "a pipe",
// "a device", "a socket"; "a file" for a regular file.
QString describeFileType(mode_t mode);

// The system's text for an errno value ("No such file or directory").
QString describeErrno(int code);

} // namespace platform
