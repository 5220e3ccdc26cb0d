// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small files that claim huge pictures, for the loader's memory budget: a
// JPEG whose header claims any size, and a one-colour GIF of any size that
// LZW squeezes into a few kilobytes. Also a two-colour GIF whose pixels all
// differ from their neighbours, for pictures that must decode in full.

#include <QByteArray>
#include <QSize>

namespace testing {

// A 16 x 16 JPEG whose frame header claims `size`, with every component
// sampled at full size (the costliest layout for a progressive decode). The
// scan data is that of the small picture, so a decode ends early and fills
// the rest in grey.
QByteArray jpegClaiming(QSize size, bool progressive);

// A GIF of `size` pixels, all of one colour (width and height up to 65535).
// With `restoreFrame` its frame asks to be undone after it is shown, which
// makes a reader keep a second buffer of the frame's size.
QByteArray oneColourGif(QSize size, bool restoreFrame = false);

// A GIF of `size` pixels in a black and white check pattern. A clear code
// before every pixel keeps all LZW codes three bits wide, so the file is
// about 3/4 of a byte a pixel.
QByteArray checkGif(QSize size);

} // namespace testing
