// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the camera's info block inside a JPEG file and splitting its first
// lines into details entries. Plain functions over bytes; no widgets.

#include <QByteArray>
#include <QList>
#include <QString>

namespace details {

// The file is searched in pieces of this size; a marker that straddles two
// pieces is not found.
inline constexpr qint64 ChunkSize = 16000;
// Characters taken from the marker on, and how many of them are split.
inline constexpr int BlockLength = 724;
inline constexpr int SplitLength = 721;

struct InfoBlock {
    // Position of the marker within its chunk, from 1; 0 when there is none.
    qint32 infoOffset = 0;
    // One entry per block line, without its first character.
    QList<QByteArray> entries;
    // False when the file could not be opened or read; then there is no block.
    bool fileReadable = true;
};

// Reads the file chunk by chunk until the first chunk that holds "[picture"
// in any letter case, and splits the block found there.
InfoBlock readInfoBlock(const QString &path);

// Position (from 1) of the first "[picture" in any letter case, 0 when none.
qint32 findMarker(const char *data, qint64 size);

// Splits a block (at most BlockLength characters) into details entries.
QList<QByteArray> splitInfoBlock(const QByteArray &block);

// The final test: the first entry begins with a lowercase 'p'.
bool hasDetails(const QList<QByteArray> &entries);

} // namespace details
