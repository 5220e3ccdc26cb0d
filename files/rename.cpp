// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/rename.h"

#include "files/picturenames.h"
#include "platform/fileops.h"
#include "platform/listing.h"

namespace files {

namespace {

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

RenameResult renamePictureFile(const QString &folder, const QString &oldFileName,
                               const QString &newBase, QString *newFileName, QString *error)
{
    QString why;
    if (!isAcceptableTypedName(newBase, &why)) {
        if (error)
            *error = why;
        return RenameResult::Failed;
    }
    const QString newName = renamedFileName(oldFileName, newBase);
    if (platform::containsNameIgnoringCase(folder, newName)) {
        if (error)
            *error = RenameExistsText;
        return RenameResult::NameTaken;
    }
    const platform::RenameOutcome renamed =
        platform::renameNoReplace(join(folder, oldFileName), join(folder, newName));
    if (!renamed.ok) {
        if (error)
            *error = renamed.error;
        return renamed.targetExists ? RenameResult::NameTaken : RenameResult::Failed;
    }
    if (newFileName)
        *newFileName = newName;
    return RenameResult::Renamed;
}

} // namespace files
