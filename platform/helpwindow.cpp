// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/helpwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/helpfile.h"

namespace platform {

// Loads everything the help file names itself, from the help file's folder
// only. Every answer is a value, also for what is refused: on an empty
// answer the text document would read the file by its name.
class HelpBrowser : public QTextBrowser
{
  public:
    explicit HelpBrowser(QWidget *parent) : QTextBrowser(parent) {}
    QString folder;

    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::ImageResource) {
            const QImage image = decodeHelpImage(readHelpResource(folder, name));
            if (!image.isNull())
                return image;
            QImage nothing(1, 1, QImage::Format_ARGB32);
            nothing.fill(Qt::transparent);
            return nothing;
        }
        if (type == QTextDocument::StyleSheetResource)
            return QString::fromUtf8(readHelpResource(folder, name));
        return QString(); // other documents are not opened in the help window
    }
};

namespace {

// Black text on white, blue links: the page help files are written for.
QPalette lightPage()
{
    QPalette pal(QColor(240, 240, 240)); // light buttons and window, dark text
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Link, QColor(0, 0, 238));
    pal.setColor(QPalette::LinkVisited, QColor(85, 26, 139));
    pal.setColor(QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    return pal;
}

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

} // namespace

HelpWindow::HelpWindow(QWidget *owner, OpenWebLink openWebLink)
    : QWidget(owner, Qt::Window), m_openWebLink(std::move(openWebLink))
{
    setWindowTitle(QStringLiteral("TarvoProX1 Help"));
    resize(WantedSize);
    setPalette(lightPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new HelpBrowser(this);
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    // Links take their colour from the desktop's palette, which may be meant
    // for a dark page: the light page's own blue instead.
    m_browser->document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; }").arg(lightPage().color(QPalette::Link).name()));
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    layout->addWidget(m_browser);
}

QTextBrowser *HelpWindow::browser() const
{
    return m_browser;
}

void HelpWindow::followLink(const QUrl &url)
{
    if (isWebLink(url)) {
        if (m_openWebLink)
            m_openWebLink(url);
        return;
    }
    // Within the page: "#part", or the help file's own name with a part.
    const bool samePage = url.scheme().isEmpty() && url.host().isEmpty() &&
                          (url.path().isEmpty() || url.path() == QFileInfo(m_path).fileName());
    if (samePage && url.hasFragment())
        m_browser->scrollToAnchor(url.fragment());
}

void HelpWindow::open(const QString &fileName)
{
    const HelpFile help = loadHelpFile(fileName);
    m_path = help.path;
    m_browser->folder.clear();
    if (!help.ok()) {
        m_browser->setHtml(
            QStringLiteral("<h2>Help is not available</h2><p>The help file <b>%1</b> could not "
                           "be opened from the folder <b>%2</b>: %3.</p>")
                .arg(QFileInfo(help.path).fileName().toHtmlEscaped(), help.folder.toHtmlEscaped(),
                     help.problem.toHtmlEscaped()));
    } else {
        m_browser->folder = help.folder;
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

QString HelpWindow::shownText() const
{
    return m_browser->toPlainText();
}

} // namespace platform
