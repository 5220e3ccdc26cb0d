// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding and reading the help file. The program names it without a folder:
// it is looked for in the current folder first, then in the program's own
// data folder (installed beside the program, or the build's copy), and only
// then reported missing. Only a regular file of sane size is read, and the
// read never blocks (a FIFO or a device named like the help file is refused).

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// Larger help files are refused: laying out dense HTML costs about 35 times
// its size in memory and 0.3 s of processor time per megabyte (bench_helpfile).
// The shipped help file is 16 KB.
inline constexpr qint64 MaxHelpFileBytes = 2 * 1024 * 1024;

struct HelpFile {
    QString path;    // the file read, or the name asked for when none was found
    QString folder;  // its folder (where its pictures are looked for)
    QString html;    // the contents when read
    QString problem; // why it cannot be shown; empty on success
    bool ok() const { return problem.isEmpty(); }
};

// The folders a help file named without a folder is looked for in, in order:
// the current folder, the program's data folder, the folder of the program.
QStringList helpFolders();

// Reads one file: a regular file (links followed), opened non-blocking, of at
// most MaxHelpFileBytes.
HelpFile readHelpFile(const QString &path);

// What the help file names (pictures, style sheets) is read only from inside
// its own folder: a relative name, or a path or file: URL, whose real path
// (links and ".." resolved) lies in that folder or below it. Anything else,
// a device, a pipe or a file elsewhere, is refused without being opened.
inline constexpr qint64 MaxHelpResourceBytes = MaxHelpFileBytes;
// Larger pictures are refused before they are decoded (64 MB at 4 bytes a pixel).
inline constexpr qint64 MaxHelpImagePixels = 16 * 1024 * 1024;

// The real path of the entry `url` names, when it lies inside `folder`;
// empty otherwise (also for other schemes and entries that do not exist).
QString helpResourcePath(const QString &folder, const QUrl &url);

// The bytes of a resource the help file in `folder` names: a regular file
// inside the folder of at most MaxHelpResourceBytes, read without blocking.
// A data: URL gives its own bytes. Empty, with `problem` set, when refused.
QByteArray readHelpResource(const QString &folder, const QUrl &url, QString *problem = nullptr);

// A picture from those bytes, refused (null) when it has more than
// MaxHelpImagePixels or does not decode.
QImage decodeHelpImage(const QByteArray &bytes);

// A name without a folder is the first entry of that name in `folders`; a
// path with a folder is taken as it is.
HelpFile loadHelpFile(const QString &name, const QStringList &folders = helpFolders());

} // namespace platform
