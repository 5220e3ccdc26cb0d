#include "app/platformchoice.h"

#include <QtGlobal>

#include <cstdio>

namespace app {

PlatformChoice choosePlatform(const PlatformEnvironment &env)
{
    PlatformChoice c;
    if (!env.qtQpaPlatform.isEmpty())
        return c; // the user's own choice stands
    const bool wayland = !env.waylandDisplay.isEmpty() ||
                         env.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    if (!wayland)
        return c;
    if (!env.display.isEmpty())
        c.platform = QStringLiteral("xcb");
    else
        c.placesLost = true;
    return c;
}

void applyPlatformChoice()
{
    const PlatformEnvironment env{qEnvironmentVariable("QT_QPA_PLATFORM"),
                                  qEnvironmentVariable("WAYLAND_DISPLAY"),
                                  qEnvironmentVariable("XDG_SESSION_TYPE"),
                                  qEnvironmentVariable("DISPLAY")};
    const PlatformChoice c = choosePlatform(env);
    if (!c.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", c.platform.toLatin1());
    if (c.placesLost)
        std::fputs("tarvo: no X server in this Wayland session; window places are left to the "
                   "compositor\n",
                   stderr);
}

} // namespace app
