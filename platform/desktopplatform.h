// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real desktop behind the platform interface.

#include <QPointer>

#include "platform/platform.h"

class QMessageBox;

namespace platform {

class HelpWindow;

// Widens a message box so that its title fits the title bar.
void keepTitleReadable(QMessageBox &box);

class DesktopPlatform : public Platform
{
  public:
    void beep() override;
    Answer messageBox(QWidget *owner, const QString &text, const QString &title, MsgIcon icon,
                      MsgButtons buttons) override;
    double clockSeconds() override;
    void serviceEvents(int maxWaitMs = 0) override;
    QList<Drive> drives() override;
    QString cardDrive() override;
    TrashOutcome moveToTrash(QWidget *owner, const QString &path) override;
    RestoreOutcome restoreFromTrash(const TrashedFile &trashed) override;
    bool printWindow(QWidget *window, QString *error) override;
    void showHelp(QWidget *owner, const QString &fileName) override;
    void closeHelp() override;
    void quit() override;

  private:
    QPointer<HelpWindow> m_help;
};

} // namespace platform
