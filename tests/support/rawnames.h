// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files whose names are bytes that are not UTF-8, made and read past Qt's
// own name conversion, which would turn such bytes into U+FFFD.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace testing {

// Three names that Qt's conversion shows alike, as "A\uFFFD.JPG": two that
// are not UTF-8 and the real U+FFFD one, in the order the file list sorts
// them.
inline const QList<QByteArray> Twins{QByteArray("A\xfe.JPG"), QByteArray("A\xff.JPG"),
                                     QByteArray("A\xef\xbf\xbd.JPG")};

// The bytes of a folder's path joined with a name's bytes.
QByteArray rawPath(const QString &folder, const QByteArray &name);

bool writeRaw(const QByteArray &path, const QByteArray &bytes);
QByteArray readRaw(const QByteArray &path);

// Every entry of the folder by the bytes of its name: a file's bytes, or
// "other" for anything else.
QMap<QByteArray, QByteArray> rawContents(const QString &folder);

// Removes everything below `folder` by the bytes of the names, which
// QTemporaryDir's own clean-up cannot do for names that are not UTF-8; the
// folder itself stays for its owner to remove.
void removeBelow(const QString &folder);

// Calls removeBelow() when it goes out of scope.
struct RemovedBelow {
    QString folder;
    ~RemovedBelow() { removeBelow(folder); }
};

} // namespace testing
