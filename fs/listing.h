// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folder listings as the file and folder lists show them: names compared and
// sorted without regard to letter case, hidden entries (leading '.') left out.
// Names are held as fs/filenames.h holds them, bytes that are not
// UTF-8 included, so that each one names exactly the entry it was read from.
//
// A folder that cannot be opened or read to its end (no permission, gone, a
// damaged card's EIO) gives no names and the system's reason: a part of a
// folder is never passed off as the whole of it.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace fs {

// Where a listing that fails is logged by those who go on without it.
Q_DECLARE_LOGGING_CATEGORY(lcListing)

struct Listing {
    QStringList names;
    QString error; // why the folder could not be listed; then names is empty

    bool ok() const { return error.isEmpty(); }
    // Whether a name equals `name` without regard to letter case.
    bool containsIgnoringCase(const QString &name) const;
};

// JPEG pictures by their names: "*.jpg" and "*.jpeg", in any letter case.
inline const QStringList JpegPatterns = {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
// HEIF pictures (the HEIC files of phones) by their names: "*.heic" and
// "*.heif", in any letter case.
inline const QStringList HeifPatterns = {QStringLiteral("*.heic"), QStringLiteral("*.heif")};

// The patterns of every kind of picture the lists take: the file list, and
// so the multi view, the slide show, the command line and drops. The one
// place where a kind of picture joins the lists.
QStringList picturePatterns();

// Whether `name` (a file name or a path) is listed as a picture: it matches
// one of picturePatterns().
bool isPictureName(const QString &name);

// Whether `name` matches one of the wildcards `patterns` ("*.jpg",
// "PIC*.JPG") without regard to letter case.
bool matchesAny(const QString &name, const QStringList &patterns);

// Names of the regular files of `folder` (symbolic links to regular files
// included; links to anything else left out) that match one of the
// wildcards `patterns` ("*.jpg", "PIC*.JPG") without regard to letter case,
// sorted by name ignoring case.
Listing listFiles(const QString &folder, const QStringList &patterns);
inline Listing listFiles(const QString &folder, const QString &pattern)
{
    return listFiles(folder, QStringList{pattern});
}

// Names of the subfolders of `folder` (links to folders included), sorted by
// name ignoring case.
Listing listSubfolders(const QString &folder);

// Sorts names the way the lists do: ignoring case, ties broken by the exact
// characters so that the order never depends on the file system.
void sortNames(QStringList &names);
// Whether `a` comes before `b` in that order. Two different names never tie.
bool sortsBefore(const QString &a, const QString &b);

// Every name in `folder` (files, folders, hidden or not, "." and ".." left
// out), unsorted.
Listing listAllNames(const QString &folder);

} // namespace fs
