// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Renaming the shown picture's file. The memo list and the title line follow
// with renameMemoEntry() and renamedTitleLine() (files/picturenames.h).

#include <QString>

namespace files {

inline const QString RenameExistsText =
    QStringLiteral("File with new name still exist. Unable to rename");

enum class RenameResult {
    Renamed,
    NameTaken, // a file of the new name exists (letter case aside): nothing changed
    Failed,    // the file system refused (file gone, read-only folder): nothing changed
};

struct PictureRename {
    RenameResult result = RenameResult::Failed;
    QString newFileName; // on success
    QString error;       // the reason of a failure
};

// Renames `oldFileName` in `folder` to renamedFileName(oldFileName, newBase).
// A name that differs from an existing entry only in letter case counts as
// taken, the picture's own name included. The rename never replaces a file,
// also when one appears meanwhile.
PictureRename renamePictureFile(const QString &folder, const QString &oldFileName,
                                const QString &newBase);

} // namespace files
