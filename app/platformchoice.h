#pragma once
// Which Qt platform the program runs on. Its windows stand at fixed places
// on the screen; Wayland does not let a client place its windows, so in a
// Wayland session with an X server at hand (XWayland) it runs on X11.

#include <QString>

namespace app {

struct PlatformEnvironment {
    QString qtQpaPlatform;  // QT_QPA_PLATFORM
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString sessionType;    // XDG_SESSION_TYPE
    QString display;        // DISPLAY
};

struct PlatformChoice {
    QString platform;        // to set as QT_QPA_PLATFORM; empty leaves Qt's own choice
    bool placesLost = false; // windows will stand where the compositor puts them
};

PlatformChoice choosePlatform(const PlatformEnvironment &env);

// Reads the environment, sets QT_QPA_PLATFORM when a choice is made and says
// once on standard error when window places are left to the compositor.
// Call before the application object is made.
void applyPlatformChoice();

} // namespace app
