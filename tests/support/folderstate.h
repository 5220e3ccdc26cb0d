// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a folder holds, for tests that must show that nothing else changed,
// and memo files written the way the program writes them.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testing {

// Every file of the folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder);

// The names of every entry of the folder (files, folders, links, hidden
// ones), in the order of their names.
QStringList entryNames(const QString &folder);

// Whether the two paths lie on different file systems; false also when
// either cannot be looked at.
bool onDifferentFileSystems(const QString &a, const QString &b);

// `size` bytes of a pattern that differs for every `seed`, so that a copy
// can be told from a file it must not replace.
QByteArray patternBytes(int size, int seed);

// Sets the file's modification time to a second of 2020 (with
// `nanoseconds`), as a picture folder's files have: the program trusts what
// it read of a file only once its last write is well in the past.
bool backdate(const QString &path, long nanoseconds = 123456789);

// The lines, each followed by CR LF.
QByteArray memoBytes(const QList<QByteArray> &lines);
bool writeMemoFile(const QString &path, const QList<QByteArray> &lines);

// Holds the lock of the memo file at `memoPath` as another program would,
// while it lives.
class MemoLockHolder
{
  public:
    explicit MemoLockHolder(const QString &memoPath);
    ~MemoLockHolder();
    MemoLockHolder(const MemoLockHolder &) = delete;
    MemoLockHolder &operator=(const MemoLockHolder &) = delete;
    bool held() const { return m_held; }

  private:
    int m_fd = -1;
    bool m_held = false;
};

// Makes the memo file's writers give up on a held lock after 200 ms instead
// of seconds, while it lives.
class ShortMemoLockPatience
{
  public:
    ShortMemoLockPatience();
    ~ShortMemoLockPatience();

  private:
    long long m_oldMs;
};

} // namespace testing
