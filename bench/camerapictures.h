// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures the benchmarks make for themselves, with the size, detail and
// blocks of a camera's own.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>

#include "support/exifbytes.h"
#include "tools/cameragen/cameragen.h"

namespace bench {

// Smooth gradients with a little sensor noise, the way a photo compresses.
inline QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator rng(1998);
    const double w = size.width(), h = size.height();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double u = x / w, v = y / h;
            const int noise = int(rng.bounded(17)) - 8;
            const int r = int(200 * u + 40 * std::sin(v * 9)) + noise;
            const int g = int(60 + 150 * v * (1 - u)) + noise;
            const int b = int(120 + 100 * std::cos(u * 5 + v * 3)) + noise;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

// The camera's name of its picture `number`: PIC00001.JPG ...
inline QString pictureName(int number)
{
    return QStringLiteral("PIC%1.JPG").arg(number, 5, 10, QLatin1Char('0'));
}

// 6000 x 4000 pixels of gradients and noise, as a camera picture compresses.
inline QByteArray cameraJpeg()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(48));
            line[x] = qRgb((x / 24 + noise) & 255, (y / 16 + noise) & 255, ((x + y) / 40) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// `jpeg` with `text` in an APP3 segment just after the start-of-image
// marker, where the camera puts its info block.
inline QByteArray withInfoBlock(const QByteArray &jpeg, const QByteArray &text)
{
    const int length = int(text.size()) + 2;
    QByteArray segment("\xFF\xE3", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return testing::withSegmentsAfterSoi(jpeg, segment + text);
}

// A camera picture of `width` x `height` with the detail and file size of a
// real photograph and the camera's info block; `seed` picks the scene.
inline cameragen::CameraJpegOptions cameraPicture(int width, int height, quint32 seed)
{
    cameragen::CameraJpegOptions o;
    o.width = width;
    o.height = height;
    o.quality = 92;
    o.grain = 12;
    o.seed = seed;
    o.infoBlock = cameragen::infoBlockText({});
    return o;
}

// Makes the file at `path` an old one: the program keeps decoded pictures
// only of files that were not changed just now, as camera pictures are.
inline void makeOld(const QString &path)
{
    const timespec times[2] = {{1580000000, 0}, {1580000000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Writes the picture and makes it old.
inline void writeOldPicture(const QString &path, const cameragen::CameraJpegOptions &o)
{
    cameragen::writeCameraJpeg(path, o);
    makeOld(path);
}

} // namespace bench
