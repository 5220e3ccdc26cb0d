// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture numbers, the names the download and the rename give, and which memo
// line belongs to which picture.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "details/memofile.h"

namespace files {

// Largest number a name of "PIC", five digits and ".JPG" can carry.
inline constexpr int MaxPictureNumber = 99999;
// LastPictureNumber is a 16-bit signed integer.
inline constexpr int MaxLastPictureNumber = 32767;
// The name box holds at most this many characters, and every new name has
// exactly this many.
inline constexpr int NewNameLength = 8;

// The number with which characters 4 to 8 (counted from 1) of the name begin,
// read as decimal digits; 0 when they begin with none. PIC00013.JPG gives 13,
// PIC1.JPG gives 1, IMG_0001.JPG gives 0.
int pictureNumber(const QString &fileName);

// LastPictureNumber of a target folder: the picture number of the last of its
// "PIC*.JPG" names in list order (by name, ignoring case), not the largest
// number. 0 when there is none.
struct LastNumber {
    int number = 0;
    QString fromName; // the name it was read from; empty when there is none
    QString error;    // why the folder could not be listed (then number is 0)
    bool fits() const { return number <= MaxLastPictureNumber; }
};
// `picNames` as the file list lists them: "PIC*.JPG" names sorted by name.
LastNumber lastPictureNumber(const QStringList &picNames);
// The same for a folder, listed here; error says when it cannot be.
LastNumber lastPictureNumberOf(const QString &folder);

// "PIC", the number padded with "0" to five digits, ".JPG". Empty when the
// number is no whole number from 0 to 99999 (more than five digits).
QString newPictureName(double lastPlusN);

// The file name up to its first '.'; the whole name when it has none.
QString baseName(const QString &fileName);

// The typed name followed by "_" up to 8 characters ("ABC" -> "ABC_____").
QString paddedNewName(const QString &typed);

// Whether a typed name can become a base name: 1 to 8 characters, none of
// them '/', NUL, a blank or other white space, a '.', a control character or
// the memo file's separator '|'. Otherwise *why says what is wrong.
bool isAcceptableTypedName(const QString &typed, QString *why = nullptr);

// The file name a picture gets from the new base name: the new base name in
// place of the old one, the rest kept, the extension written in lower case
// ("PIC00012.JPG", "ABC_____" -> "ABC_____.jpg").
QString renamedFileName(const QString &oldFileName, const QString &newBase);

// A memo line belongs to a picture when it begins with the picture's file
// name as memo lines hold it (fs::memoName()), where only the letters of the extension (after
// the last '.') may differ in case: the rename writes ".jpg" while the line
// keeps the extension it was written with.
bool memoLineBelongsTo(const QByteArray &line, const QString &pictureFileName);

// The line with `newBase` in place of `oldBase` at its start. A line that
// does not begin with `oldBase` and a '.' comes back unchanged.
QByteArray renamedMemoLine(const QByteArray &line, const QString &oldBase, const QString &newBase);

// Index of the first line that belongs to the picture, -1 when none does.
// A line belongs to the longest name of the folder that it begins with:
// with a.jpg and a.jpg.jpg in `folderNames`, the line "a.jpg.jpgpicture|..."
// is a.jpg.jpg's, not a.jpg's. The picture itself need not be among them.
int findMemoLine(const QList<QByteArray> &memoList, const QString &pictureFileName,
                 const QStringList &folderNames = {});

// Renames the first line of the picture in the memo list (found as
// findMemoLine() finds it); later lines keep the old name, and every other
// line keeps its bytes. True when a line was changed.
bool renameMemoEntry(details::MemoList &memoList, const QString &oldFileName,
                     const QString &newBase, const QStringList &folderNames = {});

// The title line with `newBase` in place of `oldBase` at its start; the blank
// and the stamp stay. A title that does not begin with the old base name and
// a blank gets the new base name in place of its text before the first blank.
QString renamedTitleLine(const QString &title, const QString &oldBase, const QString &newBase);

} // namespace files
