// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two viewer windows that print (the zoomed picture and the multi view),
// for tests that run each case on both.

namespace viewers {
class ViewerWindow;
}

namespace testing {

class Harness;

// The column "zoom" of a _data() function: a row for the zoomed picture
// (true) and one for the multi view (false).
void addViewerRows();

// Opens the window to print as a user would: the zoom of the first
// picture, or a multi view. Null when it did not open.
viewers::ViewerWindow *openViewer(Harness &h, bool zoom);

} // namespace testing
