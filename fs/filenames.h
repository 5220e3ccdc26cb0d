// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names and paths as the program holds them.
//
// Linux names are bytes, and not every name is UTF-8. A path is held as a
// QString in which every run of bytes that is UTF-8 is its characters and
// every other byte 0x80..0xFF stands as the lone surrogate U+DC80..U+DCFF.
// That way "A\xff.JPG", "A\xfe.JPG" and "A\u00ff.JPG" are three different
// strings, and toNative() gives each one's bytes back exactly.
//
// Qt's own file functions (QFile::encodeName, QFileInfo, QDir, QFile,
// QImageReader::setFileName) turn such a character into U+FFFD or '?', that
// is into the name of another file: a path held here reaches the system only
// through toNative().

#include <QByteArray>
#include <QString>

namespace fs {

// The bytes of a name or path for the system.
QByteArray toNative(QStringView path);

// A name or path read from the system, as the program holds it.
QString fromNative(QByteArrayView native);
QString fromNative(const QByteArray &native);
QString fromNative(const char *native);

// Whether the name holds bytes that are not UTF-8.
bool hasRawBytes(QStringView name);

// How the name is shown: readable, and different for different names. A
// byte that is not UTF-8 is shown as \xFF, a line break as \n or \r, a tab
// as \t, another control character as \x1B or \u0085, a backslash as \\.
// A name without any of these is shown as it is.
QString displayName(QStringView name);

// A name or path as a message shows it: displayName() in curly quotes.
QString quoted(QStringView name);

// The bytes a name has at the start of a memo line. A name that is UTF-8
// without CR or LF gives its UTF-8 bytes. A byte that is not UTF-8, a CR and
// a LF give "/x" and two upper-case hex digits instead: a name never holds
// a '/', so these lines can never be taken for the line of another name,
// nor be split by a line break.
QByteArray memoName(QStringView name);

// The name in upper case, as QString::toUpper() gives it, but with every
// byte that is not UTF-8 kept (QString::toUpper() makes each one U+FFFD).
QString toUpperName(QStringView name);

// Paths worked out on the string alone, never by asking the system, so
// that every name keeps its bytes.
//
// `name` in `folder`: "/x" and "a" give "/x/a", "/" and "a" give "/a".
QString joinPath(const QString &folder, const QString &name);
// The path with "." and ".." worked out and doubled or trailing slashes
// left out: "/a/./b/../c/" gives "/a/c". Links are not looked at.
QString cleanPath(const QString &path);
// Whether the path starts at the root.
bool isAbsolutePath(QStringView path);
// The path from the root, cleaned: a relative path is taken from the
// current folder.
QString absolutePath(const QString &path);
// The last part of a path: "/a/b.jpg" gives "b.jpg".
QString fileNameOf(const QString &path);
// The folder a path lies in: "/a/b" gives "/a", "/a" gives "/", "b" gives ".".
QString parentPath(const QString &path);

// The path from the root with every link followed, as realpath(3) gives
// it; empty when some part of it is missing or cannot be read.
QString resolvedPath(const QString &path);

// Whether the path names a regular file (following links).
bool isRegularFile(const QString &path);
// Whether an entry of any kind, also a dangling link, stands at the path.
bool entryExists(const QString &path);
// Whether the path is a folder that can be listed and entered.
bool isReadableFolder(const QString &path);

// The process's current folder, as held here.
QString currentFolder();

} // namespace fs
