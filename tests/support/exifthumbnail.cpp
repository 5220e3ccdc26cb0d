// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/exifthumbnail.h"

#include <QBuffer>
#include <QImage>

#include "support/exifbytes.h"

namespace testing {

namespace {

// Values are always little-endian, as the "II" header says; `u32` writes two halves, the low one
// first.
void u16(QByteArray &b, quint32 v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void u32(QByteArray &b, quint32 v)
{
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}
// Each entry has a count of 1. A SHORT (type 3) fills two of the four value bytes and is padded
// with two zeros; every other type fills all four.
void entry(QByteArray &b, quint16 tag, quint16 type, quint32 value)
{
    u16(b, tag);
    u16(b, type);
    u32(b, 1);
    if (type == 3) {
        u16(b, value);
        u16(b, 0);
    } else
        u32(b, value);
}

} // namespace

QByteArray exifWithThumbnail(const QByteArray &thumbnail, int orientation, qint64 lengthSaid)
{
    // Little-endian: header, IFD0 at 8, IFD1 after it, then the thumbnail.
    QByteArray tiff("II\x2A\0", 4);
    u32(tiff, 8);
    const int entries0 = orientation ? 1 : 0;
    // IFD1 follows the header, IFD0's count, its entries and its link, so it sits at 14 without an
    // orientation and at 26 with one.
    const quint32 ifd1 = 8 + 2 + 12 * entries0 + 4;
    u16(tiff, entries0);
    if (orientation)
        entry(tiff, 0x0112, 3, quint32(orientation));
    u32(tiff, ifd1);
    // The thumbnail follows IFD1's count, its three entries and its zero link: at 56 without an
    // orientation, at 68 with one.
    const quint32 data = ifd1 + 2 + 3 * 12 + 4;
    u16(tiff, 3);
    entry(tiff, 0x0103, 3, 6); // JPEG
    entry(tiff, 0x0201, 4, data);
    // Any negative `lengthSaid` gives the real size. Another value lets a test claim a thumbnail
    // longer or shorter than the bytes that follow.
    entry(tiff, 0x0202, 4, quint32(lengthSaid < 0 ? thumbnail.size() : lengthSaid));
    u32(tiff, 0);
    return tiff + thumbnail;
}

QByteArray withExifThumbnail(const QByteArray &jpeg, const QByteArray &thumbnail, int orientation,
                             qint64 lengthSaid)
{
    const QByteArray payload =
        QByteArray("Exif\0\0", 6) + exifWithThumbnail(thumbnail, orientation, lengthSaid);
    return withSegmentsAfterSoi(jpeg, app1Segment(payload));
}

QByteArray thumbnailJpeg(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace testing
