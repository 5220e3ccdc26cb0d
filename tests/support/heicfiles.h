// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HEIC pictures for the tests and benchmarks: made by heif-enc from a JPEG
// the test writes, or through libheif's encoder where heif-enc cannot say
// it (the file's own rotation and mirror, a thumbnail of other content).

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace testing {

// A picture of four coloured quarters: red top left, green top right, blue
// bottom left, yellow bottom right.
QImage quartersImage(int width, int height);
QByteArray jpegOf(const QImage &image, int quality = 95);

// Runs heif-enc on the JPEG at `jpeg` into `heic` with `arguments` before
// the file names; empty when it worked, else what went wrong.
QString heifEnc(const QString &jpeg, const QString &heic, const QStringList &arguments = {});

// Runs exiftool with `arguments` on `path`, changing it in place; empty when
// it worked.
QString exifTool(const QString &path, const QStringList &arguments);

struct HeicOptions {
    int orientation = 1; // the file's transforms, as an Exif Orientation value
    QByteArray exif;     // an Exif block (TIFF header on), none when empty
    // The content of a thumbnail of the primary picture (none when null),
    // shrunk by libheif to fit a square of `thumbnailBox` pixels.
    QImage thumbnail;
    int thumbnailBox = 320;
    int quality = 90;
    // An nclx colour box of these colour primaries (12: Display P3) with the
    // sRGB curve; none when 0.
    int nclxPrimaries = 0;
};
// Encodes `image` as a HEIC file through libheif; empty on failure.
QByteArray encodeHeic(const QImage &image, const HeicOptions &options = {});

// The colour of the picture at a point given as fractions of its size.
QColor colourAt(const QImage &image, double fx, double fy);
// Whether two colours differ by at most `tolerance` in each component.
bool near(const QColor &a, const QColor &b, int tolerance = 24);
// The colours at the centres of the four quarters: top left, top right,
// bottom left, bottom right.
QList<QColor> quarterColours(const QImage &image);

} // namespace testing
