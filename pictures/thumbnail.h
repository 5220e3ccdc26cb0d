// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thumbnail a camera writes into its pictures' Exif (a small JPEG in
// IFD1), shown until the picture's own decode is done.

#include <QByteArray>
#include <QSize>

#include "pictures/loader.h"

namespace pictures {

// The thumbnail JPEG of an Exif payload (the TIFF structure after
// "Exif\0\0"): the bytes IFD1's JPEGInterchangeFormat and
// JPEGInterchangeFormatLength give, when they lie within the payload;
// empty when there is none.
QByteArray exifThumbnailBytes(const QByteArray &exif);

// A planned JPEG's Exif thumbnail, upright (the picture's Exif turn), as a
// Picture of the picture's full size, when it decodes without a flaw, its
// shape is the picture's within 2% (no bands) and it is at least `cover`
// device pixels; a null Picture otherwise. Reads the plan's open file.
Picture exifThumbnail(const DecodePlan &plan, QSize cover);

} // namespace pictures
