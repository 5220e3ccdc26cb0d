// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop for tests: counts beeps, answers message boxes from a script,
// runs a clock that only moves when events are serviced, and keeps drives,
// trash, printer and help in memory or in temporary folders.

#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/platform.h"

namespace testing {

class FakePlatform : public platform::Platform
{
  public:
    // --- beeps and message boxes
    int beeps = 0;
    struct Message {
        QString text, title;
        platform::MsgIcon icon;
        platform::MsgButtons buttons;
    };
    QList<Message> messages;
    // Answers to Yes/No questions, in order; when it runs out the answer is No.
    QList<platform::Answer> answers;
    // Called while a message box is "shown", e.g. to look at the screen.
    std::function<void(const Message &)> onMessage;

    // --- clock: each servicing of events moves it by `tick` seconds, and
    // actions scheduled for a time run once the clock has reached it. With
    // `sleeps` a servicing that may wait sleeps as the desktop's does: the
    // clock jumps to the end of the wait, or to the next scheduled action
    // (an event coming in) when that is earlier, and does not tick.
    double now = 1000.0;
    double tick = 0.01;
    bool sleeps = false;
    int services = 0;
    int waitingServices = 0; // those that were allowed to wait
    void at(double time, std::function<void()> action);
    void after(double delay, std::function<void()> action) { at(now + delay, std::move(action)); }

    // --- drives
    QList<platform::Drive> driveTable;
    QString card;

    // --- trash: moves files into trashDir (when set) and records them; puts
    // them back through the program's own restore (the same file, no name
    // replaced), without a trash record
    QString trashDir;
    bool trashAsksYes = true; // the desktop's own confirmation
    bool trashFails = false;
    QStringList trashed;
    QStringList restored;

    // --- printer: keeps each printed page's image; writes a PDF per print
    // into pdfDir when set
    bool hasPrinter = true;
    QString pdfDir;
    QList<QImage> printed;
    QStringList pdfFiles;

    // --- help and quit
    QStringList helpOpened;
    int helpClosed = 0;
    bool quitCalled = false;

    // --- following folders: real watches, except on these folders, which
    // cannot be watched
    QStringList unwatchable;

    void beep() override { ++beeps; }
    platform::Answer messageBox(QWidget *owner, const QString &text, const QString &title,
                                platform::MsgIcon icon, platform::MsgButtons buttons) override;
    double clockSeconds() override { return now; }
    void serviceEvents(int maxWaitMs = 0) override;
    QList<platform::Drive> drives() override { return driveTable; }
    QString cardDrive() override { return card; }
    platform::TrashOutcome moveToTrash(QWidget *owner, const QString &path) override;
    platform::RestoreOutcome restoreFromTrash(const platform::TrashedFile &trashedFile) override;
    bool printWindow(QWidget *window, QString *error) override;
    void showHelp(QWidget *, const QString &fileName) override { helpOpened << fileName; }
    void closeHelp() override { ++helpClosed; }
    void quit() override { quitCalled = true; }
    std::unique_ptr<platform::FolderWatch> watchFolder(const QString &folder) override;

    // Texts of the message boxes shown so far.
    QStringList messageTexts() const;

  private:
    std::vector<std::pair<double, std::function<void()>>> m_scheduled;
};

} // namespace testing
