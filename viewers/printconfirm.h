#pragma once
// The question both viewer windows ask before they print themselves.

class QWidget;

namespace platform {
class Platform;
}

namespace viewers {

class ViewerWindow;

enum class PrintOutcome { Declined, Printed, Failed };

// Asks "Confirm printing of current picture ?"; on Yes beeps and prints the
// window's client area as it is shown on one page of the default printer.
// A print that fails is reported to the user in a message box.
PrintOutcome confirmPrint(platform::Platform &P, ViewerWindow *window);

} // namespace viewers
