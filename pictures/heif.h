// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loader's HEIC/HEIF part: the plan of a HEIF picture from its boxes,
// and its decode through libheif. The picture comes upright from the file's
// own transforms (rotation, mirror, crop; an Exif Orientation inside the
// file is not applied again), in sRGB when it carries a colour profile (ICC
// or nclx), and no larger than the largest view needs: the primary
// picture's thumbnail is decoded in its place when it covers that view.

#include <QColorSpace>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

#include "pictures/heiflibrary.h"
#include "pictures/loader.h"

namespace pictures {

class HeifFile;

// What decoding a planned HEIF picture needs besides its plan.
struct HeifSource {
    std::unique_ptr<HeifFile> file;
    bool thumbnail = false; // the thumbnail is decoded, not the primary picture
    quint32 thumbnailId = 0;
    QSize decoded;     // the size libheif gives, upright
    QSize kept;        // the size it is shrunk to
    QColorSpace space; // of its colour profile; invalid: shown as decoded
};

// Plans the HEIF file of `fileSize` bytes open at `fd` into `plan` (format,
// sizes, scale, cost, or the refusal and problem) for views up to
// `largestView` at the plan's device pixel ratio, read through `heif`. The
// descriptor must stay open and the library loaded until the source is gone.
std::unique_ptr<HeifSource> planHeif(DecodePlan &plan, int fd, qint64 fileSize, QSize largestView,
                                     const HeifLibrary &heif = heifLibrary());

// Decodes a planned HEIF picture: upright, shrunk to its kept size and in
// sRGB. A null image and the decoder's words in `error` when it fails.
QImage decodeHeif(const DecodePlan &plan, HeifSource &source, QString *error);

} // namespace pictures
