// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Camera-style JPEG files for the demo folder, the tests and the benchmarks:
// a synthetic scene, the text block the camera writes into its files, and
// optionally an EXIF orientation.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <map>

namespace cameragen {

// The rows of the info block that the viewer reads. Row 0 is the marker
// line; every line ends in CR LF. The other rows are fixed filler.
struct InfoRows {
    QByteArray marker = "[picture info]"; // row 0
    int exposureMicros = 8000;            // row 2: ExposureTime=<microseconds>
    bool flash = false;                   // row 3: FlashFired=0/1
    int quality = 2;                      // row 4: QualityMode=1 SQ, 2 HQ, 3 SHQ
    QByteArray aperture = "F5.6";         // row 9: Aperture=<this>, shown unchanged
    QByteArray model = "DCHT";            // row 12: Model=<this>; last four chars are the code
    int zoom = 547;                       // row 26: Zoom=<lens position 257..1332>
    QDateTime taken;                      // row 15: DateTime=; invalid gives 1998-10-29 14:05:09
    int pictureNumber = 1;                // row 23: PictureNo=
    // Whole lines (without CR LF) that replace the generated ones, by row.
    // A row past the generated ones extends the block with empty lines.
    std::map<int, QByteArray> rawRows;
};

// Number of lines infoBlockText writes when no raw row extends it.
inline constexpr int InfoBlockLines = 29;

// The block as the camera writes it: "[picture info]" CR LF, then name=value
// lines each ending in CR LF. With the defaults, row 26's CR lies well
// within the first 721 characters.
QByteArray infoBlockText(const InfoRows &rows);

enum class Light { Morning, Noon, Evening, Night };

struct CameraJpegOptions {
    int width = 1600;
    int height = 1200;
    int quality = 85;
    quint32 seed = 1; // picks the scene's layout and colours
    Light light = Light::Noon;
    QByteArray infoBlock;    // empty: no info segment
    int infoPadding = 0;     // zero bytes before the block inside its segment
    int exifOrientation = 0; // 0: no EXIF segment; else 1..8
    // Sensor grain: each pixel moves by up to this much per channel, so that
    // a file has the detail and the size of a real photograph (0: smooth).
    int grain = 0;
};

// The scene alone, width x height. Large scenes are painted small and scaled
// up, so a 24-megapixel picture costs about a second.
QImage renderScene(int width, int height, quint32 seed, Light light);

// Adds sensor grain of the given amplitude to an RGB32 picture.
void addGrain(QImage &image, quint32 seed, int amplitude);

// A complete JPEG file: SOI, the info block in an APP3 segment (when given),
// an EXIF APP1 segment with the orientation (when given), then the encoded
// scene. Empty on impossible options: a side not positive or over 30000,
// more than 80 megapixels, a quality outside 0..100, an orientation outside
// 0..8, a negative padding, or block and padding over 65533 bytes.
QByteArray makeCameraJpeg(const CameraJpegOptions &o);

// makeCameraJpeg written to path. False when nothing could be made or written.
bool writeCameraJpeg(const QString &path, const CameraJpegOptions &o);

// Offset from the file's first byte (counted from 0) at which makeCameraJpeg
// puts the "[" of the block; -1 when it writes no block.
qsizetype infoBlockOffset(const CameraJpegOptions &o);

// Rewrites the width and height in the frame header of a JPEG file, to make
// files that claim absurd dimensions. False when there is no frame header.
bool patchFrameSize(QByteArray &jpeg, int width, int height);

} // namespace cameragen
