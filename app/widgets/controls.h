// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kinds of control the camera back is built from: command buttons that
// report every mouse button going down, labels with the events the window
// needs, shapes and lines that take no mouse events, and image boxes that
// stretch their picture, keep its shape, or show it at its natural size.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>

#include "pictures/loader.h"

namespace app {

// Pixels from twips (15 twips to the pixel), rounded to the nearest. Every
// place and size of every window goes through it. (Halves would go to the
// even neighbour, but 15 is odd: a whole number of twips is never halfway.)
constexpr int px(int twips)
{
    const int rest = twips % 15; // same sign as twips
    return twips / 15 + (2 * rest > 15 ? 1 : 2 * rest < -15 ? -1 : 0);
}
static_assert(px(5665) == 378 && px(6325) == 422 && px(8200) == 547 && px(7) == 0 && px(8) == 1 &&
              px(-8) == -1);

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// The classic system colours the camera back was drawn against. The window
// uses them whatever the desktop theme, so that no text turns white on the
// viewfinder's fixed light-cyan panel under a dark theme.
namespace system_colour {
inline const QColor ButtonFace(192, 192, 192);
inline const QColor ButtonText(0, 0, 0);
inline const QColor WindowText(0, 0, 0);
inline const QColor Desktop(0, 128, 128);
} // namespace system_colour

// A palette of those colours (white lists, navy selection), for the camera
// window and the viewer windows. Message boxes and the help window, windows
// of their own, keep the desktop's.
QPalette classicPalette();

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
    // Enter clicks the focused button as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    // The focus is a dotted rectangle inside the blank face.
    void paintEvent(QPaintEvent *event) override;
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
    // What the caption stands for in full (the title line's whole file name,
    // stamp and place), whatever of it the label has room for: the first
    // line of its tooltip and its accessible description. Empty gives the
    // label its own tooltip and description back.
    void setWholeText(const QString &text);
    // A caption that changes while the user works elsewhere (the title line,
    // the viewfinder) is also raised as a notice, which screen readers speak
    // although the label never has the focus.
    void setSpokenWhenChanged(bool spoken) { m_spoken = spoken; }
    bool isSpokenWhenChanged() const { return m_spoken; }

  signals:
    void captionChanged();
    void mouseDown(Qt::MouseButton button);
    void mouseMoved();
    void doubleClicked();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // A label that takes the focus (the power label) acts on Space and
    // Enter as on a left button going down, and shows its focus.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    QString m_caption;
    bool m_keepStart = false;
    bool m_spoken = false;
    Qt::Alignment m_alignment;
    bool m_ownKept = false;
    QString m_ownToolTip, m_ownDescription;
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

// A picture of the artwork and its copy drawn at twice the size, for
// screens with more than one device pixel to the pixel.
struct Artwork {
    QImage normal;
    QImage doubled; // device pixel ratio 2; empty when there is none
    // The copy to draw at a device pixel ratio.
    const QImage &forRatio(qreal ratio) const
    {
        return ratio > 1 && !doubled.isNull() ? doubled : normal;
    }
    // The artwork smoothed to `logical` pixels at a device pixel ratio, to be
    // drawn one to one (smoother than letting the painter scale it).
    QImage sizedFor(const QSizeF &logical, qreal ratio) const;
};
// ":/resources/NAME", decoded once in the program's life, by whichever
// thread asks first (others asking meanwhile wait for that decode).
QImage artworkImage(const QString &name);
// Loads ":/resources/NAME" and its "NAME@2x" copy.
Artwork loadArtwork(const QString &name);

// How much a picture's proportions may differ from its box's and still be
// stretched to the box: the camera's own 4:3 and 3:4 pictures fill their
// frames, which are a little off those proportions (the zoom's 419 x 310
// pixels by 1.4%).
inline constexpr qreal StretchTolerance = 1.02;

// The part of a box of `box` pixels that `picture` is drawn into: the whole
// box when the picture's width to height is within StretchTolerance of the
// box's (either way), else the largest rectangle of the picture's own
// proportions, centred. The proportions are those of the full-size upright
// picture, whatever size it was decoded or shrunk to.
QRect pictureArea(QSize box, const pictures::Picture &picture);

class ImageBox : public QWidget
{
    Q_OBJECT
  public:
    // Stretch: the picture fills the box. KeepShape: as pictureArea() says;
    // around the picture the box paints nothing, so what lies behind it (the
    // camera screen, the window's background) shows. NaturalSize: the
    // picture at its own size from the top-left corner.
    enum class Fit { Stretch, KeepShape, NaturalSize };
    ImageBox(Fit fit, QWidget *parent);

    // The box shares the picture (QImage is implicitly shared); an empty
    // picture clears it. A picture that could not be shown shows its
    // problem instead, in the box's font on a dark plate, centred; the
    // text is also the box's accessible description.
    void setPicture(const pictures::Picture &picture);
    const pictures::Picture &picture() const { return m_picture; }
    // The problem shown in place of the picture; empty while it shows one.
    QString reason() const { return m_picture.isNull() ? m_picture.problem : QString(); }
    // Shows a piece of the artwork, sharp at every device pixel ratio.
    void setArtwork(const Artwork &artwork);
    bool isEmpty() const { return m_picture.isNull(); }

  signals:
    void mouseDown(Qt::MouseButton button);
    void clicked();

  protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // A box that takes the focus (the help and WIDE icons) is clicked by
    // Space and Enter, and shows its focus.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

  private:
    void paintContents();
    void paintReason(QPainter &p, const QString &text);
    Fit m_fit;
    pictures::Picture m_picture;
    QString m_ownDescription; // what the box is, said while no reason is
    QString m_shownReason;    // the reason given as its description
    QImage m_doubled;         // the artwork's double-size copy, if any
    QPixmap m_scaled;         // the picture smoothed to the box's size, made on demand
};

// Shows the names of a narrow list whole where they fit: a thin margin, and
// a scroll bar that lies over the list's edge only while it is used instead
// of taking its width. A name that is still too wide is shortened so that it
// still looks different from its neighbours (browse::shortName): its start
// (the picture number) and its extension stay when they tell it apart.
class WholeNameDelegate : public QStyledItemDelegate
{
  public:
    static constexpr int Margin = 1; // pixels either side of a name

    // Gives `list` this delegate and the overlay scroll bar.
    static void install(QListView *list);

    // The text drawn for `row`.
    static QString shownText(const QListView *list, int row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

  private:
    using QStyledItemDelegate::QStyledItemDelegate;
};

// Shows a list of indented names, as the folder list's, as its style does,
// but a name too wide for the list is shortened after its indent so that it
// still looks different from its neighbours (browse::shortName).
class IndentedNameDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text drawn for `row` of a list that has this delegate.
    static QString shownText(const QListView *list, int row);

  protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace app
