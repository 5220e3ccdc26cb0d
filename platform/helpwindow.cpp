#include "platform/helpwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/helpfile.h"

namespace platform {

HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setWindowTitle(QStringLiteral("TarvoProX1 Help"));
    resize(560, 640);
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

// Beside the camera window where the screen has room, so that both show.
void HelpWindow::placeBesideOwner()
{
    QWidget *owner = parentWidget();
    QScreen *screen = owner ? owner->screen() : nullptr;
    if (!owner || !screen)
        return;
    const QRect free = screen->availableGeometry();
    const QRect frame = owner->frameGeometry();
    if (frame.right() + width() < free.right())
        move(frame.right() + 1, frame.top());
    else
        move(free.center() - rect().center());
}

QString HelpWindow::shownText() const { return m_browser->toPlainText(); }

} // namespace platform
