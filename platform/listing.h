// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folder listings as the file and folder lists show them: names compared and
// sorted without regard to letter case, hidden entries (leading '.') left out.
// Names are held as platform/filenames.h holds them, bytes that are not
// UTF-8 included, so that each one names exactly the entry it was read from.

#include <QString>
#include <QStringList>

namespace platform {

// Names of the regular files of `folder` (symbolic links to regular files
// included; links to anything else left out) that match the wildcard `pattern` ("*.jpg",
// "PIC*.JPG") without regard to letter case, sorted by name ignoring case. Empty when the folder
// cannot be read.
QStringList listFiles(const QString &folder, const QString &pattern);

// Names of the subfolders of `folder`, sorted by name ignoring case.
QStringList listSubfolders(const QString &folder);

// Sorts names the way the lists do: ignoring case, ties broken by the exact
// characters so that the order never depends on the file system.
void sortNames(QStringList &names);

// Every name in `folder` (files, folders, hidden or not, "." and ".." left
// out), unsorted.
QStringList listAllNames(const QString &folder);

// Whether `folder` holds an entry of any kind (file, folder, hidden or not)
// whose name equals `name` without regard to letter case.
bool containsNameIgnoringCase(const QString &folder, const QString &name);

} // namespace platform
