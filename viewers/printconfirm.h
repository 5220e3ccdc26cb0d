// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question both viewer windows ask before they print themselves.

class QWidget;

namespace app {
class Roriruv1;
}

namespace viewers {

class ViewerWindow;

enum class PrintOutcome { Declined, Printed, Failed };

// Asks "Confirm printing of current picture ?"; on Yes beeps and prints the
// window's client area as it is shown on one page of the default printer.
// A print that fails is reported to the user through the camera window's
// message door.
PrintOutcome confirmPrint(app::Roriruv1 &camera, ViewerWindow *window);

} // namespace viewers
