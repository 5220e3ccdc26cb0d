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

    static constexpr QSize WantedSize{560, 640};
    // Where the window goes (its frame) beside the owner's frame on a
    // screen's free area.
    static QRect placeBeside(const QRect &owner, const QSize &wanted, const QRect &screen);

private:
    void placeBesideOwner();
    QTextBrowser *m_browser;
};

} // namespace platform
