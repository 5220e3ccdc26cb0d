// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/jpegsegments.h"

#include <algorithm>

#include "fs/fileio.h"

namespace pictures {

namespace {

// Stray bytes skipped before a marker, and fill bytes within one, before the
// header counts as broken.
constexpr qint64 MaxStrayBytes = 65536;
constexpr int MaxFillBytes = 1024;

// Reads the big-endian 16-bit value at `at`; the caller makes sure two bytes are there, e.g. bytes
// 0x01 0x10 give 272.
int be16(const QByteArray &b, int at)
{
    return (uchar(b[at]) << 8) | uchar(b[at + 1]);
}

// These markers are the two bytes 0xFF and the code only, so the walk steps over them without
// reading a length or handing them to `visit`.
bool hasNoLength(int marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

QByteArray JpegHeaderSource::readUpTo(qint64 offset, qint64 size)
{
    if (offset < 0 || size <= 0)
        return {};
    fs::ReadResult got = fs::readAt(m_fd, offset, size);
    if (!got.ok)
        return {};
    m_bytesRead += got.data.size();
    return got.data;
}

// Serves each request from the held chunk. It refills from `offset` when the asked range is not
// wholly inside, except when the chunk already reaches the file's end and `offset` lies within it,
// so a short tail is returned without reading again.
QByteArray BufferedHeaderSource::readUpTo(qint64 offset, qint64 size)
{
    if (offset < 0 || size <= 0)
        return {};
    const qint64 end = m_start + m_chunk.size();
    if (offset < m_start || offset + size > end) {
        if (!(m_atEnd && offset >= m_start && offset <= end)) {
            // The part asked for and the headers that usually follow it.
            const qint64 want = std::max(ChunkBytes, size + ChunkBytes / 4);
            m_chunk = JpegHeaderSource::readUpTo(offset, want);
            m_start = offset;
            m_atEnd = m_chunk.size() < want;
        }
    }
    const qint64 from = offset - m_start;
    // At or past the chunk's end this gives an empty array, which the walk takes as the headers
    // ending.
    return m_chunk.mid(from, std::min<qint64>(size, m_chunk.size() - from));
}

bool walkJpegSegments(JpegHeaderSource &source,
                      const std::function<bool(const JpegSegment &)> &visit)
{
    if (source.read(0, 2) != QByteArray("\xFF\xD8", 2))
        return false;
    qint64 offset = 2;
    int fills = 0;
    qint64 stray = 0;
    for (int segments = 0; segments < MaxJpegSegments;) {
        // 0xFF, the marker code, and the length where it has one.
        const QByteArray head = source.readUpTo(offset, 4);
        if (head.size() < 2)
            return false;
        // The stray and fill counts start again at every marker, so the limits apply to each gap,
        // not to the whole file.
        if (uchar(head[0]) != 0xFF) {
            // Stray bytes: on to the next 0xFF.
            if (++stray > MaxStrayBytes)
                return false;
            ++offset;
            continue;
        }
        const int marker = uchar(head[1]);
        if (marker == 0xFF) { // a fill byte before the marker
            if (++fills >= MaxFillBytes)
                return false;
            ++offset;
            continue;
        }
        fills = 0;
        stray = 0;
        ++segments;
        JpegSegment segment;
        segment.marker = marker;
        segment.start = offset;
        if (hasNoLength(marker)) {
            offset += 2;
            continue;
        }
        // An end-of-picture marker before any scan means the header broke off.
        if (marker == 0xD9)
            return false;
        if (head.size() < 4)
            return false;
        const int length = be16(head, 2);
        if (length < 2)
            return false;
        segment.payloadOffset = offset + 4;
        segment.payloadSize = length - 2;
        // The caller chose to stop, so the walk counts as a success.
        if (!visit(segment))
            return true;
        // A scan that `visit` let pass still ends the walk, as a failure.
        if (marker == 0xDA)
            return false;
        // The length counts its own two bytes but not the marker's: length 16 at offset 2 puts the
        // next marker at 20.
        offset += 2 + length;
    }
    return false;
}

QByteArray readExifSegment(JpegHeaderSource &source)
{
    QByteArray payload;
    walkJpegSegments(source, [&](const JpegSegment &s) {
        if (s.marker == 0xDA)
            return false;
        if (s.marker != 0xE1 || s.payloadSize < ExifSignature.size())
            return true;
        QByteArray got = source.readUpTo(s.payloadOffset, s.payloadSize);
        // A short read means the file ended inside this segment, so the walk stops rather than
        // read on.
        if (!got.startsWith(ExifSignature))
            return got.size() == s.payloadSize; // another APP1 (XMP): the Exif may follow
        payload = std::move(got);
        return false;
    });
    return payload;
}

} // namespace pictures
