// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up work the camera window needs that can be done on another thread
// while the application object is made: fontconfig's set-up (its
// configuration files parsed, its font caches read) and the artwork the
// window draws. Each piece is done once, by whichever thread comes to it
// first; a thread that needs a piece another is doing waits for it.

namespace app {

// Parses fontconfig's configuration, once in the program's life.
void setUpFonts();

// Every piece of the window's start-up work not yet done or begun, in the
// order the window needs them. Meant for a spare thread; harmless anywhere.
void warmUpWindow();

} // namespace app
