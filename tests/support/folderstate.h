// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a folder holds, for tests that must show that nothing else changed,
// and memo files written the way the program writes them.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testing {

// Every file of the folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder);

// The names of every entry of the folder (files, folders, links, hidden
// ones), in the order of their names.
QStringList entryNames(const QString &folder);

// Whether the two paths lie on different file systems; false also when
// either cannot be looked at.
bool onDifferentFileSystems(const QString &a, const QString &b);

// `size` bytes of a pattern that differs for every `seed`, so that a copy
// can be told from a file it must not replace.
QByteArray patternBytes(int size, int seed);

// Sets the file's modification time to a second of 2020 (with
// `nanoseconds`), as a picture folder's files have: the program trusts what
// it read of a file only once its last write is well in the past.
bool backdate(const QString &path, long nanoseconds = 123456789);

// The lines, each followed by CR LF.
QByteArray memoBytes(const QList<QByteArray> &lines);
bool writeMemoFile(const QString &path, const QList<QByteArray> &lines);

} // namespace testing
