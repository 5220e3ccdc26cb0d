// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEGs that carry a colour profile, as phones (Display P3) and cameras set
// to Adobe RGB write them.

#include <QByteArray>
#include <QColor>
#include <QColorSpace>
#include <QSize>

namespace testing {

// `jpeg` with the ICC profile of `space` inserted after its start marker, in
// APP2 "ICC_PROFILE" segments of at most `piece` profile bytes each. A
// `paddedTo` larger than the profile pads it with zeros to that size, as a
// profile that swells the file (readers use the size its header gives).
QByteArray withColourProfile(const QByteArray &jpeg, const QColorSpace &space,
                             qsizetype paddedTo = 0, int piece = 65519);

// A JPEG of one colour (its values as stored in the file), best quality
// unless told.
QByteArray plainJpeg(QSize size, const QColor &colour, int quality = 100);

} // namespace testing
