// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures with the thumbnail a camera writes into their Exif: a small JPEG
// in IFD1, found through JPEGInterchangeFormat and its length.

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace testing {

// The TIFF structure of an Exif segment (what follows "Exif\0\0"): IFD0
// with the Exif turn `orientation` (none when 0), IFD1 with `thumbnail`.
// `lengthSaid` is the thumbnail's length as IFD1 gives it (-1: its own).
QByteArray exifWithThumbnail(const QByteArray &thumbnail, int orientation = 0,
                             qint64 lengthSaid = -1);

// `jpeg` with an Exif APP1 segment holding `thumbnail` (and the turn)
// right after its start-of-image marker.
QByteArray withExifThumbnail(const QByteArray &jpeg, const QByteArray &thumbnail,
                             int orientation = 0, qint64 lengthSaid = -1);

// A thumbnail as cameras write them: a baseline JPEG of one colour.
QByteArray thumbnailJpeg(QSize size, const QColor &colour);

} // namespace testing
