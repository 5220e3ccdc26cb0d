// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the camera's info block inside a JPEG file and splitting its first
// lines into details entries. Plain functions over bytes; no widgets.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <memory>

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

// The same search, made ahead of the OK button. A file without a block is
// read to its end, which on a camera's large picture costs far more than the
// rest of the press; so the search for the picture on the screen runs on a
// worker thread once it is shown, and the press takes the result over. Only
// while the file is unchanged since the search (same size, times, inode and
// device, and not written in the last moments before it): otherwise the
// press searches anew, so a result never outlives the file it came from.
inline constexpr qint64 LargestSearchedAhead = 128LL * 1024 * 1024;
class BlockSearchAhead
{
  public:
    // Files larger than `largest` bytes are not searched ahead: reading a
    // huge file at every display of it would cost more than it saves.
    explicit BlockSearchAhead(qint64 largest = LargestSearchedAhead);
    ~BlockSearchAhead(); // waits for the search that is running
    BlockSearchAhead(const BlockSearchAhead &) = delete;
    BlockSearchAhead &operator=(const BlockSearchAhead &) = delete;

    // Searches `path` in the background; one still waiting for a thread is
    // dropped.
    void start(const QString &path);
    // What readInfoBlock(path) gives now: the search made ahead when it was
    // of this path, is done and the file is unchanged; else a search made
    // here.
    InfoBlock take(const QString &path);
    // For tests and benchmarks: waits until the search started is done, and
    // counts the presses that took a search made ahead.
    void waitForDone() { m_pool.waitForDone(); }
    int takenOver() const { return m_takenOver; }

  private:
    struct Search;
    std::shared_ptr<Search> m_search;
    QThreadPool m_pool;
    const qint64 m_largest;
    int m_takenOver = 0;
};

// Position (from 1) of the first "[picture" in any letter case, 0 when none.
qint32 findMarker(const char *data, qint64 size);

// Splits a block (at most BlockLength characters) into details entries.
QList<QByteArray> splitInfoBlock(const QByteArray &block);

// The final test: the first entry begins with a lowercase 'p'.
bool hasDetails(const QList<QByteArray> &entries);

} // namespace details
