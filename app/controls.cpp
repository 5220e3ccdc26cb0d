/*
 * Builds the camera window's controls on Qt widgets. Buttons, labels and image boxes report a
 * mouse press as mouseDown with the button, so the window can react to right clicks as well as
 * left ones. The label also reports pointer moves and left double clicks, and the image box
 * reports a left click released inside it. Shapes and lines only paint and let the pointer pass
 * through to what lies below. The image box keeps a copy of its picture scaled to its size,
 * rebuilt after a new picture or a change of size.
 */
#include "app/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

QFont arial(bool bold)
{
    QFont f(QStringLiteral("Arial"));
    // The style hint lets Qt fall back to a sans-serif face where the named family is not
    // installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    f.setBold(bold);
    return f;
}

QFont msSansSerif()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    return f;
}

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent) {}

// The palette alone may be ignored by the widget style; the style sheet paints the face in the
// colour, with an outset border 130% darker that turns inset while pressed.
void CommandButton::setFaceColour(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Button, colour);
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset %2; }"
                                 "QPushButton:pressed { border-style: inset; }")
                      .arg(colour.name(), colour.darker(130).name()));
}

void CommandButton::mousePressEvent(QMouseEvent *event)
{
    // Emitted for every button, before the base class handles the press; a click still comes only
    // on a left release.
    emit mouseDown(event->button());
    QPushButton::mousePressEvent(event);
}

CaptionLabel::CaptionLabel(QWidget *parent) : QLabel(parent) {}

void CaptionLabel::setCaption(const QString &caption)
{
    // Setting the same caption again does nothing: no captionChanged is emitted and the alignment
    // is not rechecked.
    if (caption == m_caption)
        return;
    m_caption = caption;
    QString shown = caption;
    // Only the shown text changes; caption() still returns the CR LF pairs as set.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (m_keepStart) {
        // A zero alignment means none is remembered yet, so the first caption stores the one set
        // before it (Label3's AlignCenter); later captions return to it when they fit.
        if (!m_alignment)
            m_alignment = alignment();
        // For example, a caption 300 pixels wide in a 200-pixel label is aligned left, keeping its
        // vertical alignment, and a later 150-pixel caption is centred again.
        const bool fits = fontMetrics().horizontalAdvance(shown) <= contentsRect().width();
        setAlignment(fits ? m_alignment
                          : (m_alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
    }
    setText(shown);
    emit captionChanged();
}

void CaptionLabel::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button());
    // Accepting keeps the press from reaching the parent widget.
    event->accept();
}

void CaptionLabel::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved();
    event->accept();
}

void CaptionLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double click counts; others are accepted and dropped.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    event->accept();
}

ShapeBox::ShapeBox(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Shapes are windowless: the pointer passes through them to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeBox::setFillColour(const QColor &colour)
{
    // Unchanged colours skip the repaint.
    if (colour == m_fill)
        return;
    m_fill = colour;
    update();
}

void ShapeBox::setBorder(const QColor &colour, int width)
{
    if (colour == m_border && width == m_borderWidth)
        return;
    m_border = colour;
    m_borderWidth = width;
    update();
}

void ShapeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Curves are smoothed; the rectangle is left unsmoothed so its edges stay on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, m_kind != Kind::Rectangle);
    // The pen is centred on the outline, so moving the outline in by half the border width keeps
    // the whole stroke inside the widget: a 2-pixel border gives a 1-pixel inset.
    const qreal inset = m_borderWidth / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(m_borderWidth > 0 ? QPen(m_border, m_borderWidth) : QPen(Qt::NoPen));
    p.setBrush(m_fill.isValid() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
    switch (m_kind) {
    case Kind::Rectangle:
        p.drawRect(r);
        break;
    case Kind::RoundedRectangle: {
        // The corner radius is a sixth of the shorter side: 60 by 30 gives 5.
        const qreal radius = std::min(r.width(), r.height()) / 6.0;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case Kind::Circle: {
        // A circle shape draws the largest circle that fits its box, centred.
        const qreal d = std::min(r.width(), r.height());
        // For example, a 40 by 20 box gives a circle 20 across, with 10 pixels left free on each
        // side.
        p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        break;
    }
    }
}

LineBox::LineBox(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole widget is filled; a widget 1 pixel wide or high draws as a line.
    p.fillRect(rect(), m_colour);
}

ImageBox::ImageBox(Fit fit, QWidget *parent) : QWidget(parent), m_fit(fit) {}

void ImageBox::setPicture(const platform::Picture &picture)
{
    m_picture = picture;
    // Dropping the scaled copy makes the next paint build it again from the new picture.
    m_scaled = QPixmap();
    update();
}

void ImageBox::paintEvent(QPaintEvent *)
{
    // With no picture nothing is painted, and what lies below shows through.
    if (m_picture.isNull())
        return;
    QPainter p(this);
    const QImage &image = m_picture.image;
    if (m_fit == Fit::NaturalSize) {
        // The natural size is drawn unscaled from the top left corner; anything larger than the
        // box is cut off.
        p.drawImage(QPoint(0, 0), image);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // The target size is in device pixels: a 100 by 80 box at ratio 2 scales to 200 by 160, and
    // the pixmap marked with ratio 2 is drawn back at 100 by 80.
    const QSize target = (QSizeF(size()) * dpr).toSize();
    // The smooth scaling runs only when the size has changed or the copy was dropped, not on every
    // paint.
    if (m_scaled.isNull() || m_scaled.size() != target) {
        m_scaled = QPixmap::fromImage(
            image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(dpr);
    }
    p.drawPixmap(QPoint(0, 0), m_scaled);
}

void ImageBox::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button());
    event->accept();
}

void ImageBox::mouseReleaseEvent(QMouseEvent *event)
{
    // As with a button, releasing after dragging off the box gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

// Moves are accepted so that they do not reach the parent widget.
void ImageBox::mouseMoveEvent(QMouseEvent *event) { event->accept(); }

} // namespace app
