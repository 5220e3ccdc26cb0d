// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window: shows the help file, opened at its contents.

#include <QUrl>
#include <QWidget>

#include <functional>

class QTextBrowser;

namespace platform {

class HelpBrowser;

// Opens a web address somewhere else (the desktop's browser).
using OpenWebLink = std::function<void(const QUrl &)>;

class HelpWindow : public QWidget
{
  public:
    // The help file's pictures and style sheets come only from its own
    // folder; its links move within it, web links go to `openWebLink`, and
    // other links are not followed. It keeps a light page of its own under
    // any desktop theme, as help files are written for one.
    explicit HelpWindow(QWidget *owner, OpenWebLink openWebLink = {});
    // Loads the file (HTML) and shows its top, the contents.
    void open(const QString &fileName);
    QString shownText() const;
    // The link at `url` as a click on it follows it.
    void followLink(const QUrl &url);
    QTextBrowser *browser() const;

    static constexpr QSize WantedSize{560, 640};
    // Where the window goes (its frame) beside the owner's frame on a
    // screen's free area.
    static QRect placeBeside(const QRect &owner, const QSize &wanted, const QRect &screen);

  private:
    void placeBesideOwner();
    HelpBrowser *m_browser;
    OpenWebLink m_openWebLink;
    QString m_path; // the help file shown
};

} // namespace platform
