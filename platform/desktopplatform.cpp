// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktopplatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include <cstdlib>

#include "fs/fileops.h"
#include "platform/drives.h"
#include "platform/helpwindow.h"
#include "platform/printing.h"
#include "platform/trash.h"

namespace platform {

namespace {
// QT_LOGGING_RULES=tarvo.messages.debug=true lists what the program told the
// user, title and text.
Q_LOGGING_CATEGORY(lcMessages, "tarvo.messages", QtInfoMsg)
} // namespace

// A message box sizes itself to its text and buttons only; a short text
// such as "No image to Zoom" makes a box so narrow that the window manager
// cuts its title. Widen it to room for the title in the title bar's bold
// font and the title bar's own buttons.
void keepTitleReadable(QMessageBox &box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    constexpr int titleBarButtons = 120; // close button, margins and icon of a title bar
    const int wanted =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + titleBarButtons;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void DesktopPlatform::beep()
{
    QApplication::beep();
}

Answer DesktopPlatform::messageBox(QWidget *owner, const QString &text, const QString &title,
                                   MsgIcon icon, MsgButtons buttons)
{
    qCDebug(lcMessages).noquote() << title + QStringLiteral(": ") + text;
    QMessageBox box(owner);
    box.setWindowTitle(title);
    // Texts quote file names: shown literally, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    keepTitleReadable(box);
    if (buttons == MsgButtons::YesNo)
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    box.exec();
    return Answer::Ok;
}

double DesktopPlatform::clockSeconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e9;
}

void DesktopPlatform::serviceEvents(int maxWaitMs)
{
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // Sleep in the event dispatcher until an event arrives or the wake-up
    // timer fires, whichever comes first. A precise timer: a coarse one may
    // fire early, and the loop would wake again for the last milliseconds.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QList<Drive> DesktopPlatform::drives()
{
    return systemDrives();
}

QString DesktopPlatform::cardDrive()
{
    return systemCardDrive();
}

TrashOutcome DesktopPlatform::moveToTrash(QWidget *owner, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const Answer a =
        messageBox(owner, QStringLiteral("Move \u201C%1\u201D to the trash?").arg(name),
                   QStringLiteral("Move to Trash"), MsgIcon::Question, MsgButtons::YesNo);
    if (a != Answer::Yes)
        return {TrashResult::Declined, {}, {}};
    TrashMove moved = moveFileToTrash(path);
    return {moved.ok ? TrashResult::Moved : TrashResult::Failed, std::move(moved.error),
            std::move(moved.trashed)};
}

RestoreOutcome DesktopPlatform::restoreFromTrash(const TrashedFile &trashed)
{
    return restoreTrashedFile(trashed);
}

bool DesktopPlatform::printWindow(QWidget *window, QString *error)
{
    // Without a printer QPrinter would quietly write a PDF file somewhere.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty()) {
        if (error)
            *error = QStringLiteral("No printer is installed.");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    // Without a print system Qt falls back to its PDF writer: refuse that too.
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat ||
        !printer.outputFileName().isEmpty()) {
        if (error)
            *error = QStringLiteral("The printer \"%1\" cannot be used.").arg(info.printerName());
        return false;
    }
    return printImage(printer, grabClientArea(window), error);
}

void DesktopPlatform::showHelp(QWidget *owner, const QString &fileName)
{
    if (!m_help)
        m_help = new HelpWindow(owner, [](const QUrl &url) { QDesktopServices::openUrl(url); });
    m_help->open(fileName);
}

void DesktopPlatform::closeHelp()
{
    if (m_help)
        m_help->close();
}

void DesktopPlatform::quit()
{
    // Ends at once, also from inside a waiting loop; no file is open while
    // events are serviced, so nothing is left half written.
    std::_Exit(0);
}

} // namespace platform
