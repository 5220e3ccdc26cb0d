// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/viewerwindow.h"

#include <QPainter>

#include <algorithm>

#include "app/roriruv1.h"
#include "app/widgets/controls.h"

namespace viewers {

namespace {
constexpr int Border = 1;
}

ViewerWindow::ViewerWindow(app::Roriruv1 &main, const QColor &background)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), camera(main),
      m_client(new QWidget(this))
{
    QPalette pal = app::classicPalette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    setAutoFillBackground(true);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAutoFillBackground(true);
    fitClient();
}

void ViewerWindow::setLeftTwips(int twips)
{
    move(app::px(twips), y());
}
void ViewerWindow::setTopTwips(int twips)
{
    move(x(), app::px(twips));
}
void ViewerWindow::setWidthTwips(int twips)
{
    resize(app::px(twips), height());
    fitClient();
}

void ViewerWindow::setHeightTwips(int twips)
{
    resize(width(), app::px(twips));
    fitClient();
}

// Done at once, not only on the resize event, which a hidden window gets
// only when it is shown.
void ViewerWindow::fitClient()
{
    m_client->setGeometry(Border, Border, std::max(0, width() - 2 * Border),
                          std::max(0, height() - 2 * Border));
}

void ViewerWindow::restoreIfMinimized()
{
    if (isMinimized())
        showNormal();
}

void ViewerWindow::showActive()
{
    restoreIfMinimized();
    // A window being shown comes up in front anyway; one already shown may
    // lie behind the camera window.
    const bool wasShown = isVisible();
    show();
    if (wasShown)
        raise();
    activateWindow();
}

void ViewerWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ViewerWindow::resizeEvent(QResizeEvent *)
{
    fitClient();
}

} // namespace viewers
