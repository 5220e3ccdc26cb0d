// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/colourprofile.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

#include "support/exifbytes.h"

namespace testing {

QByteArray withColourProfile(const QByteArray &jpeg, const QColorSpace &space, qsizetype paddedTo,
                             int piece)
{
    QByteArray icc = space.iccProfile();
    if (icc.isEmpty() || !jpeg.startsWith("\xFF\xD8"))
        return {};
    if (paddedTo > icc.size())
        icc.append(QByteArray(paddedTo - icc.size(), '\0'));
    // Each segment holds at most 65519 bytes of the profile: its length
    // field counts itself, the 12-byte tag and the two sequence bytes. The
    // sequence numbers are a byte each; beyond 255 pieces they wrap.
    const int Chunk = std::clamp(piece, 1, 65535 - 2 - 14);
    const int count = int((icc.size() + Chunk - 1) / Chunk);
    QByteArray segments;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = icc.mid(qsizetype(i) * Chunk, Chunk);
        const int length = int(part.size()) + 2 + 14;
        segments += "\xFF\xE2";
        segments += char(length >> 8);
        segments += char(length & 0xFF);
        segments += QByteArray("ICC_PROFILE\0", 12);
        segments += char(i + 1);
        segments += char(count);
        segments += part;
    }
    return withSegmentsAfterSoi(jpeg, segments);
}

QByteArray plainJpeg(QSize size, const QColor &colour, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

} // namespace testing
