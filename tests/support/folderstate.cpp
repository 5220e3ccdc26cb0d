// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/folderstate.h"

#include <QDir>

#include "support/harness.h"

namespace testing {

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder, QString(), QDir::Name, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : dir.entryList())
        contents.insert(name, readBytes(dir.filePath(name)));
    return contents;
}

QByteArray memoBytes(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

bool writeMemoFile(const QString &path, const QList<QByteArray> &lines)
{
    return writeBytes(path, memoBytes(lines));
}

} // namespace testing
