// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/infoblock.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>

#include "fs/fileio.h"
#include "fs/filenames.h"

namespace details {

namespace {

constexpr char Marker[] = "[picture";
constexpr int MarkerLength = 8;

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

qint32 findMarker(const char *data, qint64 size)
{
    const char *p = data;
    const char *const last = data + size - MarkerLength; // last possible start
    while (p <= last) {
        p = static_cast<const char *>(std::memchr(p, '[', size_t(last - p + 1)));
        if (!p)
            return 0;
        int i = 1;
        while (i < MarkerLength && foldAscii(p[i]) == Marker[i])
            ++i;
        if (i == MarkerLength)
            return qint32(p - data + 1);
        ++p;
    }
    return 0;
}

QList<QByteArray> splitInfoBlock(const QByteArray &block)
{
    QList<QByteArray> entries;
    const qsizetype end = qMin<qsizetype>(block.size(), SplitLength);
    qsizetype lineStart = 0; // the accumulator is block[lineStart, i)
    for (qsizetype i = 0; i < end; ++i) {
        if (block.at(i) != '\r')
            continue;
        // The line's first character (the "[" or the previous line feed) is
        // dropped whatever it is; the entry's text ends at a NUL.
        QByteArray entry;
        if (i - lineStart > 1)
            entry = block.mid(lineStart + 1, i - lineStart - 1);
        const qsizetype nul = entry.indexOf('\0');
        if (nul >= 0)
            entry.truncate(nul);
        entries.append(entry);
        lineStart = i + 1;
    }
    return entries;
}

bool hasDetails(const QList<QByteArray> &entries)
{
    return !entries.isEmpty() && entries.first().startsWith('p');
}

InfoBlock readInfoBlock(const QString &path)
{
    InfoBlock result;
    // A FIFO dressed up as a picture cannot hang us; a link to a picture is
    // read like the picture.
    const fs::OpenedFile file = fs::openRegular(path, O_RDONLY, fs::Links::Follow);
    if (!file.ok()) {
        result.fileReadable = false;
        return result;
    }
    const int fd = file.fd.get();
    fs::adviseSequential(fd);

    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const fs::ReadCount read = fs::readFully(fd, chunk.data(), ChunkSize);
        const qint64 got = read.size;
        if (!read.ok) {
            result.fileReadable = false;
            break;
        }
        if (got == 0)
            break;
        const qint32 offset = findMarker(chunk.constData(), got);
        if (offset > 0) {
            result.infoOffset = offset;
            const qint64 length = qMin<qint64>(BlockLength, got - (offset - 1));
            result.entries = splitInfoBlock(QByteArray(chunk.constData() + offset - 1, length));
            break;
        }
        if (got < ChunkSize)
            break; // that was the last chunk
    }
    return result;
}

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
