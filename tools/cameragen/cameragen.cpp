// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cameragen/cameragen.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace cameragen {

// Builds the camera's text info block as 29 CRLF-terminated lines, with fixed values except for
// the marker line, exposure, flash, quality, aperture, model, date, picture number and zoom taken
// from rows. Entries in rows.rawRows then overwrite or add whole lines by index.
QByteArray infoBlockText(const InfoRows &rows)
{
    // An invalid rows.taken falls back to a fixed timestamp, so the DateTime line is never empty
    // and the output stays reproducible.
    const QDateTime taken =
        rows.taken.isValid() ? rows.taken : QDateTime(QDate(1998, 10, 29), QTime(14, 5, 9));
    const QByteArray n = QByteArray::number(rows.pictureNumber);

    // clang-format off
    QList<QByteArray> lines = {
        rows.marker,                                                  // 0
        "Version=1.02",                                               // 1
        "ExposureTime=" + QByteArray::number(rows.exposureMicros),    // 2
        QByteArray("FlashFired=") + (rows.flash ? "1" : "0"),         // 3
        "QualityMode=" + QByteArray::number(rows.quality),            // 4
        "WhiteBalance=0",                                             // 5
        "FocusMode=0",                                                // 6
        "MeteringMode=1",                                             // 7
        "ExposureComp=0",                                             // 8
        "Aperture=" + rows.aperture,                                  // 9
        "ISOSpeed=100",                                               // 10
        "ColorMode=1",                                                // 11
        "Model=" + rows.model,                                        // 12
        "Firmware=V1.10",                                             // 13
        "Serial=00481127",                                            // 14
        "DateTime=" + taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1(), // 15
        "Sharpness=1",                                                // 16
        "Contrast=0",                                                 // 17
        "Saturation=0",                                               // 18
        "DigitalZoom=0",                                              // 19
        "DriveMode=0",                                                // 20
        "SelfTimer=0",                                                // 21
        "Battery=3",                                                  // 22
        "PictureNo=" + n,                                             // 23
        "FocusDist=342",                                              // 24
        "LensTemp=24",                                                // 25
        "Zoom=" + QByteArray::number(rows.zoom),                      // 26
        "CardType=FlashPath",                                         // 27
        "Reserved=0",                                                 // 28
    };
    // clang-format on
    static_assert(InfoBlockLines == 29);
    for (const auto &[row, text] : rows.rawRows) {
        if (row < 0)
            continue;
        while (lines.size() <= row)
            lines.append(QByteArray());
        lines[row] = text;
    }

    // Every line, the last and any empty ones included, gets its own CRLF, so the block's size is
    // the sum of the line lengths plus two per line.
    QByteArray block;
    for (const QByteArray &line : lines)
        block += line + "\r\n";
    return block;
}

// --- the scene

namespace {

// Colours and sizes for one time of day, read by paintScene. far, mid and near tint the three hill
// ranges, and stars also selects the darker night variants of the clouds and the house.
struct Palette {
    QColor skyTop, skyMid, horizon;
    QColor sun;
    qreal sunHeight; // fraction of the sky's height, from the top
    qreal sunSize;   // fraction of the shorter side
    QColor far, mid, near;
    QColor cloud;
    QColor foliage;
    QColor window;
    bool stars;
};

// Values outside the four handled cases fall through the switch and get the Noon palette.
Palette paletteFor(Light light)
{
    switch (light) {
    case Light::Morning:
        return {QColor(96, 146, 214),
                QColor(246, 196, 170),
                QColor(255, 228, 186),
                QColor(255, 244, 210),
                0.62,
                0.055,
                QColor(150, 162, 196),
                QColor(96, 138, 112),
                QColor(74, 128, 62),
                QColor(255, 236, 228),
                QColor(36, 84, 44),
                QColor(60, 50, 40),
                false};
    case Light::Noon:
        return {QColor(28, 88, 196),
                QColor(92, 150, 226),
                QColor(186, 218, 246),
                QColor(255, 255, 236),
                0.18,
                0.045,
                QColor(126, 154, 186),
                QColor(72, 142, 82),
                QColor(64, 136, 52),
                QColor(255, 255, 255),
                QColor(28, 86, 36),
                QColor(50, 60, 70),
                false};
    case Light::Evening:
        return {QColor(58, 40, 112),
                QColor(214, 96, 86),
                QColor(255, 176, 70),
                QColor(255, 206, 110),
                0.80,
                0.075,
                QColor(120, 84, 118),
                QColor(78, 54, 76),
                QColor(44, 36, 48),
                QColor(255, 190, 170),
                QColor(26, 24, 30),
                QColor(255, 210, 110),
                false};
    case Light::Night:
        return {QColor(4, 8, 26),
                QColor(12, 22, 58),
                QColor(34, 48, 92),
                QColor(238, 236, 214),
                0.22,
                0.04,
                QColor(30, 36, 62),
                QColor(18, 24, 42),
                QColor(10, 14, 24),
                QColor(70, 80, 110),
                QColor(6, 8, 14),
                QColor(255, 214, 120),
                true};
    }
    return paletteFor(Light::Noon);
}

// Maps one generateDouble draw in [0, 1) linearly onto [lo, hi). Each call consumes exactly one
// value, so the order of calls fixes the picture for a given seed.
qreal uniform(QRandomGenerator &rng, qreal lo, qreal hi)
{
    return lo + (hi - lo) * rng.generateDouble();
}

// A ridge line across the picture: two sines with random phases.
struct Ridge {
    QList<QPointF> points; // left to right
    QPainterPath area;     // the ridge and everything below it

    // Linear interpolation between the two neighbouring sample points. An x left of the first
    // point gets the first y because the fraction clamps to 0, and an x right of the last point
    // gets the last y.
    qreal yAt(qreal x) const
    {
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QPointF a = points[i - 1], b = points[i];
            if (x <= b.x())
                return a.y() +
                       (b.y() - a.y()) * std::clamp((x - a.x()) / (b.x() - a.x()), 0.0, 1.0);
        }
        return points.last().y();
    }
};

// The two sines make 1.5–3.5 and 5–9 full waves across the width. Their weights 0.65 and 0.35 add
// up to 1, so the ridge stays within base ± amp.
Ridge ridge(QRandomGenerator &rng, qreal w, qreal h, qreal base, qreal amp)
{
    const qreal f1 = uniform(rng, 1.5, 3.5) * 2 * M_PI / w;
    const qreal f2 = uniform(rng, 5.0, 9.0) * 2 * M_PI / w;
    const qreal p1 = uniform(rng, 0, 2 * M_PI);
    const qreal p2 = uniform(rng, 0, 2 * M_PI);
    Ridge r;
    // 80 steps give 81 points from x = 0 to x = w inclusive, so yAt has a point at both edges.
    const int steps = 80;
    for (int i = 0; i <= steps; ++i) {
        const qreal x = w * i / steps;
        r.points.append(
            QPointF(x, base - amp * (0.65 * std::sin(x * f1 + p1) + 0.35 * std::sin(x * f2 + p2))));
    }
    // The area runs from the bottom-left corner along the ridge to the bottom-right corner and
    // closes, so filling it covers everything below the ridge.
    r.area.moveTo(0, h);
    for (const QPointF &pt : r.points)
        r.area.lineTo(pt);
    r.area.lineTo(w, h);
    r.area.closeSubpath();
    return r;
}

// Paints back to front, each layer over the previous one: sky, stars, sun, clouds, far and mid
// hills, lake, near hills, house, trees, flowers. Every random value comes from one generator
// seeded from seed, so the same seed, light and size give the same image.
void paintScene(QImage &img, quint32 seed, Light light)
{
    const qreal w = img.width(), h = img.height();
    const qreal s = std::min(w, h);
    const Palette pal = paletteFor(light);
    QRandomGenerator rng(seed * 2654435761u + 17u);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);

    // The horizon falls between 48% and 62% of the height. The sky gradient, sun height, clouds
    // and all three ridges are placed relative to it.
    const qreal horizon = h * uniform(rng, 0.48, 0.62);

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, pal.skyTop);
    sky.setColorAt(0.6, pal.skyMid);
    sky.setColorAt(1, pal.horizon);
    // The sky gradient fills the whole image. Only the part above the horizon stays visible once
    // the hills are drawn over the rest.
    p.fillRect(QRectF(0, 0, w, h), sky);

    if (pal.stars) {
        const int count = 120;
        for (int i = 0; i < count; ++i) {
            const QPointF c(uniform(rng, 0, w), uniform(rng, 0, horizon * 0.9));
            p.setBrush(QColor(255, 255, 240, int(uniform(rng, 90, 255))));
            p.drawEllipse(c, s * 0.0022, s * 0.0022);
        }
    }

    // Sun or moon with its glow.
    const QPointF sun(w * uniform(rng, 0.15, 0.85), horizon * pal.sunHeight);
    QRadialGradient glow(sun, s * 0.35);
    QColor g0 = pal.sun;
    g0.setAlpha(150);
    QColor g1 = pal.sun;
    g1.setAlpha(0);
    glow.setColorAt(0, g0);
    glow.setColorAt(1, g1);
    p.setBrush(glow);
    p.drawEllipse(sun, s * 0.35, s * 0.35);
    p.setBrush(pal.sun);
    p.drawEllipse(sun, s * pal.sunSize, s * pal.sunSize);

    // Clouds: clusters of soft ellipses.
    const int clouds = int(rng.bounded(2, 6));
    for (int c = 0; c < clouds; ++c) {
        const QPointF at(uniform(rng, -0.1, 1.1) * w, uniform(rng, 0.08, 0.6) * horizon);
        const qreal size = s * uniform(rng, 0.05, 0.1);
        QColor col = pal.cloud;
        // Night clouds, marked by the stars flag, are drawn more transparent.
        col.setAlpha(pal.stars ? 90 : 190);
        p.setBrush(col);
        const int puffs = int(rng.bounded(4, 8));
        for (int i = 0; i < puffs; ++i) {
            const QPointF d(uniform(rng, -2.2, 2.2) * size, uniform(rng, -0.5, 0.4) * size);
            const qreal r = size * uniform(rng, 0.7, 1.3);
            p.drawEllipse(at + d, r * 1.4, r);
        }
    }

    // Three ranges of hills, paler with distance.
    const Ridge far = ridge(rng, w, h, horizon, h * 0.09);
    QLinearGradient farG(0, horizon - h * 0.1, 0, horizon + h * 0.1);
    farG.setColorAt(0, pal.far.lighter(112));
    farG.setColorAt(1, pal.far);
    p.setBrush(farG);
    p.drawPath(far.area);

    const Ridge mid = ridge(rng, w, h, horizon + h * 0.09, h * 0.07);
    QLinearGradient midG(0, horizon, 0, horizon + h * 0.3);
    midG.setColorAt(0, pal.mid.lighter(115));
    midG.setColorAt(1, pal.mid.darker(110));
    p.setBrush(midG);
    p.drawPath(mid.area);

    // A lake in the valley on every other seed, mirroring the sky.
    if (seed % 2 == 0) {
        const qreal ly = horizon + h * 0.16;
        const QRectF lake(w * uniform(rng, -0.2, 0.4), ly, w * uniform(rng, 0.6, 0.9), h * 0.1);
        QLinearGradient water(0, lake.top(), 0, lake.bottom());
        water.setColorAt(0, pal.horizon.darker(110));
        water.setColorAt(1, pal.skyTop.darker(120));
        p.setBrush(water);
        p.drawEllipse(lake);
        QColor shine = pal.sun;
        shine.setAlpha(120);
        p.setBrush(shine);
        // The sun's reflection sits at the sun's x, centred vertically in the lake.
        p.drawEllipse(QPointF(sun.x(), lake.center().y()), w * 0.02, lake.height() * 0.15);
    }

    const Ridge near = ridge(rng, w, h, horizon + h * 0.24, h * 0.06);
    QLinearGradient nearG(0, horizon + h * 0.18, 0, h);
    nearG.setColorAt(0, pal.near.lighter(118));
    nearG.setColorAt(1, pal.near.darker(135));
    p.setBrush(nearG);
    p.drawPath(near.area);

    // A house on the near hill on some seeds.
    if (seed % 3 == 0) {
        const qreal hx = w * uniform(rng, 0.2, 0.75);
        const qreal hw = s * 0.12, hh = s * 0.08;
        // The house stands on the near ridge, sampled at the house's middle and lowered by 2% of
        // the shorter side so it sits into the hill.
        const qreal base = near.yAt(hx + hw / 2) + s * 0.02;
        p.setBrush(pal.stars ? QColor(60, 56, 58)
                             : QColor(236, 226, 204).darker(light == Light::Evening ? 150 : 100));
        p.drawRect(QRectF(hx, base - hh, hw, hh));
        p.setBrush(pal.stars ? QColor(40, 20, 20) : QColor(170, 54, 40));
        p.drawPolygon(
            QPolygonF({QPointF(hx - hw * 0.1, base - hh), QPointF(hx + hw / 2, base - hh * 1.8),
                       QPointF(hx + hw * 1.1, base - hh)}));
        p.setBrush(pal.window);
        p.drawRect(QRectF(hx + hw * 0.2, base - hh * 0.7, hw * 0.2, hh * 0.3));
        p.drawRect(QRectF(hx + hw * 0.6, base - hh * 0.7, hw * 0.2, hh * 0.3));
    }

    // Fir trees along the near ridge.
    const int trees = int(rng.bounded(5, 14));
    for (int t = 0; t < trees; ++t) {
        const qreal tx = uniform(rng, 0, w);
        const qreal th = s * uniform(rng, 0.08, 0.2);
        // Each trunk foot sits on the near ridge or up to 5% of the shorter side below it. The
        // three stacked triangles narrow by 0.06 th per tier.
        const qreal base = near.yAt(tx) + s * uniform(rng, 0.0, 0.05);
        p.setBrush(pal.foliage.darker(140));
        p.drawRect(QRectF(tx - th * 0.03, base - th * 0.15, th * 0.06, th * 0.15));
        p.setBrush(pal.foliage.lighter(int(uniform(rng, 95, 125))));
        for (int k = 0; k < 3; ++k) {
            const qreal y0 = base - th * (0.12 + k * 0.26);
            const qreal half = th * (0.26 - k * 0.06);
            p.drawPolygon(QPolygonF(
                {QPointF(tx - half, y0), QPointF(tx, y0 - th * 0.42), QPointF(tx + half, y0)}));
        }
    }

    // Flowers in the meadow by day.
    if (light == Light::Morning || light == Light::Noon) {
        const QColor colours[] = {QColor(250, 230, 60), QColor(240, 80, 90), QColor(255, 255, 255),
                                  QColor(170, 110, 230)};
        for (int i = 0; i < 60; ++i) {
            const qreal fx = uniform(rng, 0, w);
            // Flowers start at least 6% of the shorter side below the near ridge and run down to
            // the bottom edge.
            const qreal fy = uniform(rng, near.yAt(fx) + s * 0.06, h);
            p.setBrush(colours[rng.bounded(4)]);
            p.drawEllipse(QPointF(fx, fy), s * 0.006, s * 0.006);
        }
    }
}

// Longest side at which a scene is painted before scaling up.
constexpr int PaintSide = 900;

} // namespace

// A null image comes back for non-positive sizes or a failed allocation. Scenes larger than
// PaintSide are painted small and smoothly scaled up. For example, 3000 x 2000 gives f = 0.3, so a
// 900 x 600 scene is painted and then scaled.
QImage renderScene(int width, int height, quint32 seed, Light light)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const int longest = std::max(width, height);
    if (longest <= PaintSide) {
        QImage img(width, height, QImage::Format_RGB32);
        if (img.isNull())
            return img;
        paintScene(img, seed, light);
        return img;
    }
    const qreal f = qreal(PaintSide) / longest;
    // The max(1, …) keeps a very thin picture from rounding to zero pixels. For example, 3000 x 1
    // would otherwise give 900 x 0.
    QImage small(std::max(1, qRound(width * f)), std::max(1, qRound(height * f)),
                 QImage::Format_RGB32);
    paintScene(small, seed, light);
    return small.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// --- the file

namespace {

// Limits checked by validOptions before any image is allocated.
constexpr int MaxSide = 30000;
constexpr qint64 MaxPixels = 80'000'000;
// A JPEG segment's 16-bit length counts its own two bytes, so the payload can hold at most 65533.
constexpr int MaxSegmentPayload = 65533; // 65535 minus the length field

void appendBigEndian16(QByteArray &out, int v)
{
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}

// Builds an APP1 Exif segment holding only an orientation tag. The TIFF part is 26 bytes and the
// payload 32, so the length field is 34 and the whole segment 36 bytes.
QByteArray exifSegment(int orientation)
{
    // Big-endian TIFF header and one IFD with the orientation tag.
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff.append("\0\x01", 2);         // one entry
    tiff.append("\x01\x12\0\x03", 4); // tag 0x0112, type SHORT
    tiff.append("\0\0\0\x01", 4);     // count 1
    // A SHORT value is stored left-aligned in the entry's 4-byte value field, followed by two zero
    // bytes.
    appendBigEndian16(tiff, orientation);
    tiff.append("\0\0", 2);     // value padding
    tiff.append("\0\0\0\0", 4); // no next IFD
    QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray seg("\xff\xe1", 2);
    appendBigEndian16(seg, int(payload.size()) + 2);
    return seg + payload;
}

// Rejects sizes outside 1..MaxSide or above MaxPixels, orientations outside 0..8 (0 means no Exif
// segment), quality outside 0..100, and padding plus info block too large for one segment.
bool validOptions(const CameraJpegOptions &o)
{
    if (o.width <= 0 || o.height <= 0 || o.width > MaxSide || o.height > MaxSide)
        return false;
    if (qint64(o.width) * o.height > MaxPixels)
        return false;
    if (o.exifOrientation < 0 || o.exifOrientation > 8)
        return false;
    if (o.infoPadding < 0 || o.infoPadding + o.infoBlock.size() > MaxSegmentPayload)
        return false;
    return o.quality >= 0 && o.quality <= 100;
}

} // namespace

// Gives the byte position of the info text in makeCameraJpeg's output, or -1 when there is no
// block. The output starts with 2 bytes of SOI and 4 bytes of APP3 marker and length, then the
// zero padding.
qsizetype infoBlockOffset(const CameraJpegOptions &o)
{
    if (o.infoBlock.isEmpty())
        return -1;
    return 2 + 4 + o.infoPadding; // SOI, marker and length, padding
}

// Adds the same pseudo-random offset in [-amplitude, amplitude] to all three channels of each
// pixel, clamped to 0..255. It uses a xorshift generator seeded from seed, so the grain can be
// reproduced. For example, amplitude 3 takes state % 7 − 3.
void addGrain(QImage &image, quint32 seed, int amplitude)
{
    // Only RGB32 images are touched, because the loop reads each scan line as QRgb words.
    if (amplitude <= 0 || image.format() != QImage::Format_RGB32)
        return;
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state % (2 * amplitude + 1)) - amplitude;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                          std::clamp(qBlue(p) + n, 0, 255));
        }
    }
}

// Renders, adds grain and encodes the image with Qt, then rebuilds the file as SOI, an optional
// APP3 info segment, an optional Exif segment, and the encoder's stream after its own SOI. Any
// failure returns an empty array.
QByteArray makeCameraJpeg(const CameraJpegOptions &o)
{
    if (!validOptions(o))
        return QByteArray();
    QImage scene = renderScene(o.width, o.height, o.seed, o.light);
    if (scene.isNull())
        return QByteArray();
    addGrain(scene, o.seed, o.grain);

    QByteArray encoded;
    {
        QBuffer buf(&encoded);
        buf.open(QIODevice::WriteOnly);
        QImageWriter writer(&buf, "jpeg");
        writer.setQuality(o.quality);
        if (!writer.write(scene))
            return QByteArray();
    }
    // The encoder's first two bytes must be SOI, because they are dropped and replaced by the
    // rebuilt header.
    if (encoded.size() < 4 || uchar(encoded[0]) != 0xff || uchar(encoded[1]) != 0xd8)
        return QByteArray();

    QByteArray out("\xff\xd8", 2);
    if (!o.infoBlock.isEmpty()) {
        out.append("\xff\xe3", 2);
        // The length counts its own 2 bytes, the padding and the text. validOptions has already
        // kept this within 65535.
        appendBigEndian16(out, 2 + o.infoPadding + int(o.infoBlock.size()));
        out.append(QByteArray(o.infoPadding, '\0'));
        out.append(o.infoBlock);
    }
    if (o.exifOrientation > 0)
        out.append(exifSegment(o.exifOrientation));
    out.append(encoded.constData() + 2, encoded.size() - 2);
    return out;
}

bool writeCameraJpeg(const QString &path, const CameraJpegOptions &o)
{
    const QByteArray data = makeCameraJpeg(o);
    if (data.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces path only on commit. A short write cancels
    // it, so a failed call leaves any existing file unchanged.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Overwrites the height and width in the first frame header found, without touching the image
// data. Returns false for sizes outside 1..65535, a missing SOI, a malformed segment, or a scan or
// end marker before any frame.
bool patchFrameSize(QByteArray &jpeg, int width, int height)
{
    if (width < 1 || width > 0xffff || height < 1 || height > 0xffff)
        return false;
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xff || uchar(jpeg[1]) != 0xd8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= jpeg.size()) {
        if (uchar(jpeg[i]) != 0xff)
            return false;
        const uchar marker = uchar(jpeg[i + 1]);
        // Consecutive 0xFF bytes before a marker are fill and are skipped one at a time.
        if (marker == 0xff) { // fill byte
            ++i;
            continue;
        }
        // TEM, RST0–RST7 and SOI have no length field, so only the two marker bytes are stepped
        // over.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) { // no length
            i += 2;
            continue;
        }
        if (marker == 0xda || marker == 0xd9) // scan data or end before a frame
            return false;
        const int len = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        // The SOF markers are 0xC0–0xCF except DHT (0xC4), JPG (0xC8) and DAC (0xCC).
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // A frame header holds length (2), precision (1), height (2) and width (2), so the
            // bytes up to i + 8 must exist.
            if (len < 7 || i + 9 > jpeg.size())
                return false;
            jpeg[i + 5] = char((height >> 8) & 0xff);
            jpeg[i + 6] = char(height & 0xff);
            jpeg[i + 7] = char((width >> 8) & 0xff);
            jpeg[i + 8] = char(width & 0xff);
            return true;
        }
        if (len < 2)
            return false;
        // The segment length excludes the marker but includes itself, so the next marker starts at
        // i + 2 + len.
        i += 2 + len;
    }
    return false;
}

} // namespace cameragen
