// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/folderstate.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "details/memofile.h"
#include "support/harness.h"

namespace testing {

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // The filter lists regular files, hidden and system ones included, sorted by name; subfolders
    // and anything inside them are left out of the comparison.
    const QDir dir(folder, QString(), QDir::Name, QDir::Files | QDir::Hidden | QDir::System);
    // A file that cannot be opened maps to an empty byte array, because readBytes returns one on
    // failure.
    for (const QString &name : dir.entryList())
        contents.insert(name, readBytes(dir.filePath(name)));
    return contents;
}

QStringList entryNames(const QString &folder)
{
    // NoDotAndDotDot drops "." and "..", so an empty folder gives an empty list. Unlike
    // folderContents, folders and other entries are listed too.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool onDifferentFileSystems(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // The && chain stops at the first failed stat, so sb is never compared unfilled and any
    // failure gives false. st_dev is the device of the file system that holds each path.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

QByteArray patternBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Each seed gives a different starting state, and each byte takes the low eight bits of the
    // state after one xorshift round (shifts 13, 17, 5). The same size and seed therefore always
    // give the same bytes.
    quint32 x = 2463534242u + quint32(seed);
    for (char &c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

QByteArray memoBytes(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    // For example, {"a", "b"} gives "a\r\nb\r\n". An empty list gives no bytes, and writeMemoFile
    // then writes an empty file.
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

bool writeMemoFile(const QString &path, const QList<QByteArray> &lines)
{
    return writeBytes(path, memoBytes(lines));
}

bool backdate(const QString &path, long nanoseconds)
{
    // The first timespec is the access time and the second the modification time, so only the
    // modification time gets the nanoseconds. Flags 0 follows a symbolic link at the path.
    const timespec times[2] = {{1580000000, 0}, {1580000000, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The lock file is created when absent. O_CLOEXEC keeps the descriptor from passing to child
// processes.
MemoLockHolder::MemoLockHolder(const QString &memoPath)
    : m_fd(::open(QFile::encodeName(details::memoLockPath(memoPath)).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0644))
{
    // LOCK_NB makes flock fail at once when another descriptor holds the lock, so held() reports
    // false instead of the test blocking.
    m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

MemoLockHolder::~MemoLockHolder()
{
    // Closing the descriptor releases the flock lock; the lock file itself stays in place.
    if (m_fd >= 0)
        ::close(m_fd);
}

ShortMemoLockPatience::ShortMemoLockPatience() : m_oldMs(details::memoLockPatience.count())
{
    // The old patience was saved as a count of milliseconds so that the destructor can put it
    // back. Nested instances restore in reverse order of construction.
    details::memoLockPatience = std::chrono::milliseconds(200);
}

ShortMemoLockPatience::~ShortMemoLockPatience()
{
    details::memoLockPatience = std::chrono::milliseconds(m_oldMs);
}

} // namespace testing
