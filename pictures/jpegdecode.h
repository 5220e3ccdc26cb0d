// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colour JPEGs decoded by libjpeg straight into the screen's 32-bit format,
// with no pass over the whole picture after the decode.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace pictures {

struct DirectJpeg {
    // Whether this decoder took the picture: it takes colour pictures
    // (three components, YCbCr or RGB) and leaves grey and CMYK ones to
    // Qt's reader.
    bool taken = false;
    // Format_RGB32 (on little-endian machines libjpeg's BGRX bytes are
    // that), with the picture's colour profile as its colour space; null
    // when the decode failed.
    QImage image;
    // libjpeg's words when the decode failed.
    QString error;
};

// Decodes the JPEG in the open file `fd`, read from its start without
// moving its position, as Qt's reader does when asked for `scaledSize`
// (an invalid size: the full size): libjpeg's reduced decode at the
// smallest M/8 that still covers it, shrunk smoothly to `scaledSize` when
// libjpeg's size, rounded up, is larger. Its colour profile is read only
// when `withProfile` is true. A file that ends early decodes to what it
// holds, the rest grey, as with Qt's reader. `limitBytes` caps the decoded
// picture; one larger fails.
DirectJpeg decodeJpegDirect(int fd, QSize scaledSize, bool withProfile, qint64 limitBytes);

// A small colour JPEG held in memory (a thumbnail), decoded whole without
// its colour profile; it fails on anything libjpeg finds amiss, even what
// it would decode past (damaged data, an end before the end-of-picture
// marker), so that a damaged one is never shown.
DirectJpeg decodeJpegBytesStrictly(const QByteArray &jpeg, qint64 limitBytes);

} // namespace pictures
