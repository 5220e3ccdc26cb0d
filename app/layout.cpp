// SPDX-License-Identifier: GPL-3.0-or-later
// Places, looks, tab order and stacking of the camera window's controls.

#include <QFrame>
#include <QLineEdit>

#include <span>

#include "app/places.h"
#include "app/roriruv1.h"
#include "app/shared.h"
#include "browse/lists.h"

namespace app {

namespace {

// Tooltips say what a control does, in the words of its description; the
// two labels whose double click does the work say so instead.
constexpr const char *kDoubleClickTips[][2] = {
    {"Label2", "Double-click: memorize or recall the details"},
    {"Label3", "Double-click: rename or download"},
};

// Names are compared exactly; the labels listed get their double-click tip, every other control
// its description.
const char *toolTipOf(const Place &p)
{
    for (const auto &tip : kDoubleClickTips) {
        if (qstrcmp(tip[0], p.name) == 0)
            return tip[1];
    }
    return p.does;
}

// The six strokes of the card drawing: x, top, bottom (twips in Frame1).
constexpr int kLines[6][3] = {{165, 60, 930}, {315, 90, 930}, {465, 90, 930},
                              {615, 90, 930}, {765, 90, 960}, {915, 60, 930}};

// The window table is searched first, then Frame1's. Positions are twips converted to pixels and
// are relative to the parent widget, so Frame1's controls are placed inside Frame1.
template <typename W> W *placed(W *widget, const char *name)
{
    for (const std::span<const Place> table :
         {std::span<const Place>(WindowPlaces), std::span<const Place>(Frame1Places)}) {
        for (const Place &p : table) {
            if (qstrcmp(p.name, name) == 0) {
                widget->setGeometry(twipsRect(p.left, p.top, p.width, p.height));
                widget->setObjectName(QString::fromLatin1(name));
                widget->setAccessibleName(QString::fromLatin1(p.role));
                widget->setAccessibleDescription(QString::fromLatin1(p.does));
                widget->setToolTip(QString::fromLatin1(toolTipOf(p)));
                return widget;
            }
        }
    }
    // Every name passed in must appear in one of the two tables.
    Q_UNREACHABLE();
}

// An invalid background leaves the window colour alone and turns no fill on, so the label is
// see-through, as Label3 is with QColor().
void setTextColours(QWidget *w, const QColor &text, const QColor &background)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, text);
    if (background.isValid()) {
        pal.setColor(QPalette::Window, background);
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

} // namespace

void Roriruv1::buildControls()
{
    const QColor windowText = system_colour::WindowText;
    // Controls given no font of their own take Arial from the window.
    setFont(arial());

    auto button = [this](const char *name) {
        auto *b = placed(new CommandButton(this), name);
        b->setFont(msSansSerif());
        return b;
    };
    auto shape = [this](ShapeBox::Kind kind, const char *name) {
        return placed(new ShapeBox(kind, this), name);
    };

    Label1 = placed(new CaptionLabel(this), "Label1");
    Label1->setFont(arial(true));
    Label1->setAlignment(Qt::AlignCenter);
    setTextColours(Label1, Qt::white, Qt::black);
    Label1->setCaption(QStringLiteral("OFF/_"));

    Command5 = button("Command5");
    Command6 = button("Command6");
    Command7 = button("Command7");
    Command8 = button("Command8");

    Label2 = placed(new CaptionLabel(this), "Label2");
    Label2->setFont(msSansSerif());
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextColours(Label2, system_colour::ButtonText, QColor(192, 255, 255));
    // Without mouse tracking, moves would reach the label only while a button is held, and
    // mouseMoved would not be emitted when the pointer just rests on the viewfinder.
    Label2->setMouseTracking(true);
    Label2->setSpokenWhenChanged(true);

    Shape3 = shape(ShapeBox::Kind::RoundedRectangle, "Shape3");
    Shape3->setBorder(ViewfinderResting, 2);
    Shape4 = shape(ShapeBox::Kind::Circle, "Shape4");
    Shape4->setFillColour(UpperLampLit);
    Shape4->setBorder(windowText, 1);
    Shape5 = shape(ShapeBox::Kind::Circle, "Shape5");
    Shape5->setFillColour(LowerLampLit);
    Shape5->setBorder(windowText, 1);
    Shape6 = shape(ShapeBox::Kind::Circle, "Shape6");
    Shape6->setBorder(QColor(128, 0, 0), 1);
    // The small dark-red lamp starts hidden.
    Shape6->hide();

    Command1 = button("Command1");
    Command2[0] = button("Command2(0)");
    Command2[1] = button("Command2(1)");
    Command4 = button("Command4");

    Shape1 = shape(ShapeBox::Kind::Rectangle, "Shape1");
    Shape1->setFillColour(QColor(128, 128, 128));
    Shape1->setBorder(windowText, 1);
    Image1 = placed(new ImageBox(ImageBox::Fit::KeepShape, this), "Image1");
    Image2 = placed(new ImageBox(ImageBox::Fit::KeepShape, this), "Image2");

    Label3 = placed(new CaptionLabel(this), "Label3");
    // The alignment is set before the first caption, because setCaption remembers the alignment it
    // finds then.
    Label3->setAlignment(Qt::AlignCenter);
    // Turned on before the first caption, so the starting title is already checked for fit.
    Label3->setKeepStartVisible(true);
    Label3->setSpokenWhenChanged(true);
    setTextColours(Label3, Qt::white, QColor());
    Label3->setCaption(TitleStartText);

    Shape2 = shape(ShapeBox::Kind::Circle, "Shape2");
    Shape2->setFillColour(AccessLampResting);
    Shape2->setBorder(QColor(128, 0, 0), 1);

    File1 = placed(new browse::FileList(this), "File1");
    WholeNameDelegate::install(File1);
    Dir1 = placed(new browse::FolderList(this), "Dir1");
    Dir1->setItemDelegate(new IndentedNameDelegate(Dir1));
    Drive1 = placed(new browse::DriveList(this), "Drive1");
    Shape7 = shape(ShapeBox::Kind::RoundedRectangle, "Shape7");
    Shape7->setFillColour(Qt::black);
    Shape7->setBorder(windowText, 1);
    // The browser panel starts hidden.
    for (QWidget *w : {static_cast<QWidget *>(File1), static_cast<QWidget *>(Dir1),
                       static_cast<QWidget *>(Drive1), static_cast<QWidget *>(Shape7)})
        w->hide();

    // The transfer panel: Label4, the six strokes, Command3 and Text1 are its children and are
    // placed relative to it. It starts hidden below.
    Frame1 = placed(new QFrame(this), "Frame1");
    Frame1->setFrameShape(QFrame::NoFrame);
    setTextColours(Frame1, windowText, Qt::black);
    Label4 = placed(new QLabel(Frame1), "Label4");
    Label4->setFrameShape(QFrame::Box);
    setTextColours(Label4, Qt::black, QColor(255, 255, 0));
    for (int i = 0; i < 6; ++i) {
        Line[i] = new LineBox(QColor(192, 192, 0), Frame1);
        // Each stroke is 1 pixel wide: {165, 60, 930} gives x 11, top 4 and a height of 62 - 4 =
        // 58 pixels.
        Line[i]->setGeometry(px(kLines[i][0]), px(kLines[i][1]), 1,
                             px(kLines[i][2]) - px(kLines[i][1]));
        Line[i]->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        Line[i]->setAccessibleName(QStringLiteral("Card stroke %1").arg(i + 1));
        Line[i]->setAccessibleDescription(QStringLiteral("Part of the card drawing"));
    }
    Command3 = placed(new CommandButton(Frame1), "Command3");
    Command3->setFont(arial(true));
    Command3->setFaceColour(QColor(255, 255, 0));
    Text1 = placed(new QLineEdit(Frame1), "Text1");
    Text1->setFont(msSansSerif());
    Frame1->hide();

    Image4 = placed(new ImageBox(ImageBox::Fit::NaturalSize, this), "Image4");
    Image4->setArtwork(loadArtwork(QStringLiteral("wide_icon.png")));
    Image3 = placed(new ImageBox(ImageBox::Fit::Stretch, this), "Image3");
    Image3->setArtwork(loadArtwork(QStringLiteral("help_icon.png")));

    // Stacking: the windowless controls from back to front, then every
    // windowed control above them all.
    const QList<QWidget *> backToFront = {Label2, Shape1, Shape2, Label1, Shape4, Shape5, Image1,
                                          Image2, Shape3, Label3, Shape6, Shape7, Image3, Image4};
    // raise() puts a widget in front of its siblings, so raising in list order leaves the list's
    // last control frontmost.
    for (QWidget *w : backToFront)
        w->raise();
    // Raised after the windowless controls, these all end up in front of them.
    for (QWidget *w : std::initializer_list<QWidget *>{Command5, Command6, Command7, Command8,
                                                       Command1, Command2[0], Command2[1], Command4,
                                                       File1, Dir1, Drive1, Frame1})
        w->raise();
    // The strokes, Command3 and Text1 are Frame1's children and are stacked among Frame1's
    // children only, with the button and the name box in front.
    for (LineBox *l : Line)
        l->raise();
    Command3->raise();
    Text1->raise();

    // Keyboard focus order; labels hold a place but take no focus.
    // The power label, the help icon and the WIDE icon come last, reached
    // with Tab only (a click leaves the focus where it was).
    const QList<QWidget *> tabOrder = {
        Command1, Command2[0], Command4,    Command5, Command6, Command7, Command8, File1,
        Dir1,     Drive1,      Command2[1], Text1,    Command3, Label1,   Image3,   Image4};
    for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(Label3),
                       static_cast<QWidget *>(Label4)})
        w->setFocusPolicy(Qt::NoFocus);
    // Tab focus only: Tab reaches these three, but a click on them does not move the focus.
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Image3),
                       static_cast<QWidget *>(Image4)})
        w->setFocusPolicy(Qt::TabFocus);
    // Each pair links one control to the next, building the Tab chain in list order.
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

} // namespace app
