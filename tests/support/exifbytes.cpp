// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/exifbytes.h"

#include "support/colourprofile.h"

namespace testing {

namespace {
constexpr quint16 ExifIfdPointerTag = 0x8769;
}

// Both helpers write in the byte order chosen at construction: 0x1234 gives 12 34 big-endian and
// 34 12 little-endian.
QByteArray ExifBytes::u16(quint16 v) const
{
    QByteArray b(2, '\0');
    b[m_bigEndian ? 0 : 1] = char(v >> 8);
    b[m_bigEndian ? 1 : 0] = char(v & 0xff);
    return b;
}

QByteArray ExifBytes::u32(quint32 v) const
{
    QByteArray b(4, '\0');
    // Byte i holds bits 8i to 8i+7, and big-endian puts it at index 3-i, so 0x01020304 becomes 01
    // 02 03 04.
    for (int i = 0; i < 4; ++i)
        b[m_bigEndian ? 3 - i : i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// The replacing entry goes to the end of the list, but `payload` sorts by tag, so the order of
// calls does not show in the output.
void ExifBytes::add(const Entry &entry)
{
    // A tag given again replaces its earlier value.
    m_entries.removeIf([&](const Entry &e) { return e.tag == entry.tag; });
    m_entries.append(entry);
}

ExifBytes &ExifBytes::rationals(quint16 tag, const QList<QPair<quint32, quint32>> &values)
{
    QByteArray value;
    for (const auto &[num, den] : values)
        value += u32(num) + u32(den);
    // The count is the number of pairs, each eight bytes long, so even one rational never fits the
    // four-byte field and goes to the data area.
    add({tag, Rational, quint32(values.size()), value});
    return *this;
}

ExifBytes &ExifBytes::srational(quint16 tag, qint32 num, qint32 den)
{
    // The signed halves are stored by their two's-complement bits, so -1 becomes FF FF FF FF.
    add({tag, SRational, 1, u32(quint32(num)) + u32(quint32(den))});
    return *this;
}

ExifBytes &ExifBytes::shortValue(quint16 tag, quint16 value)
{
    add({tag, Short, 1, u16(value)});
    return *this;
}

ExifBytes &ExifBytes::longValue(quint16 tag, quint32 value)
{
    add({tag, Long, 1, u32(value)});
    return *this;
}

ExifBytes &ExifBytes::ascii(quint16 tag, const QByteArray &text)
{
    // The count includes the added NUL: "ABC" counts 4 and fits in the field, while longer text
    // goes to the data area.
    add({tag, Ascii, quint32(text.size() + 1), text + '\0'});
    return *this;
}

ExifBytes &ExifBytes::pointing(quint16 tag, Type type, quint32 count, quint32 offset)
{
    // The empty value is never written; `payload` puts `offset` into the value field as it stands.
    add({tag, type, count, QByteArray(), offset});
    return *this;
}

ExifBytes &ExifBytes::exifPointer(quint32 offset)
{
    m_exifPointer = offset;
    return *this;
}

QByteArray ExifBytes::payload() const
{
    // TIFF header, IFD0 with the one Exif pointer, the Exif IFD, its values.
    QByteArray tiff = m_bigEndian ? QByteArray("MM") : QByteArray("II");
    tiff += u16(42) + u32(8);
    // The Exif IFD comes after the header (8 bytes), IFD0's entry count (2), its one entry (12)
    // and its next-IFD link (4), which puts it at offset 26.
    const quint32 exifIfd = 8 + 2 + 12 + 4;
    // An offset set through `exifPointer` is used as given, so it may point anywhere, even beyond
    // the payload.
    tiff += u16(1) + u16(ExifIfdPointerTag) + u16(Long) + u32(1) +
            u32(m_exifPointer >= 0 ? quint32(m_exifPointer) : exifIfd) + u32(0);
    // Entries are written in tag order, as the format wants.
    QList<Entry> entries = m_entries;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
    // Values too big for four bytes start after the Exif IFD. With 7 entries that is 26 + 2 + 84 +
    // 4 = 144, counted from the TIFF header.
    quint32 dataOffset = exifIfd + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray ifd = u16(quint16(entries.size()));
    QByteArray data;
    for (const Entry &e : entries) {
        ifd += u16(e.tag) + u16(e.type) + u32(e.count);
        if (e.offset >= 0) {
            ifd += u32(quint32(e.offset));
        } else if (e.value.size() <= 4) {
            ifd += e.value + QByteArray(4 - e.value.size(), '\0');
        } else {
            ifd += u32(dataOffset + quint32(data.size()));
            data += e.value;
            // Each value in the data area starts on an even offset, so a 20-character text, 21
            // bytes with its NUL, gets one pad byte.
            if (data.size() % 2)
                data += '\0';
        }
    }
    ifd += u32(0);
    // Offsets count from the TIFF header, so the six bytes of "Exif\0\0" before it are not part of
    // them.
    return QByteArray("Exif\0\0", 6) + tiff + ifd + data;
}

QByteArray ExifBytes::segment() const
{
    return app1Segment(payload());
}

ExifBytes ExifBytes::camera(bool bigEndian)
{
    ExifBytes b(bigEndian);
    b.rational(0x829d, 71, 10)                                    // FNumber
        .rational(0x829a, 1, 125)                                 // ExposureTime
        .rational(0x920a, 56, 1)                                  // FocalLength
        .rationals(0xa432, {{36, 1}, {110, 1}, {28, 10}, {4, 1}}) // LensSpecification
        .shortValue(0x8827, 100)                                  // ISOSpeedRatings
        .shortValue(0x9209, 0x19)                                 // Flash: fired, auto
        .ascii(0x9003, "2024:05:06 07:08:09");                    // DateTimeOriginal
    return b;
}

QByteArray app1Segment(const QByteArray &payload)
{
    // The length field counts its own two bytes and the payload, but not the FF E1 marker.
    const int length = int(payload.size()) + 2;
    QByteArray s("\xFF\xE1", 2);
    s += char((length >> 8) & 0xff);
    s += char(length & 0xff);
    return s + payload;
}

QByteArray withSegmentsAfterSoi(const QByteArray &jpeg, const QByteArray &segments)
{
    // `jpeg` must begin with its two-byte start marker. The segments then come before every other
    // segment, including a JFIF APP0.
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray withoutApp1(const QByteArray &jpeg)
{
    QByteArray out = jpeg.left(2);
    qsizetype p = 2;
    // Each segment is FF, a marker byte and a big-endian length that counts itself but not the
    // marker. Every segment except APP1 (E1) is copied.
    while (p + 4 <= jpeg.size() && uchar(jpeg.at(p)) == 0xFF) {
        const uchar marker = uchar(jpeg.at(p + 1));
        if (marker == 0xDA) // the rest is picture data
            break;
        const int length = (uchar(jpeg.at(p + 2)) << 8) | uchar(jpeg.at(p + 3));
        if (marker != 0xE1)
            out += jpeg.mid(p, 2 + length);
        p += 2 + length;
    }
    // From the start of scan, or from wherever the walk stopped, the rest is copied unchanged.
    return out + jpeg.mid(p);
}

QByteArray plainJpeg(int width, int height)
{
    // Uses one fixed colour at quality 90.
    return plainJpeg(QSize(width, height), QColor(90, 140, 200), 90);
}

} // namespace testing
