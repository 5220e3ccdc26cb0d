#include "viewers/printconfirm.h"

#include "platform/platform.h"
#include "viewers/viewerwindow.h"

namespace viewers {

PrintOutcome confirmPrint(platform::Platform &P, ViewerWindow *window)
{
    const platform::Answer answer =
        P.messageBox(window, QStringLiteral("Confirm printing of current picture ?"),
                     QStringLiteral("PRINT PICTURE"), platform::MsgIcon::Question,
                     platform::MsgButtons::YesNo);
    if (answer != platform::Answer::Yes)
        return PrintOutcome::Declined;
    P.beep();
    QString error;
    if (P.printWindow(window->clientArea(), &error))
        return PrintOutcome::Printed;
    if (error.isEmpty())
        error = QStringLiteral("Printing failed.");
    P.messageBox(window, QStringLiteral("Unable to print: ") + error, platform::AppTitle,
                 platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return PrintOutcome::Failed;
}

} // namespace viewers
