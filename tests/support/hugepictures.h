#pragma once
// Small files that claim huge pictures, for the loader's memory budget: a
// JPEG whose header claims any size, and a one-colour GIF of any size that
// LZW squeezes into a few kilobytes.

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

} // namespace testing
