// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/printconfirm.h"

#include "app/roriruv1.h"
#include "platform/platform.h"
#include "viewers/viewerwindow.h"

namespace viewers {

PrintOutcome confirmPrint(app::Roriruv1 &camera, ViewerWindow *window)
{
    // A No returns Declined with no beep and no print; callers act on the outcome, and the multi
    // view closes only on Printed.
    if (!camera.ask(QStringLiteral("Confirm printing of current picture ?"),
                    QStringLiteral("PRINT PICTURE"), window))
        return PrintOutcome::Declined;
    camera.desktop.beep();
    QString error;
    if (camera.desktop.printWindow(window->clientArea(), &error))
        return PrintOutcome::Printed;
    // printWindow can fail and leave the error text empty; a stock reason keeps the message from
    // ending at its colon.
    if (error.isEmpty())
        error = QStringLiteral("Printing failed.");
    camera.tell(QStringLiteral("Unable to print: ") + error, platform::MsgIcon::Error,
                platform::AppTitle, window);
    return PrintOutcome::Failed;
}

} // namespace viewers
