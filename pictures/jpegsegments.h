// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one walk over a JPEG's segments, from the start-of-image marker to the
// first scan, shared by the loader's plan and the Exif reader. It reads
// through a JpegHeaderSource: the segments' four-byte headers, and what the
// caller asks for of a segment, nothing in between.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

namespace pictures {

// Reads parts of an open file without moving its offset; counts what it
// read. Unbuffered: every read is one read of the file.
class JpegHeaderSource
{
  public:
    explicit JpegHeaderSource(int fd) : m_fd(fd) {}
    virtual ~JpegHeaderSource() = default;
    // Up to `size` bytes at `offset`: fewer where the file ends first.
    virtual QByteArray readUpTo(qint64 offset, qint64 size);
    // Exactly `size` bytes at `offset`, or an empty array.
    QByteArray read(qint64 offset, qint64 size)
    {
        QByteArray got = readUpTo(offset, size);
        return got.size() == size ? got : QByteArray();
    }
    qint64 bytesRead() const { return m_bytesRead; }
    int fd() const { return m_fd; }

  protected:
    int m_fd = -1;
    qint64 m_bytesRead = 0;
};

// The same, reading ahead in chunks that hold the headers of a camera's
// JPEG (its Exif included) in one or two reads of the file.
class BufferedHeaderSource : public JpegHeaderSource
{
  public:
    explicit BufferedHeaderSource(int fd) : JpegHeaderSource(fd) {}
    QByteArray readUpTo(qint64 offset, qint64 size) override;
    static constexpr qint64 ChunkBytes = 64 * 1024;

  private:
    qint64 m_start = 0;
    QByteArray m_chunk;
    bool m_atEnd = false; // m_chunk reaches the file's end
};

// One segment: its marker code, where its 0xFF lies, and its payload (after
// the two length bytes; none for markers without a length).
struct JpegSegment {
    int marker = 0;
    qint64 start = 0;
    qint64 payloadOffset = 0;
    qint64 payloadSize = 0;
};

// Segments walked before giving up: a JPEG has a handful before its picture
// data, a damaged one could chain thousands of tiny ones.
inline constexpr int MaxJpegSegments = 10000;

// Walks the segments after the start-of-image marker, handing each to
// `visit` until it returns false, the first scan (SOS, handed over too) or
// the end of the picture. Like libjpeg, stray bytes before a marker and fill
// bytes (0xFF) are skipped. False when the file is no JPEG or its headers
// end or break before `visit` said stop (a scan was reached only if `visit`
// saw it).
bool walkJpegSegments(JpegHeaderSource &source,
                      const std::function<bool(const JpegSegment &)> &visit);

// "Exif\0\0": the start of an APP1 segment that holds Exif.
inline const QByteArray ExifSignature = QByteArray("Exif\0\0", 6);

// The largest APP1 segment: its 16-bit length counts itself.
inline constexpr qsizetype MaxApp1Payload = 65533;

// The payload (from "Exif\0\0" on) of the first APP1 segment that holds Exif,
// before the first scan, read from `source`: cut short where the file ends
// inside it; empty when there is none. Reads the headers of the segments
// before it and that payload.
QByteArray readExifSegment(JpegHeaderSource &source);

} // namespace pictures
