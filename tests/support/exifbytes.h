// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exif APP1 segments built byte by byte for tests, independent of the library
// the program reads them with: an IFD0 that points to an Exif IFD holding the
// tags given, in either byte order, with room for damage (values or IFDs
// pointing outside the segment, a segment cut short).

#include <QByteArray>
#include <QList>

namespace testing {

class ExifBytes
{
  public:
    enum Type : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

    explicit ExifBytes(bool bigEndian = false) : m_bigEndian(bigEndian) {}

    ExifBytes &rational(quint16 tag, quint32 num, quint32 den)
    {
        return rationals(tag, {{num, den}});
    }
    ExifBytes &rationals(quint16 tag, const QList<QPair<quint32, quint32>> &values);
    ExifBytes &srational(quint16 tag, qint32 num, qint32 den);
    ExifBytes &shortValue(quint16 tag, quint16 value);
    ExifBytes &longValue(quint16 tag, quint32 value);
    ExifBytes &ascii(quint16 tag, const QByteArray &text); // a NUL is added
    // An entry whose value lies at `offset` from the TIFF header, whatever is
    // there (or not).
    ExifBytes &pointing(quint16 tag, Type type, quint32 count, quint32 offset);
    // Where IFD0's Exif pointer points; by default at the Exif IFD.
    ExifBytes &exifPointer(quint32 offset);

    // "Exif\0\0" and the TIFF structure.
    QByteArray payload() const;
    // A whole APP1 segment (marker, length, payload).
    QByteArray segment() const;

    // The common fields of a camera picture (a tag given again replaces them): F7.1, 1/125 s, 56 mm
    // of a 36-110 mm lens, ISO 100, flash fired, taken 2024-05-06 07:08:09.
    static ExifBytes camera(bool bigEndian = false);

  private:
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray value;   // in the file's byte order
        qint64 offset = -1; // a forced value offset
    };
    void add(const Entry &entry);
    QByteArray u16(quint16 v) const;
    QByteArray u32(quint32 v) const;

    bool m_bigEndian;
    QList<Entry> m_entries;
    qint64 m_exifPointer = -1;
};

// An APP1 segment with `payload`, its length field from the payload's size.
QByteArray app1Segment(const QByteArray &payload);
// `jpeg` with `segments` put right after its start-of-image marker.
QByteArray withSegmentsAfterSoi(const QByteArray &jpeg, const QByteArray &segments);
// `jpeg` without its APP1 segments, as an editor that drops metadata saves it.
QByteArray withoutApp1(const QByteArray &jpeg);
// A small plain JPEG (JFIF) of the given size.
QByteArray plainJpeg(int width = 64, int height = 48);

} // namespace testing
