// SPDX-License-Identifier: GPL-3.0-or-later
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
    bool noDisplay = false;  // nothing names a display: no window can open
};

PlatformChoice choosePlatform(const PlatformEnvironment &env);

// The device pixel ratio the program's window will most likely get, judged
// before the application object exists from QT_SCALE_FACTOR and the first
// screen's QT_SCREEN_SCALE_FACTORS ("2", "1.5;1", "DP-1=2;HDMI-1=1"); 1 when
// neither is set or sound. The screen's own ratio is only known later.
qreal likelyDevicePixelRatio(const QString &scaleFactor, const QString &screenScaleFactors);
qreal likelyDevicePixelRatio(); // from the environment

// What the program says on standard error when no display can be opened.
QString noDisplayMessage(const PlatformEnvironment &env);

// Reads the environment, sets QT_QPA_PLATFORM when a choice is made and says
// once on standard error when window places are left to the compositor.
// Call before the application object is made. False, after saying so, when
// no display is named at all.
bool applyPlatformChoice();

// While the application object is made, a display that cannot be opened
// ends the program with noDisplayMessage() and status 1 instead of Qt's
// abort. Call around the application object's construction.
void watchDisplayOpening();
void displayOpened();

} // namespace app
