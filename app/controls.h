#pragma once
// The kinds of control the camera back is built from: command buttons that
// report every mouse button going down, labels with the events the window
// needs, shapes and lines that take no mouse events, and image boxes that
// stretch their picture or show it at its natural size.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include "platform/picture.h"

namespace app {

// Pixels from twips (15 twips to the pixel).
constexpr int px(int twips) { return twips / 15; }
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// The two fonts of the design, at 8.25 points.
QFont arial(bool bold = false);
QFont msSansSerif();

class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(QWidget *parent);
    // A command button with a graphical style shows its face colour.
    void setFaceColour(const QColor &colour);

signals:
    void mouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A label whose caption is kept exactly as set (line ends included) and
// shown with CR LF as a line break.
class CaptionLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget *parent);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // A one-line caption wider than the label is aligned left instead of
    // centred, so that its start (the picture's name) stays readable.
    void setKeepStartVisible(bool keep) { m_keepStart = keep; }

signals:
    void captionChanged();
    void mouseDown(Qt::MouseButton button);
    void mouseMoved();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    bool m_keepStart = false;
    Qt::Alignment m_alignment;
};

class ShapeBox : public QWidget
{
public:
    enum class Kind { Rectangle, RoundedRectangle, Circle };
    ShapeBox(Kind kind, QWidget *parent);

    void setFillColour(const QColor &colour); // invalid colour: not filled
    QColor fillColour() const { return m_fill; }
    void setBorder(const QColor &colour, int width);
    QColor borderColour() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Kind m_kind;
    QColor m_fill;
    QColor m_border = Qt::black;
    int m_borderWidth = 1;
};

class LineBox : public QWidget
{
public:
    LineBox(const QColor &colour, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_colour;
};

class ImageBox : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { Stretch, NaturalSize };
    ImageBox(Fit fit, QWidget *parent);

    // The box shares the picture (QImage is implicitly shared); an empty
    // picture clears it.
    void setPicture(const platform::Picture &picture);
    const platform::Picture &picture() const { return m_picture; }
    bool isEmpty() const { return m_picture.isNull(); }

signals:
    void mouseDown(Qt::MouseButton button);
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Fit m_fit;
    platform::Picture m_picture;
    QPixmap m_scaled; // the picture smoothed to the box's size, made on demand
};

} // namespace app
