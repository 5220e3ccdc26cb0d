// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/rename.h"

#include "files/picturenames.h"
#include "fs/filenames.h"
#include "fs/fileops.h"
#include "fs/listing.h"

namespace files {

// Checks the typed base name, builds the new file name, refuses it when the folder already holds
// it in any letter case, and then renames without replacing. Each exit sets result and error. A
// rejected typed name keeps the default result Failed, with the message from the name check.
PictureRename renamePictureFile(const QString &folder, const QString &oldFileName,
                                const QString &newBase)
{
    PictureRename rename;
    if (!isAcceptableTypedName(newBase, &rename.error))
        return rename;
    const QString newName = renamedFileName(oldFileName, newBase);
    // The new name must be free in any letter case; a folder that cannot be
    // read cannot tell.
    const fs::Listing names = fs::listAllNames(folder);
    if (!names.ok()) {
        rename.result = RenameResult::Failed;
        rename.error = names.error;
        return rename;
    }
    if (names.containsIgnoringCase(newName)) {
        rename.result = RenameResult::NameTaken;
        rename.error = RenameExistsText;
        return rename;
    }
    const fs::RenameOutcome renamed =
        fs::renameNoReplace(fs::joinPath(folder, oldFileName), fs::joinPath(folder, newName));
    if (!renamed.ok) {
        // The no-replace rename can still find the name taken when a file appeared after the
        // listing; that case is reported as NameTaken.
        rename.result = renamed.targetExists ? RenameResult::NameTaken : RenameResult::Failed;
        rename.error = renamed.error;
        return rename;
    }
    rename.result = RenameResult::Renamed;
    rename.newFileName = newName;
    return rename;
}

} // namespace files
