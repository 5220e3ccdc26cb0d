// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/roriruv2.h"

#include <QPointer>

#include "app/roriruv1.h"
#include "viewers/printconfirm.h"

namespace viewers {

namespace {

const QColor Background(224, 224, 224);

struct LabelLook {
    int left, top, width, height; // twips in the client area
    bool bordered;
    bool bold;
    Qt::Alignment alignment;
};

// Label1(0), Label1(1), Label1(2).
constexpr LabelLook kLabels[3] = {
    {2415, 195, 1665, 1185, false, false, Qt::AlignLeft | Qt::AlignTop},
    {2400, 1710, 2300, 315, true, true, Qt::AlignHCenter | Qt::AlignTop},
    {90, 2400, 915, 255, true, true, Qt::AlignHCenter | Qt::AlignTop},
};

// Accessible name and description of each remarks label.
constexpr const char *kRoles[3][2] = {
    {"Exposure summary", "The viewfinder's summary of the picture"},
    {"Title line", "Name, date and time of the picture"},
    {"Remarks", "Heading of the remarks"},
};

} // namespace

Roriruv2::Roriruv2(app::Roriruv1 &main) : ViewerWindow(main, Background)
{
    setWindowTitle(QStringLiteral("Zoomed Picture"));
    setObjectName(QStringLiteral("Roriruv2"));
    setAccessibleName(QStringLiteral("Zoomed Picture"));
    setLeftTwips(720);
    setTopTwips(1905);
    setWidthTwips(4170);
    setHeightTwips(6135);

    QWidget *client = clientArea();
    Image1 = new app::ImageBox(app::ImageBox::Fit::KeepShape, client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Zoomed picture"));
    Image1->setAccessibleDescription(
        QStringLiteral("A left click closes the window, a right click prints it"));
    Image1->setGeometry(app::twipsRect(15, 45, 4125, 5925));

    // Created back to front: the labels lie over the picture, Label1(2) in front.
    for (int i = 0; i < 3; ++i) {
        const LabelLook &look = kLabels[i];
        auto *label = new app::CaptionLabel(client);
        label->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        label->setAccessibleName(QString::fromLatin1(kRoles[i][0]));
        label->setAccessibleDescription(QString::fromLatin1(kRoles[i][1]));
        label->setGeometry(app::twipsRect(look.left, look.top, look.width, look.height));
        label->setFont(app::arial(look.bold));
        label->setAlignment(look.alignment);
        // The summary runs over several lines; the title copy and the heading
        // stay on one.
        label->setWordWrap(i == 0);
        if (look.bordered) {
            label->setFrameShape(QFrame::Box);
            label->setLineWidth(1);
        }
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Background);
        pal.setColor(QPalette::WindowText, app::system_colour::WindowText);
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        label->hide();
        Label1[i] = label;
    }
    Label1[2]->setCaption(QStringLiteral("REMARKS:"));
    // Like the camera's title line: a copy too wide for its label keeps the
    // picture's name readable and loses the end instead.
    Label1[1]->setKeepStartVisible(true);

    connect(Image1, &app::ImageBox::mouseDown, this, &Roriruv2::Image1_MouseDown);
    Form_Load();
}

void Roriruv2::Form_Load()
{
    setWindowTitle(QString());
}

void Roriruv2::Image1_MouseDown(Qt::MouseButton Button)
{
    if (Button == Qt::RightButton) {
        confirmPrint(camera, this);
        return;
    }
    if (Button != Qt::LeftButton || m_closing)
        return;

    m_closing = true;
    camera.activateWindow();
    // Handlers of events already queued run here, before the window goes;
    // the window may not outlive them (the camera window takes it along).
    QPointer<Roriruv2> self(this);
    camera.desktop.serviceEvents();
    if (!self)
        return;
    hide();
    for (app::CaptionLabel *label : Label1)
        label->hide();
    Image1->setPicture({});
    if (camera.Zoomed == this)
        camera.Zoomed = nullptr;
    deleteLater();
}

} // namespace viewers
