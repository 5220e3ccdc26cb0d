#include "platform/desktopplatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include <cstdlib>

#include "platform/drives.h"
#include "platform/fileops.h"
#include "platform/helpwindow.h"
#include "platform/printing.h"

namespace platform {

void DesktopPlatform::beep() { QApplication::beep(); }

Answer DesktopPlatform::messageBox(QWidget *owner, const QString &text, const QString &title,
                                   MsgIcon icon, MsgButtons buttons)
{
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

double DesktopPlatform::clockSeconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1e9;
}

void DesktopPlatform::serviceEvents(int maxWaitMs)
{
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // Sleep in the event dispatcher until an event arrives or the wake-up
    // timer fires, whichever comes first.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QList<Drive> DesktopPlatform::drives() { return systemDrives(); }

QString DesktopPlatform::cardDrive() { return systemCardDrive(); }

TrashResult DesktopPlatform::moveToTrash(QWidget *owner, const QString &path, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    const Answer a = messageBox(owner, QStringLiteral("Move \u201C%1\u201D to the trash?").arg(name),
                                QStringLiteral("Move to Trash"), MsgIcon::Question,
                                MsgButtons::YesNo);
    if (a != Answer::Yes)
        return TrashResult::Declined;
    return moveFileToTrash(path, error) ? TrashResult::Moved : TrashResult::Failed;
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
        m_help = new HelpWindow(owner);
    m_help->open(fileName);
}

void DesktopPlatform::quit()
{
    // Ends at once, also from inside a waiting loop; no file is open while
    // events are serviced, so nothing is left half written.
    std::_Exit(0);
}

} // namespace platform
