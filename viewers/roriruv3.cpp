// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/roriruv3.h"

#include "app/roriruv1.h"
#include "viewers/printconfirm.h"

namespace viewers {

namespace {

// Also painted behind every name label, so the labels sit on the window's own colour.
const QColor Background(255, 224, 192);

// Left, top in twips of each cell's landscape slot, portrait slot and name
// label, cells row by row from the top left.
struct CellPlaces {
    QPoint landscape, portrait, label;
};
// Entry k places cell k's Image1[k], Image2[k] and Label1[k]. In cell 0 the landscape slot spans
// 90 to 1785 by 270 to 1545 and the portrait slot 315 to 1590 by 45 to 1740, so the name label at
// top 1770 lies just under the taller portrait slot.
constexpr CellPlaces kCells[Roriruv3::Cells] = {
    {{90, 270}, {315, 45}, {300, 1770}},        {{1905, 270}, {2100, 60}, {2100, 1770}},
    {{3720, 270}, {3930, 60}, {3900, 1770}},    {{90, 2250}, {300, 2040}, {300, 3750}},
    {{1905, 2250}, {2130, 2040}, {2100, 3750}}, {{3720, 2250}, {3930, 2040}, {3930, 3750}},
    {{90, 4290}, {300, 4080}, {270, 5790}},     {{1905, 4290}, {2100, 4080}, {2100, 5790}},
    {{3720, 4290}, {3930, 4080}, {3930, 5790}},
};

// Twips; the landscape slot's numbers match the ThumbnailView that Command8_Click decodes for.
constexpr QSize LandscapeSlot(1695, 1275);
constexpr QSize PortraitSlot(1275, 1695);
constexpr QSize NameLabel(1305, 255);

QRect place(QPoint at, QSize size)
{
    return app::twipsRect(at.x(), at.y(), size.width(), size.height());
}

} // namespace

Roriruv3::Roriruv3(app::Roriruv1 &main) : ViewerWindow(main, Background)
{
    setWindowTitle(QStringLiteral("Multi View"));
    setObjectName(QStringLiteral("Roriruv3"));
    setAccessibleName(QStringLiteral("Multi View"));
    setLeftTwips(6165);
    setTopTwips(1905);
    setWidthTwips(5490);
    setHeightTwips(6105);

    QWidget *client = clientArea();
    const QFont font = app::arial();
    const QString SlotDoes =
        QStringLiteral("A left click closes the window, a right click prints it");

    // Created back to front: landscape slots, portrait slots, name labels.
    for (int k = 0; k < Cells; ++k) {
        // Both slot kinds pass their index, but a press does the same whichever slot it lands in.
        Image1[k] = new app::ImageBox(app::ImageBox::Fit::KeepShape, client);
        Image1[k]->setObjectName(QStringLiteral("Image1(%1)").arg(k));
        Image1[k]->setAccessibleName(QStringLiteral("Landscape slot %1").arg(k + 1));
        Image1[k]->setAccessibleDescription(SlotDoes);
        Image1[k]->setGeometry(place(kCells[k].landscape, LandscapeSlot));
        connect(Image1[k], &app::ImageBox::mouseDown, this,
                [this, k](Qt::MouseButton b) { Image1_MouseDown(k, b); });
    }
    for (int k = 0; k < Cells; ++k) {
        Image2[k] = new app::ImageBox(app::ImageBox::Fit::KeepShape, client);
        Image2[k]->setObjectName(QStringLiteral("Image2(%1)").arg(k));
        Image2[k]->setAccessibleName(QStringLiteral("Portrait slot %1").arg(k + 1));
        Image2[k]->setAccessibleDescription(SlotDoes);
        Image2[k]->setGeometry(place(kCells[k].portrait, PortraitSlot));
        connect(Image2[k], &app::ImageBox::mouseDown, this,
                [this, k](Qt::MouseButton b) { Image2_MouseDown(k, b); });
    }
    for (int k = 0; k < Cells; ++k) {
        auto *label = new app::CaptionLabel(client);
        label->setObjectName(QStringLiteral("Label1(%1)").arg(k));
        label->setAccessibleName(QStringLiteral("Name %1").arg(k + 1));
        label->setAccessibleDescription(QStringLiteral("Start of the picture's file name"));
        label->setGeometry(place(kCells[k].label, NameLabel));
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Background);
        pal.setColor(QPalette::WindowText, app::system_colour::WindowText);
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        Label1[k] = label;
    }

    // Form_Load clears the title set above, so the window's caption is empty while its accessible
    // name stays Multi View.
    Form_Load();
}

void Roriruv3::Form_Load()
{
    setWindowTitle(QString());
}

void Roriruv3::showInCell(int k, const pictures::Picture &picture)
{
    // Only an orientation above zero picks the landscape slot. Emptying the other slot first means
    // a cell refilled with a picture of the other shape never shows both.
    const bool landscape = pictures::orientationOf(picture) > 0;
    (landscape ? Image2[k] : Image1[k])->setPicture({});
    (landscape ? Image1[k] : Image2[k])->setPicture(picture);
}

void Roriruv3::Decoding_Done(quint64 fill, int k)
{
    // Command8_Click can report a cell twice, through the queued call from the batch and in its
    // sweep after filling; Previewed[k] going false on the first makes the second return here. A
    // stale fill or a batch already dropped by CloseMultiView also ends here.
    if (fill != Fill || !Decoding || k < 0 || k >= Cells || !Previewed[k])
        return;
    Previewed[k] = false;
    const pictures::Picture decoded = Decoding->take(k);
    // A file that cannot be shown (any more) says why in its cell.
    if (!decoded.isNull() || !decoded.problem.isEmpty())
        showInCell(k, decoded);
}

void Roriruv3::Image1_MouseDown(int, Qt::MouseButton Button)
{
    slotMouseDown(Button);
}
void Roriruv3::Image2_MouseDown(int, Qt::MouseButton Button)
{
    slotMouseDown(Button);
}

void Roriruv3::slotMouseDown(Qt::MouseButton Button)
{
    // Stops presses that arrive after CloseMultiView and before the deferred delete; buttons other
    // than left and right do nothing.
    if (m_closing)
        return;
    if (Button == Qt::LeftButton) {
        CloseMultiView();
    } else if (Button == Qt::RightButton) {
        // A print that failed leaves the grid open, so that nothing seems
        // printed that was not.
        if (confirmPrint(camera, this) == PrintOutcome::Printed)
            CloseMultiView();
    }
}

void Roriruv3::CloseMultiView()
{
    m_closing = true;
    // Dropping the batch first makes any Decoding_Done still queued return at its !Decoding check.
    Decoding.reset();
    camera.activateWindow();
    hide();
    for (int k = 0; k < Cells; ++k) {
        Image1[k]->setPicture({});
        Image2[k]->setPicture({});
    }
    // Cleared only while the camera still points at this window, so a pointer to another one is
    // kept.
    if (camera.MultiView == this)
        camera.MultiView = nullptr;
    // Deferred, since this runs inside a slot's mouseDown signal from a child of the window.
    deleteLater();
}

} // namespace viewers
