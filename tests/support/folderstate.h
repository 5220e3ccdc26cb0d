// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a folder holds, for tests that must show that nothing else changed,
// and memo files written the way the program writes them.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace testing {

// Every file of the folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder);

// The lines, each followed by CR LF.
QByteArray memoBytes(const QList<QByteArray> &lines);
bool writeMemoFile(const QString &path, const QList<QByteArray> &lines);

} // namespace testing
