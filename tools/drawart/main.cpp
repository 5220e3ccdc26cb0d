// SPDX-License-Identifier: GPL-3.0-or-later
// drawart: paints the artwork of the camera-back window and writes it into a
// folder (normally the repository's resources/):
//
//   camera_back.jpg  502 x 375, the background picture of the main window
//   window_icon.png  32 x 32, 16 colours
//   wide_icon.png    64 x 64, transparent
//   help_icon.png    50 x 50, transparent
//
// and each of them again at twice the size, named NAME@2x, for screens with
// more than one device pixel to the pixel.
//
//   drawart [--help] <folder> [--preview <file.png>]
//
// The white areas of the camera back are exact: the controls of the main
// window lie on them, so they are filled pixel for pixel and checked again
// after the JPEG round trip. --preview also writes the whole client area with
// every control's rectangle laid over the picture, to check that they line up.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

#include "app/places.h"
#include "tools/commandline.h"

namespace {

const char Usage[] = "usage: drawart [--help] <folder> [--preview <file.png>]\n"
                     "\n"
                     "Paints the camera back and the icons into <folder> (made when missing),\n"
                     "each also at twice its size (NAME@2x) for high-DPI screens;\n"
                     "--preview also writes them with the controls' places laid over them.\n";

// An inclusive pixel range, as the layout gives them.
struct Box {
    int x1, y1, x2, y2;
    QRect rect() const { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }
    QRectF outer(qreal grow = 0) const
    {
        return QRectF(x1 - grow, y1 - grow, x2 - x1 + 1 + 2 * grow, y2 - y1 + 1 + 2 * grow);
    }
};

const QColor Field(0, 127, 190);
const QColor White(255, 255, 255);

// The areas that must come out white: the controls of the window cover them.
const Box ViewfinderWindow{41, 59, 128, 113};
const Box ScreenArea{84, 161, 232, 293};
const Box TopRow[4] = {
    {177, 50, 210, 59}, {229, 50, 263, 59}, {281, 50, 315, 59}, {334, 50, 367, 59}};
const Box Column[4] = {
    {272, 124, 308, 136}, {272, 176, 308, 187}, {272, 220, 308, 232}, {272, 272, 308, 283}};
const Box Lamp{378, 188, 387, 197};

const QRectF BodyRect(8, 16, 470, 332); // x 8-477, y 16-347
const qreal BodyRadius = 24;
const qreal SeamY = 206; // where the darker lower half begins

QPainterPath roundedPath(const QRectF &r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

QFont artFont(qreal pixelSize, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A recessed well around a white key: dark rim, soft inner shadow, the key
// itself filled exactly.
void drawKey(QPainter &p, const Box &key, bool onDark)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF well = key.outer(2.5);
    QLinearGradient g(well.topLeft(), well.bottomLeft());
    g.setColorAt(0, onDark ? QColor(20, 21, 24) : QColor(92, 95, 101));
    g.setColorAt(1, onDark ? QColor(70, 72, 78) : QColor(238, 240, 243));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(well, 3, 3);
    p.setBrush(onDark ? QColor(34, 35, 39) : QColor(112, 115, 121));
    p.drawRoundedRect(key.outer(1.2), 2, 2);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(key.rect(), White);
}

void drawBody(QPainter &p)
{
    const QPainterPath body = roundedPath(BodyRect, BodyRadius);

    // A soft shadow on the blue field, down and to the right.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 40, 70, 14));
        p.drawPath(body.translated(1.0 + i * 0.6, 1.5 + i * 0.7));
    }

    // Upper half: brushed silver, lighter towards the top.
    QLinearGradient upper(0, BodyRect.top(), 0, SeamY);
    upper.setColorAt(0.0, QColor(232, 234, 238));
    upper.setColorAt(0.35, QColor(214, 217, 222));
    upper.setColorAt(1.0, QColor(196, 199, 205));
    p.setBrush(upper);
    p.drawPath(body);

    p.save();
    p.setClipPath(body);
    // Faint horizontal brushing.
    QRandomGenerator rng(1998);
    for (int y = int(BodyRect.top()); y < SeamY; ++y) {
        const int a = int(rng.bounded(10));
        p.setPen(QColor(255, 255, 255, a));
        p.drawLine(QPointF(8, y + 0.5), QPointF(478, y + 0.5));
    }
    // Lower half: a darker grey shell.
    QLinearGradient lower(0, SeamY, 0, BodyRect.bottom());
    lower.setColorAt(0.0, QColor(160, 163, 170));
    lower.setColorAt(0.6, QColor(142, 145, 152));
    lower.setColorAt(1.0, QColor(118, 121, 128));
    p.setPen(Qt::NoPen);
    p.setBrush(lower);
    p.drawRect(QRectF(0, SeamY, 502, 375 - SeamY));
    // The joint between the two halves.
    p.setPen(QPen(QColor(96, 99, 106), 1));
    p.drawLine(QPointF(8, SeamY + 0.5), QPointF(478, SeamY + 0.5));
    p.setPen(QPen(QColor(190, 193, 199), 1));
    p.drawLine(QPointF(8, SeamY + 1.5), QPointF(478, SeamY + 1.5));
    // Sheen on the upper left.
    QRadialGradient sheen(QPointF(120, 40), 220);
    sheen.setColorAt(0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRect(BodyRect);
    p.restore();

    // Rim: a dark outline and a light inner edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(78, 81, 88), 1.2));
    p.drawPath(roundedPath(BodyRect.adjusted(0.6, 0.6, -0.6, -0.6), BodyRadius));
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    p.drawPath(roundedPath(BodyRect.adjusted(2, 2, -2, -2), BodyRadius - 2));
}

void drawPowerPlate(QPainter &p)
{
    // The raised part on the top edge; the power label sits on it.
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF plate(150, 13, 98, 29); // x 150-247, down to y 41
    QPainterPath path = roundedPath(plate, 7);
    QLinearGradient g(plate.topLeft(), plate.bottomLeft());
    g.setColorAt(0, QColor(88, 90, 97));
    g.setColorAt(0.25, QColor(62, 64, 70));
    g.setColorAt(1, QColor(34, 35, 39));
    p.setPen(QPen(QColor(22, 23, 26), 1));
    p.setBrush(g);
    p.drawPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(QPointF(157, 14.5), QPointF(241, 14.5));

    // Ribbed grips either side of the slide.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int x = 157; x <= 175; x += 3) {
        p.setPen(QColor(22, 23, 26));
        p.drawLine(x, 20, x, 35);
        p.setPen(QColor(100, 102, 108));
        p.drawLine(x + 1, 20, x + 1, 35);
    }
    for (int x = 232; x <= 242; x += 3) {
        p.setPen(QColor(22, 23, 26));
        p.drawLine(x, 20, x, 35);
        p.setPen(QColor(100, 102, 108));
        p.drawLine(x + 1, 20, x + 1, 35);
    }
    // The slot the slide runs in.
    p.fillRect(QRect(180, 21, 49, 16), QColor(14, 14, 16));
    p.setPen(QColor(110, 112, 118));
    p.drawLine(180, 37, 228, 37);
}

void drawViewfinder(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF housing(20, 40, 131, 101); // x 20-150, y 40-140
    // Rubber eyecup: dark, rounded, lighter at the top edge.
    QLinearGradient g(housing.topLeft(), housing.bottomLeft());
    g.setColorAt(0, QColor(78, 80, 86));
    g.setColorAt(0.12, QColor(52, 54, 59));
    g.setColorAt(1, QColor(30, 31, 35));
    p.setPen(QPen(QColor(18, 18, 21), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(housing.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 45), 1));
    p.drawRoundedRect(housing.adjusted(2.5, 2.5, -2.5, -2.5), 14, 14);

    // Inner ring around the frame of the window.
    const QRectF ring(28, 47, 118, 83);
    QLinearGradient rg(ring.topLeft(), ring.bottomLeft());
    rg.setColorAt(0, QColor(22, 23, 26));
    rg.setColorAt(1, QColor(48, 50, 55));
    p.setPen(Qt::NoPen);
    p.setBrush(rg);
    p.drawRoundedRect(ring, 9, 9);

    // Glass bezel, then the window itself.
    p.setBrush(QColor(12, 12, 14));
    p.drawRoundedRect(ViewfinderWindow.outer(3), 4, 4);
    p.setBrush(QColor(90, 96, 104));
    p.drawRoundedRect(ViewfinderWindow.outer(1.2), 2, 2);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(ViewfinderWindow.rect(), White);

    // Sockets of the two status lamps at the right of the window.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 10, 12));
    p.drawRoundedRect(QRectF(130, 58.5, 11, 33), 4, 4);
}

void drawScreen(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF frame(75, 150, 169, 151); // x 75-243, y 150-300
    // Outer bevel: light at the bottom, dark at the top (recessed).
    QLinearGradient bevel(frame.topLeft(), frame.bottomLeft());
    bevel.setColorAt(0, QColor(70, 73, 79));
    bevel.setColorAt(1, QColor(214, 217, 222));
    p.setPen(Qt::NoPen);
    p.setBrush(bevel);
    p.drawRoundedRect(frame.adjusted(-2, -2, 2, 2), 10, 10);

    QLinearGradient g(frame.topLeft(), frame.bottomLeft());
    g.setColorAt(0, QColor(44, 46, 51));
    g.setColorAt(1, QColor(28, 29, 33));
    p.setBrush(g);
    p.drawRoundedRect(frame, 8, 8);
    // Inner lip.
    p.setBrush(QColor(14, 14, 16));
    p.drawRoundedRect(ScreenArea.outer(3), 3, 3);
    p.setBrush(QColor(70, 74, 82));
    p.drawRoundedRect(ScreenArea.outer(1), 1, 1);
    // A glint on the frame's upper left.
    QLinearGradient glint(QPointF(75, 150), QPointF(140, 200));
    glint.setColorAt(0, QColor(255, 255, 255, 55));
    glint.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glint);
    QPainterPath top = roundedPath(frame, 8) - roundedPath(ScreenArea.outer(3), 3);
    p.drawPath(top);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(ScreenArea.rect(), White);
}

void drawTopRow(QPainter &p)
{
    for (const Box &k : TopRow)
        drawKey(p, k, false);

    // Small symbols above the keys, below the power plate.
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor sym(112, 115, 122);
    auto centreX = [](const Box &b) { return (b.x1 + b.x2 + 1) / 2.0; };
    p.setPen(QPen(sym, 1.2));
    p.setBrush(Qt::NoBrush);
    qreal cx = centreX(TopRow[0]); // erase: a cross
    p.drawLine(QPointF(cx - 2, 43), QPointF(cx + 2, 46.5));
    p.drawLine(QPointF(cx + 2, 43), QPointF(cx - 2, 46.5));
    cx = centreX(TopRow[1]); // zoom: a plus in a ring
    p.drawLine(QPointF(cx - 2, 44.8), QPointF(cx + 2, 44.8));
    p.drawLine(QPointF(cx, 42.8), QPointF(cx, 46.8));
    cx = centreX(TopRow[2]); // slide show: a small triangle
    p.setPen(Qt::NoPen);
    p.setBrush(sym);
    p.drawPolygon(QPolygonF({QPointF(cx - 2, 42.8), QPointF(cx + 3, 44.8), QPointF(cx - 2, 46.8)}));
    cx = centreX(TopRow[3]); // multi view: four dots
    for (int dx : {-2, 1})
        for (qreal dy : {0.0, 2.6})
            p.drawRect(QRectF(cx + dx - 0.5, 43 + dy, 2, 1.4));

    // Icons below the keys: red under the erase key, grey under the others.
    const qreal iy = 61.5;
    // Erase: a red waste bin.
    cx = centreX(TopRow[0]);
    p.setPen(QPen(QColor(200, 32, 32), 1.1));
    p.setBrush(QColor(226, 60, 55));
    p.drawLine(QPointF(cx - 4, iy + 1), QPointF(cx + 4, iy + 1));
    p.drawLine(QPointF(cx - 1, iy), QPointF(cx + 1, iy));
    p.drawPolygon(QPolygonF({QPointF(cx - 3, iy + 2), QPointF(cx + 3, iy + 2),
                             QPointF(cx + 2.3, iy + 7.5), QPointF(cx - 2.3, iy + 7.5)}));
    // Zoom: a magnifier.
    cx = centreX(TopRow[1]);
    const QColor icon(104, 107, 114);
    p.setPen(QPen(icon, 1.3));
    p.setBrush(QColor(235, 237, 240));
    p.drawEllipse(QPointF(cx - 1, iy + 3.2), 2.8, 2.8);
    p.setPen(QPen(icon, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + 1.3, iy + 5.3), QPointF(cx + 3.6, iy + 7.6));
    // Slide show: a frame with a play mark.
    cx = centreX(TopRow[2]);
    p.setPen(QPen(icon, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(cx - 4.5, iy + 0.5, 9, 6), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(icon);
    p.drawPolygon(QPolygonF(
        {QPointF(cx - 1.5, iy + 1.8), QPointF(cx + 2.5, iy + 3.5), QPointF(cx - 1.5, iy + 5.2)}));
    // Multi view: a grid of nine.
    cx = centreX(TopRow[3]);
    p.setBrush(icon);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(cx - 4.3 + c * 3.0, iy + r * 2.2, 2.2, 1.8));
}

void drawHighlightBand(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF band(163, 71, 168, 11); // x 163-330, y 71-81: it ends at the grip
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0.0, QColor(132, 135, 142));
    g.setColorAt(0.14, QColor(255, 255, 255));
    g.setColorAt(0.45, QColor(232, 235, 240));
    g.setColorAt(0.6, QColor(206, 210, 217));
    g.setColorAt(0.86, QColor(250, 251, 252));
    g.setColorAt(1.0, QColor(120, 123, 130));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(band, 5, 5);
    // Fade the ends into the body.
    QLinearGradient ends(band.topLeft(), band.topRight());
    ends.setColorAt(0.0, QColor(214, 217, 222, 140));
    ends.setColorAt(0.08, QColor(214, 217, 222, 0));
    ends.setColorAt(0.92, QColor(214, 217, 222, 0));
    ends.setColorAt(1.0, QColor(214, 217, 222, 40));
    p.setBrush(ends);
    p.drawRoundedRect(band, 5, 5);
}

void drawColumn(QPainter &p)
{
    for (const Box &k : Column)
        drawKey(p, k, false);

    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(40, 42, 48);
    const qreal mx = 258; // centre of the printed marks
    auto midY = [](const Box &b) { return (b.y1 + b.y2 + 1) / 2.0; };

    // Menu: three lines in a rounded box.
    qreal y = midY(Column[0]);
    p.setPen(QPen(ink, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(mx - 7, y - 6, 14, 12), 2.5, 2.5);
    for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(mx - 4, y + i * 2.7), QPointF(mx + 4, y + i * 2.7));

    // Plus and minus.
    p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::FlatCap));
    y = midY(Column[1]);
    p.drawLine(QPointF(mx - 5, y), QPointF(mx + 5, y));
    p.drawLine(QPointF(mx, y - 5), QPointF(mx, y + 5));
    y = midY(Column[2]);
    p.drawLine(QPointF(mx - 5, y), QPointF(mx + 5, y));

    // Distance marks under the plus and minus signs: a short scale.
    p.setPen(QPen(QColor(70, 72, 80), 1.0));
    for (const Box *b : {&Column[1], &Column[2]}) {
        const qreal base = b->y2 + 11.5;
        p.drawLine(QPointF(mx - 8, base), QPointF(mx + 8, base));
        for (int i = 0; i < 5; ++i) {
            const qreal x = mx - 8 + i * 4;
            p.drawLine(QPointF(x, base), QPointF(x, base - 2 - i));
        }
    }

    // OK.
    p.setPen(ink);
    p.setFont(artFont(10, true));
    const Box &ok = Column[3];
    p.drawText(QRectF(mx - 12, ok.y1 - 2, 24, ok.y2 - ok.y1 + 5), Qt::AlignCenter,
               QStringLiteral("OK"));
}

void drawGrip(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath body = roundedPath(BodyRect, BodyRadius);
    // The grip runs to the body's right edge; its left side is a soft curve.
    QPainterPath grip;
    grip.moveTo(356, 68);
    grip.lineTo(490, 68);
    grip.lineTo(490, 340);
    grip.lineTo(350, 340);
    grip.cubicTo(336, 340, 330, 332, 330, 318);
    grip.lineTo(330, 96);
    grip.cubicTo(330, 80, 338, 68, 356, 68);
    grip = grip.intersected(body);

    p.save();
    p.setClipPath(grip);
    QLinearGradient g(QPointF(330, 0), QPointF(478, 0));
    g.setColorAt(0.0, QColor(84, 86, 92));
    g.setColorAt(0.08, QColor(58, 60, 66));
    g.setColorAt(0.7, QColor(46, 48, 53));
    g.setColorAt(1.0, QColor(36, 37, 41));
    p.fillRect(QRectF(320, 50, 170, 300), g);
    // Leather grain.
    QRandomGenerator rng(1999);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < 9000; ++i) {
        const int x = 330 + int(rng.bounded(148));
        const int y = 68 + int(rng.bounded(273));
        const bool light = rng.bounded(2) == 0;
        p.setPen(light ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 30));
        p.drawPoint(x, y);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    // Top and bottom shading.
    QLinearGradient v(QPointF(0, 68), QPointF(0, 340));
    v.setColorAt(0.0, QColor(255, 255, 255, 40));
    v.setColorAt(0.06, QColor(255, 255, 255, 0));
    v.setColorAt(0.9, QColor(0, 0, 0, 0));
    v.setColorAt(1.0, QColor(0, 0, 0, 60));
    p.fillRect(QRectF(320, 50, 170, 300), v);
    p.restore();

    p.setPen(QPen(QColor(20, 21, 24), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(grip);

    // Card door: a groove with a light lower edge, a latch and its label.
    const QRectF door(385, 135, 86, 186); // x 385-470, y 135-320
    p.setPen(QPen(QColor(16, 16, 18), 1.2));
    p.drawRoundedRect(door.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.setPen(QPen(QColor(100, 103, 110), 1));
    p.drawRoundedRect(door.adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    p.setPen(QPen(QColor(24, 25, 28), 1));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(418 + i * 4, 303), QPointF(418 + i * 4, 313));
    p.setPen(QColor(130, 133, 140));
    p.setFont(artFont(7, true));
    p.drawText(QRectF(388, 292, 80, 10), Qt::AlignCenter, QStringLiteral("CARD  \u25BE"));

    // The access lamp's socket: dark red glass in a black ring.
    const QRectF lamp = Lamp.outer();
    const QPointF c = lamp.center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 12, 14));
    p.drawEllipse(c, 5.6, 5.6);
    QRadialGradient glass(c - QPointF(1.3, 1.3), 5);
    glass.setColorAt(0, QColor(120, 40, 40));
    glass.setColorAt(1, QColor(48, 10, 12));
    p.setBrush(glass);
    p.drawEllipse(c, 4.5, 4.5);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(c - QPointF(1.6, 1.6), 1.0, 1.0);
}

void drawLowerDetails(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    // Speaker holes below the viewfinder.
    p.setPen(Qt::NoPen);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const QPointF centre(36 + c * 7 + (r % 2) * 3.5, 232 + r * 6);
            p.setBrush(QColor(230, 232, 236, 140));
            p.drawEllipse(centre + QPointF(0.4, 0.5), 1.7, 1.7);
            p.setBrush(QColor(40, 42, 47));
            p.drawEllipse(centre, 1.6, 1.6);
        }

    // The maker's name, printed under the screen.
    p.setFont(artFont(15, true));
    p.setPen(QColor(200, 203, 210, 150));
    p.drawText(QRectF(76, 310, 168, 22), Qt::AlignCenter, QStringLiteral("Vornak"));
    p.setPen(QColor(26, 44, 96));
    p.drawText(QRectF(75, 309, 168, 22), Qt::AlignCenter, QStringLiteral("Vornak"));
    p.setFont(artFont(7, false));
    p.setPen(QColor(52, 55, 62));
    p.drawText(QRectF(75, 329, 168, 10), Qt::AlignCenter, QStringLiteral("DIGITAL CAMERA"));

    // The model's name on the top right.
    p.setFont(artFont(9, true));
    p.setPen(QColor(255, 255, 255, 160));
    p.drawText(QRectF(381, 44, 90, 12), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("TARVO PRO"));
    p.setPen(QColor(92, 95, 102));
    p.drawText(QRectF(380, 43, 90, 12), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("TARVO PRO"));

    // Strap eyelet on the top right.
    p.setPen(QPen(QColor(90, 93, 100), 1.5));
    p.setBrush(QColor(175, 178, 185));
    p.drawRoundedRect(QRectF(446, 24, 18, 8), 4, 4);
    p.setBrush(QColor(60, 62, 68));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(450, 26.5, 10, 3), 1.5, 1.5);
}

// Every picture is drawn in the pixels of its design; `scale` 2 paints the
// same drawing at twice the resolution, for high-DPI screens.
QImage canvas(int width, int height, QImage::Format format, int scale)
{
    return QImage(width * scale, height * scale, format);
}

QImage drawCameraBack(int scale)
{
    QImage img = canvas(502, 375, QImage::Format_RGB32, scale);
    img.fill(Field);
    QPainter p(&img);
    p.scale(scale, scale);
    drawBody(p);
    drawPowerPlate(p);
    drawGrip(p);
    drawTopRow(p);
    drawHighlightBand(p);
    drawViewfinder(p);
    drawScreen(p);
    drawColumn(p);
    drawLowerDetails(p);
    p.end();
    return img;
}

// --- icons

// The classic 16-colour palette, for the window icon.
QList<QRgb> sixteenColours()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QImage drawWindowIcon(int scale)
{
    QImage img = canvas(32, 32, QImage::Format_RGB32, scale);
    img.fill(QColor(0, 0, 128));
    QPainter p(&img);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Blue square with a light rim.
    p.fillRect(QRect(1, 1, 30, 30), QColor(0, 0, 255));
    p.setPen(QColor(0, 0, 128));
    p.drawRect(QRect(0, 0, 31, 31));
    // Bars of decreasing length, stepped diagonally: white on top, grey below.
    for (int i = 0; i < 5; ++i) {
        const int y = 4 + i * 4;
        const int x = 2 + i;
        const int len = 22 - i * 4;
        p.fillRect(QRect(x, y, len, 2), QColor(255, 255, 255));
        p.fillRect(QRect(x, y + 2, len, 1), QColor(128, 128, 128));
    }
    // A small grey camera in the lower right corner.
    p.fillRect(QRect(17, 21, 13, 9), QColor(192, 192, 192));
    p.fillRect(QRect(19, 19, 4, 2), QColor(192, 192, 192));
    p.setPen(QColor(0, 0, 0));
    p.drawRect(QRect(17, 21, 12, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawEllipse(QRect(20, 22, 7, 7));                     // lens
    p.fillRect(QRect(26, 22, 2, 2), QColor(255, 255, 0));   // window
    p.fillRect(QRect(18, 22, 1, 1), QColor(255, 0, 0));     // red dot
    p.fillRect(QRect(22, 24, 2, 2), QColor(128, 128, 128)); // glint in the lens
    p.end();
    return img.convertToFormat(QImage::Format_Indexed8, sixteenColours(),
                               Qt::ThresholdDither | Qt::AvoidDither);
}

QImage drawWideIcon(int scale)
{
    QImage img = canvas(64, 64, QImage::Format_ARGB32_Premultiplied, scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // WIDE in orange capitals, top left.
    QFont f = artFont(15, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    p.setFont(f);
    p.setPen(QColor(120, 50, 0, 160));
    p.drawText(QRectF(2, 2, 46, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("WIDE"));
    p.setPen(QColor(255, 140, 20));
    p.drawText(QRectF(1, 1, 46, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("WIDE"));

    // Light-blue tab, top right.
    QLinearGradient tab(QPointF(0, 2), QPointF(0, 16));
    tab.setColorAt(0, QColor(190, 230, 255));
    tab.setColorAt(1, QColor(90, 180, 240));
    p.setPen(QPen(QColor(40, 110, 170), 1));
    p.setBrush(tab);
    p.drawRoundedRect(QRectF(48.5, 2.5, 13, 13), 3, 3);

    // The lens: dark-grey barrel, rings, bright light-blue centre.
    const QPointF c(31, 41);
    QRadialGradient barrel(c - QPointF(5, 6), 26);
    barrel.setColorAt(0, QColor(120, 122, 128));
    barrel.setColorAt(0.7, QColor(72, 74, 80));
    barrel.setColorAt(1, QColor(38, 39, 43));
    p.setPen(QPen(QColor(20, 20, 22), 1.2));
    p.setBrush(barrel);
    p.drawEllipse(c, 21, 21);
    p.setPen(QPen(QColor(150, 152, 158), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 17, 17);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 25, 28));
    p.drawEllipse(c, 14, 14);
    QRadialGradient glass(c - QPointF(3, 3), 13);
    glass.setColorAt(0, QColor(225, 250, 255));
    glass.setColorAt(0.45, QColor(120, 215, 255));
    glass.setColorAt(1, QColor(30, 120, 200));
    p.setBrush(glass);
    p.drawEllipse(c, 10.5, 10.5);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(c - QPointF(4, 4), 2.4, 2.0);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

QImage drawHelpIcon(int scale)
{
    QImage img = canvas(50, 50, QImage::Format_ARGB32_Premultiplied, scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Five bars of decreasing length, white with a grey underside.
    for (int i = 0; i < 5; ++i) {
        const qreal y = 2 + i * 5;
        const qreal len = 24 - i * 4;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 112, 118));
        p.drawRoundedRect(QRectF(2, y + 1, len, 3.5), 1.2, 1.2);
        p.setBrush(QColor(255, 255, 255));
        p.drawRoundedRect(QRectF(2, y, len, 2.6), 1.2, 1.2);
    }
    // A short vertical bar, bottom left.
    p.setBrush(QColor(110, 112, 118));
    p.drawRoundedRect(QRectF(3, 28, 4.5, 11), 1.2, 1.2);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(2, 27.5, 3.5, 11), 1.2, 1.2);

    // The large yellow question mark on the right.
    QFont q = artFont(42, true);
    QPainterPath mark;
    mark.addText(0, 0, q, QStringLiteral("?"));
    const QRectF mb = mark.boundingRect();
    mark.translate(QPointF(48 - mb.right(), 2 - mb.top()));
    p.setPen(QPen(QColor(130, 90, 0), 1.6));
    p.setBrush(QColor(255, 214, 0));
    p.drawPath(mark);

    // The maker's name along the bottom.
    QFont f = artFont(11, true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(QRectF(1, 39, 50, 12), Qt::AlignCenter, QStringLiteral("Vornak"));
    p.setPen(QColor(0, 40, 140));
    p.drawText(QRectF(0, 38, 50, 12), Qt::AlignCenter, QStringLiteral("Vornak"));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// --- checks

// Every pixel of a white area but its outermost ring must stay white after
// the JPEG round trip.
bool checkWhite(const QImage &img, const Box &b, const char *name, int scale)
{
    int worst = 255;
    for (int y = (b.y1 + 1) * scale; y < b.y2 * scale; ++y)
        for (int x = (b.x1 + 1) * scale; x < b.x2 * scale; ++x) {
            const QRgb c = img.pixel(x, y);
            worst = std::min({worst, qRed(c), qGreen(c), qBlue(c)});
        }
    std::printf("  %-18s x %3d-%3d y %3d-%3d  darkest inner channel %d\n", name, b.x1, b.x2, b.y1,
                b.y2, worst);
    return worst >= 250;
}

bool checkSaved(const QString &path, int scale)
{
    QImage img(path);
    if (img.isNull() || img.size() != QSize(502, 375) * scale) {
        std::fprintf(stderr, "drawart: cannot read back %s\n", qPrintable(path));
        return false;
    }
    bool ok = checkWhite(img, ViewfinderWindow, "viewfinder window", scale);
    ok &= checkWhite(img, ScreenArea, "screen", scale);
    const char *top[] = {"erase key", "zoom key", "slide-show key", "multi-view key"};
    for (int i = 0; i < 4; ++i)
        ok &= checkWhite(img, TopRow[i], top[i], scale);
    const char *col[] = {"menu key", "plus key", "minus key", "OK key"};
    for (int i = 0; i < 4; ++i)
        ok &= checkWhite(img, Column[i], col[i], scale);
    const QRgb field = img.pixel(2, 2);
    std::printf("  blue field          (%d, %d, %d)\n", qRed(field), qGreen(field), qBlue(field));
    return ok;
}

// --- preview

// The round controls: the lamps and the no-details mark.
bool isRound(const char *name)
{
    for (const char *round : {"Shape2", "Shape4", "Shape5", "Shape6"}) {
        if (std::strcmp(name, round) == 0)
            return true;
    }
    return false;
}

bool writePreview(const QString &path, const QImage &back, const QImage &wide, const QImage &help)
{
    const int scale = 2;
    QImage canvas(794, 547, QImage::Format_RGB32);
    canvas.fill(QColor(0, 128, 128));
    {
        QPainter p(&canvas);
        p.drawImage(0, 0, back);
        p.drawImage(486, 340, wide);
        p.drawImage(QRect(719, 15, 55, 51), help);
    }
    QImage big = canvas.scaled(canvas.size() * scale);
    QString plain = path;
    plain.replace(QLatin1String(".png"), QLatin1String("-plain.png"));
    if (!big.save(plain, "PNG"))
        return false;
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(artFont(9, false));
    int hue = 0;
    // The controls on the window itself, as the window places them.
    for (const app::Place &c : app::WindowPlaces) {
        const QRectF r(c.left / 15.0 * scale, c.top / 15.0 * scale, c.width / 15.0 * scale,
                       c.height / 15.0 * scale);
        QColor col = QColor::fromHsv(hue, 255, 230);
        hue = (hue + 67) % 360;
        col.setAlpha(70);
        p.setBrush(col);
        col.setAlpha(230);
        p.setPen(QPen(col, 1));
        if (isRound(c.name))
            p.drawEllipse(r);
        else
            p.drawRect(r);
        p.setPen(Qt::black);
        p.drawText(r.topLeft() + QPointF(2, 10), QString::fromLatin1(c.name));
    }
    p.end();
    return big.save(path, "PNG");
}

bool save(const QImage &img, const QString &path, const char *format, int quality)
{
    QImageWriter w(path, format);
    if (quality >= 0)
        w.setQuality(quality);
    if (!w.write(img)) {
        std::fprintf(stderr, "drawart: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(w.errorString()));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), img.width(), img.height());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Painting text needs a GUI application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption previewOption(QStringLiteral("preview"),
                                           QStringLiteral("Also writes an enlarged preview."),
                                           QStringLiteral("file.png"));
    parser.addOption(previewOption);
    int status = 0;
    if (!tools::parseCommandLine(parser, Usage, 1, &status))
        return status;
    const QString preview = parser.value(previewOption);
    const QDir out(parser.positionalArguments().constFirst());
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "drawart: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    // Each picture at its design size and at twice that size ("@2x").
    bool ok = true;
    for (int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QString() : QStringLiteral("@2x");
        const auto file = [&](const char *base, const char *ext) {
            return out.filePath(QLatin1String(base) + suffix + QLatin1String(ext));
        };
        ok &= save(drawCameraBack(scale), file("camera_back", ".jpg"), "JPEG", 98);
        ok &= save(drawWindowIcon(scale), file("window_icon", ".png"), "PNG", -1);
        ok &= save(drawWideIcon(scale), file("wide_icon", ".png"), "PNG", -1);
        ok &= save(drawHelpIcon(scale), file("help_icon", ".png"), "PNG", -1);
        if (!ok)
            return 1;
        std::printf("white areas after the JPEG round trip (%dx):\n", scale);
        if (!checkSaved(file("camera_back", ".jpg"), scale)) {
            std::fprintf(stderr, "drawart: a white area is not white enough\n");
            return 1;
        }
    }
    const QString backPath = out.filePath(QStringLiteral("camera_back.jpg"));
    if (parser.isSet(previewOption)) {
        if (!writePreview(preview, QImage(backPath), drawWideIcon(1), drawHelpIcon(1))) {
            std::fprintf(stderr, "drawart: cannot write %s\n", qPrintable(preview));
            return 1;
        }
        std::printf("wrote preview %s\n", qPrintable(preview));
    }
    return 0;
}
