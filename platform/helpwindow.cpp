#include "platform/helpwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/helpfile.h"

namespace platform {

HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setWindowTitle(QStringLiteral("TarvoProX1 Help"));
    resize(WantedSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
}

void HelpWindow::open(const QString &fileName)
{
    const HelpFile help = loadHelpFile(fileName);
    if (!help.ok()) {
        m_browser->setHtml(
            QStringLiteral("<h2>Help is not available</h2><p>The help file <b>%1</b> could not "
                           "be opened from the folder <b>%2</b>: %3.</p>")
                .arg(QFileInfo(help.path).fileName().toHtmlEscaped(), help.folder.toHtmlEscaped(),
                     help.problem.toHtmlEscaped()));
    } else {
        m_browser->setSearchPaths({help.folder});
        m_browser->setHtml(help.html);
    }
    m_browser->moveCursor(QTextCursor::Start);
    m_browser->ensureCursorVisible();
    if (!isVisible())
        placeBesideOwner();
    show();
    raise();
    activateWindow();
}

// Beside the camera window where the screen has room, so that both show;
// a little narrower than wished for if need be. Without room on either side
// it keeps to the screen's right edge, below the camera window's help icon.
QRect HelpWindow::placeBeside(const QRect &owner, const QSize &wanted, const QRect &screen)
{
    constexpr int narrowest = 360;
    constexpr int belowHelpIcon = 120;
    const int height = std::min(wanted.height(), screen.height());
    const int top = std::clamp(owner.top(), screen.top(), screen.bottom() + 1 - height);
    const int right = screen.right() - owner.right();
    const int left = owner.left() - screen.left();
    if (right >= narrowest && (right >= wanted.width() || right >= left))
        return QRect(owner.right() + 1, top, std::min(wanted.width(), right), height);
    if (left >= narrowest) {
        const int width = std::min(wanted.width(), left);
        return QRect(owner.left() - width, top, width, height);
    }
    const int width = std::min(wanted.width(), screen.width());
    const int lowTop = std::clamp(owner.top() + belowHelpIcon, screen.top(),
                                  std::max(screen.top(), screen.bottom() + 1 - height));
    return QRect(screen.right() + 1 - width, lowTop, width, height);
}

void HelpWindow::placeBesideOwner()
{
    QWidget *owner = parentWidget();
    QScreen *screen = owner ? owner->screen() : nullptr;
    if (!owner || !screen)
        return;
    const QRect place =
        placeBeside(owner->frameGeometry(), WantedSize, screen->availableGeometry());
    resize(place.size());
    move(place.topLeft());
}

QString HelpWindow::shownText() const { return m_browser->toPlainText(); }

} // namespace platform
