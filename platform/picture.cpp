#include "platform/picture.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool saneSize(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide &&
           qint64(size.width()) * size.height() <= MaxPicturePixels;
}

// A decoded picture takes four bytes a pixel.
bool fitsDecodeLimit(QSize size)
{
    return qint64(size.width()) * size.height() * 4 <= qint64(DecodeLimitMB) * 1024 * 1024;
}

QSize scaledBy(QSize size, int scale)
{
    // Rounded down: Qt picks libjpeg's scale from the ratio of the full size
    // to the size asked for, and libjpeg's own (rounded up) size would make
    // that ratio fall short of the scale whenever a side is not a multiple
    // of it, so Qt would decode at twice the size and shrink afterwards.
    return QSize(size.width() / scale, size.height() / scale);
}

// Content decides the format, so that a GIF or JPEG is read whatever its
// name says and nothing else is read at all.
void openReader(QImageReader &reader, const QString &path)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setFileName(path);
}

} // namespace

int reducedScale(QSize storedSize, QSize largestView, qreal devicePixelRatio)
{
    if (!storedSize.isValid() || !largestView.isValid() || largestView.isEmpty())
        return 1;
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = 1;
    // The small epsilon keeps 547 * 1.0 from becoming 548 through rounding.
    auto needed = [devicePixelRatio](int side) {
        return qint64(std::ceil(side * devicePixelRatio - 1e-9));
    };
    const qint64 needLong = needed(std::max(largestView.width(), largestView.height()));
    const qint64 needShort = needed(std::min(largestView.width(), largestView.height()));
    const int longSide = std::max(storedSize.width(), storedSize.height());
    const int shortSide = std::min(storedSize.width(), storedSize.height());
    for (int scale : {8, 4, 2}) {
        if (longSide / scale >= needLong && shortSide / scale >= needShort)
            return scale;
    }
    return 1;
}

qint32 pixelsToHmm(qint64 px)
{
    const qint64 num = px * 2540;
    qint64 q = num / 96;
    const qint64 twiceRest = 2 * (num % 96);
    if (twiceRest > 96 || (twiceRest == 96 && (q & 1)))
        ++q;
    return qint32(q);
}

qint16 orientationOf(qint32 widthHmm, qint32 heightHmm)
{
    return qint16(std::clamp<qint64>(qint64(widthHmm) - heightHmm, -32768, 32767));
}

Picture loadPicture(const QString &path, QSize largestView, qreal devicePixelRatio)
{
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = 1;
    QImageReader::setAllocationLimit(DecodeLimitMB);

    // Only regular files: opening a pipe or a device could wait forever.
    if (!QFileInfo(path).isFile())
        return {};

    QImageReader reader;
    openReader(reader, path);
    const QByteArray format = reader.format();
    const bool jpeg = format == "jpeg";
    if (!jpeg && format != "gif")
        return {};

    // The header's size, as stored: before the EXIF turn.
    const QSize stored = reader.size();
    if (!saneSize(stored))
        return {};
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;

    // Qt applies the scaled size before the EXIF turn, so it is asked in the
    // stored orientation.
    int scale = jpeg ? reducedScale(stored, largestView, devicePixelRatio) : 1;
    while (jpeg && scale < 8 && !fitsDecodeLimit(scaledBy(stored, scale)))
        scale *= 2;

    QImage image;
    if (scale > 1) {
        reader.setScaledSize(scaledBy(stored, scale));
        image = reader.read();
    } else if (fitsDecodeLimit(stored)) {
        image = reader.read();
    }
    if (image.isNull() && scale > 1 && fitsDecodeLimit(stored)) {
        QImageReader full;
        openReader(full, path);
        image = full.read();
    }
    if (image.isNull())
        return {};

    image.setDevicePixelRatio(devicePixelRatio);
    Picture picture;
    picture.image = std::move(image);
    picture.widthHmm = pixelsToHmm(upright.width());
    picture.heightHmm = pixelsToHmm(upright.height());
    return picture;
}

} // namespace platform
