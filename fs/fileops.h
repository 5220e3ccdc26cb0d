// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File operations on pictures: copies and renames that never replace a file
// that is already there.

#include <QByteArray>
#include <QList>
#include <QString>

#include "fs/fileio.h"

namespace fs {

enum class CopyResult { Copied, TargetExists, Failed };

struct CopyOutcome {
    CopyResult result = CopyResult::Failed;
    QString error; // why not, when not Copied
};

// Copies `src` to `dst`. The data goes to a file in dst's folder that has no
// visible name, is flushed to disk, and then gets the name `dst` only if no
// entry of that name exists, in one step that nothing can race. A failure
// leaves no file behind. The copy keeps the source's modification time, which
// is when the picture was taken.
CopyOutcome copyNoReplace(const QString &src, const QString &dst);

// The same copy in two steps: stage() copies the data and starts writing it
// out, commit() waits for the disk and gives the name. A caller copying many
// files stages a batch, flushes it with flushAll() and then commits each.
class StagedCopy
{
  public:
    StagedCopy() = default;
    StagedCopy(StagedCopy &&other) noexcept;
    StagedCopy &operator=(StagedCopy &&other) noexcept;
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;
    ~StagedCopy();

    // Copies `src` into a new, unnamed file in `dstFolder`. On failure the
    // result is not valid and error() says why. Only a regular file is read,
    // never through a link: for anything else notAFile() names what stands
    // there ("a link", "a folder", "a pipe", "a device" ...).
    static StagedCopy stage(const QString &src, const QString &dstFolder);

    bool isValid() const { return m_fd >= 0; }
    // Why stage() gave no copy; empty after a stage that worked.
    const QString &error() const { return m_error; }
    const QString &notAFile() const { return m_notAFile; }
    qint64 size() const { return m_size; }

    // Waits until the data is on the disk; commit() does it when not done
    // yet.
    FileResult flush();

    // Flushes staged copies of one file system together: one flush of the
    // file system instead of one per file, each copy's own write errors still
    // kept for its commit(). It also writes out other programs' pending data
    // on that file system.
    static void flushAll(const QList<StagedCopy *> &copies);

    // Flushes the data and names the file `dst` (in the staging folder) unless
    // that name is taken. The staged data is used up whatever the result.
    CopyOutcome commit(const QString &dst);

    // Drops the staged data; nothing stays on disk.
    void discard();

  private:
    int m_fd = -1;
    QByteArray m_tempPath; // set only where the file system has no unnamed files
    qint64 m_size = 0;
    bool m_flushed = false;
    int m_flushError = 0; // a failed flush is reported once by the kernel: keep it
    QString m_error;
    QString m_notAFile;
};

// Removes the hidden files that copies cut short (by a kill or a crash) left
// in `folder` where the file system has no unnamed files: only our own
// temporary names, only regular files, never through a link, never one that
// is still being written. Gives how many went.
int removeCopyLeftovers(const QString &folder);

struct RenameOutcome {
    bool ok = false;
    bool targetExists = false; // the failure was a taken name
    QString error;             // why not, when not ok
};

// Renames `from` to `to` unless an entry named `to` exists; the test and the
// rename are one step. On failure nothing has changed.
RenameOutcome renameNoReplace(const QString &from, const QString &to);

} // namespace fs
