// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/blocksearch.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <future>

#include "fs/fileio.h"

namespace details {

namespace {

struct Found {
    InfoBlock block;
    fs::FileStamp stamp;
    bool reusable = false; // nothing touched the file while it was read
};

// The change time, not only the modification time, must lie before the
// search: a write, rename or truncation after it then always gives a new
// one, even one that puts the modification time back.
Found searchNow(const QString &path)
{
    Found found;
    const qint64 startedNs = fs::nowNs();
    const fs::FileStamp before = fs::fileStamp(path);
    found.block = readInfoBlock(path);
    found.stamp = fs::fileStamp(path);
    found.reusable = before.regular && before == found.stamp && fs::isSettled(found.stamp) &&
                     fs::stampedBefore(found.stamp.changedNs, startedNs);
    return found;
}

} // namespace

// Whoever claims a search first makes it, the worker or the press; the
// other one waits for its result or leaves it.
struct BlockSearchAhead::Search {
    explicit Search(const QString &p) : path(p) {}
    const QString path;
    std::atomic<bool> claimed{false};
    std::promise<Found> promise;
    std::shared_future<Found> result = promise.get_future().share();
};

BlockSearchAhead::BlockSearchAhead(qint64 largest) : m_largest(largest)
{
    // The search takes only time that nothing else wants: the steps and the
    // decodes ahead of them come first.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::IdlePriority);
}

BlockSearchAhead::~BlockSearchAhead()
{
    if (m_search)
        m_search->claimed.store(true);
    m_pool.waitForDone();
}

void BlockSearchAhead::start(const QString &path)
{
    if (m_search)
        m_search->claimed.store(true); // a search not yet begun is dropped
    auto search = std::make_shared<Search>(path);
    m_search = search;
    m_pool.start([search, largest = m_largest] {
        if (search->claimed.exchange(true))
            return;
        if (fs::fileStamp(search->path).size > largest)
            search->promise.set_value(Found{}); // left to the press
        else
            search->promise.set_value(searchNow(search->path));
    });
}

InfoBlock BlockSearchAhead::take(const QString &path)
{
    if (!m_search || m_search->path != path)
        return readInfoBlock(path);
    if (!m_search->claimed.exchange(true)) {
        // Not begun yet: search here, and keep it for the next press.
        const Found found = searchNow(path);
        m_search->promise.set_value(found);
        return found.block;
    }
    // One still running may wait behind the decodes ahead: rather than wait
    // for it, search here; it will be done for the next press.
    if (m_search->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return readInfoBlock(path);
    const Found &found = m_search->result.get();
    if (found.reusable && fs::fileStamp(path) == found.stamp) {
        ++m_takenOver;
        return found.block;
    }
    return readInfoBlock(path);
}

} // namespace details
