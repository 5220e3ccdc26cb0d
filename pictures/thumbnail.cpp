// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/thumbnail.h"

#include <algorithm>

#include "pictures/jpegdecode.h"

namespace pictures {

namespace {

// Room a thumbnail may take decoded: far more than any camera's.
constexpr qint64 ThumbnailLimitBytes = 16LL << 20;

// The most a thumbnail's proportions may differ from its picture's.
constexpr qreal ShapeTolerance = 1.02;

// Reads a TIFF structure's byte order from its header and unsigned 16- and 32-bit values at byte
// offsets. It keeps a reference to the bytes, so they must outlive it, and u16()/u32() do not
// check bounds: callers ask has() first.
class TiffReader
{
  public:
    explicit TiffReader(const QByteArray &bytes) : m_bytes(bytes)
    {
        m_bigEndian = bytes.startsWith(QByteArray("MM\0\x2A", 4));
        // "MM" means big-endian and "II" little-endian, each followed by 42; anything else is not
        // TIFF.
        m_valid = m_bigEndian || bytes.startsWith(QByteArray("II\x2A\0", 4));
    }
    bool valid() const { return m_valid; }
    bool has(qint64 at, qint64 size) const
    {
        return at >= 0 && size >= 0 && at + size <= m_bytes.size();
    }
    quint32 u16(qint64 at) const
    {
        const auto b = [&](qint64 i) { return quint32(uchar(m_bytes[i])); };
        return m_bigEndian ? (b(at) << 8) | b(at + 1) : b(at) | (b(at + 1) << 8);
    }
    quint32 u32(qint64 at) const
    {
        // Two 16-bit halves, high half first when big-endian.
        return m_bigEndian ? (u16(at) << 16) | u16(at + 2) : u16(at) | (u16(at + 2) << 16);
    }

  private:
    const QByteArray &m_bytes;
    bool m_bigEndian = false;
    bool m_valid = false;
};

} // namespace

QByteArray exifThumbnailBytes(const QByteArray &exif)
{
    const TiffReader tiff(exif);
    if (!tiff.valid() || !tiff.has(4, 4))
        return {};
    // Bytes 4 to 7 hold IFD0's offset from the payload's start.
    const qint64 ifd0 = tiff.u32(4);
    if (!tiff.has(ifd0, 2))
        return {};
    // The link to the next IFD follows IFD0's 2-byte entry count and its 12-byte entries: IFD0 at
    // 8 with 10 entries gives 8 + 2 + 120 = 130.
    const qint64 link = ifd0 + 2 + 12 * qint64(tiff.u16(ifd0));
    if (!tiff.has(link, 4))
        return {};
    const qint64 ifd1 = tiff.u32(link);
    // A link of 0 means there is no IFD1, so no thumbnail.
    if (ifd1 == 0 || !tiff.has(ifd1, 2))
        return {};
    // Compression counts as JPEG (6) when IFD1 has no Compression tag.
    qint64 offset = -1, length = -1, compression = 6;
    const int entries = int(tiff.u16(ifd1));
    for (int e = 0; e < entries; ++e) {
        const qint64 at = ifd1 + 2 + 12 * qint64(e);
        if (!tiff.has(at, 12))
            break;
        const quint32 tag = tiff.u16(at), type = tiff.u16(at + 2), count = tiff.u32(at + 4);
        // Only single SHORT (3) or LONG (4) values are used; these sit in the entry's value field
        // at byte 8.
        if (count != 1 || (type != 3 && type != 4))
            continue;
        const qint64 value = type == 3 ? tiff.u16(at + 8) : tiff.u32(at + 8);
        if (tag == 0x0201)
            offset = value;
        else if (tag == 0x0202)
            length = value;
        else if (tag == 0x0103)
            compression = value;
    }
    // Compression 6 is JPEG; 1 would be uncompressed pixels.
    if (compression != 6 || offset <= 0 || length <= 0 || !tiff.has(offset, length))
        return {};
    return exif.mid(offset, length);
}

Picture exifThumbnail(const DecodePlan &plan, QSize cover)
{
    if (!plan.willLoad() || plan.format != PictureFormat::Jpeg || plan.exifSize <= 0 ||
        plan.upright.isEmpty())
        return {};
    const QByteArray jpeg = exifThumbnailBytes(exifBytes(plan));
    if (jpeg.isEmpty())
        return {};
    DirectJpeg thumbnail = decodeJpegBytesStrictly(jpeg, ThumbnailLimitBytes);
    if (thumbnail.image.isNull())
        return {};
    // The camera writes the thumbnail as it stores the picture: the same
    // turn makes it upright.
    QImage image = turned(std::move(thumbnail.image), plan.turn);
    // Ratio of the two aspect ratios: a 160x120 thumbnail of a 4000x2250 picture gives 0.75, so
    // 1/shape = 1.33 exceeds the tolerance and it is refused.
    const qreal shape = (qreal(image.width()) / image.height()) /
                        (qreal(plan.upright.width()) / plan.upright.height());
    if (std::max(shape, 1 / shape) > ShapeTolerance)
        return {};
    if (image.width() < cover.width() || image.height() < cover.height())
        return {};
    image.setDevicePixelRatio(plan.devicePixelRatio);
    Picture picture;
    picture.image = std::move(image);
    // The size is the whole picture's, not the thumbnail's, so the layout does not change when the
    // full decode replaces it.
    picture.widthHmm = pixelsToHmm(plan.upright.width());
    picture.heightHmm = pixelsToHmm(plan.upright.height());
    return picture;
}

} // namespace pictures
