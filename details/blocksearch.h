// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The OK button's block search, made ahead on a thread of its own.

#include <QString>
#include <QThreadPool>

#include <memory>

#include "details/infoblock.h"

namespace details {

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

} // namespace details
