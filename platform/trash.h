// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The move to the freedesktop.org trash, done by the program itself for
// every file: the home trash ($XDG_DATA_HOME/Trash) for files on the home
// trash's file system, the trash at the top of their own file system
// ($topdir/.Trash/$uid, else $topdir/.Trash-$uid) for the others. The
// file's place is that of its folder with every link resolved, so a picture
// reached through a linked folder is in the trash of the file system it
// lies on, recorded by its real path: absolute in the home trash, relative
// to the top of its file system in the other trashes.
//
// The information file is written whole and flushed to the disk before the
// file moves, so a file is never in the trash without a record that the
// desktop's trash can list and restore. When the trash cannot be used the
// file stays where it is and the reason says why, in words.

#include <QByteArray>
#include <QString>

#include "platform/platform.h"

namespace platform {

struct TrashMove {
    // Only when the file is gone from its path and in the trash with its
    // record; otherwise nothing has changed.
    bool ok = false;
    // Why not, in words ("the trash folder “…/Trash/info” is no folder", "the
    // trash's record of it could not be written in “…”: No space left on
    // device").
    QString error;
    TrashedFile trashed; // where it went and which file it is there, when ok
};

// Moves the file (or link) at `path` into the trash. A failure is logged
// under tarvo.files with the name and the reason.
TrashMove moveFileToTrash(const QString &path);

// The same for a path given in the file system's own bytes, which need not
// be valid text; not logged.
TrashMove moveFileToTrash(const QByteArray &nativePath);

// What the trash holds of a file just moved from `original` to `inTrash`,
// with its record and the Path= written there (none for a trash without
// records).
TrashedFile describeTrashedFile(const QByteArray &original, const QByteArray &inTrash,
                                const QByteArray &record = {}, const QByteArray &recorded = {});

// Puts the trashed file back under its old name: only when the trash still
// holds that same file (device, inode, size and change time as after the
// move) with its record naming the same place, and never over a name taken
// meanwhile (a rename that cannot replace, or a hard link and a removal).
// The record goes after the move. A file trashed without a record (the
// tests' trash) is put back the same way. Nothing changes unless the result
// is Restored; the outcome's error says why.
RestoreOutcome restoreTrashedFile(const TrashedFile &trashed);

} // namespace platform
