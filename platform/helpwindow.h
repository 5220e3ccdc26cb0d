#pragma once
// The help window: shows the help file, opened at its contents.

#include <QWidget>

class QTextBrowser;

namespace platform {

class HelpWindow : public QWidget
{
public:
    explicit HelpWindow(QWidget *owner);
    // Loads the file (HTML) and shows its top, the contents.
    void open(const QString &fileName);
    QString shownText() const;

private:
    void placeBesideOwner();
    QTextBrowser *m_browser;
};

} // namespace platform
