// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platformchoice.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

PlatformEnvironment readEnvironment()
{
    return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("DISPLAY")};
}

void sayNoDisplay()
{
    const QByteArray text = noDisplayMessage(readEnvironment()).toLocal8Bit() + '\n';
    std::fputs(text.constData(), stderr);
    std::fflush(stderr);
}

qreal factorOf(const QString &text)
{
    bool ok = false;
    const double f = text.trimmed().toDouble(&ok);
    return ok && f > 0 && f <= 16 ? f : 1;
}

QtMessageHandler previousHandler = nullptr;

// Qt ends with a fatal message (and an abort) when its platform cannot
// start; while the application object is made, that can only be the
// display.
void watchForNoDisplay(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        sayNoDisplay();
        std::_Exit(1);
    }
    // "Could not load the Qt platform plugin ... even though it was found"
    // only misleads: the plugin is there, the display is not.
    if (context.category && std::strcmp(context.category, "qt.qpa.plugin") == 0)
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

PlatformChoice choosePlatform(const PlatformEnvironment &env)
{
    PlatformChoice c;
    if (!env.qtQpaPlatform.isEmpty())
        return c; // the user's own choice stands
    const bool wayland =
        !env.waylandDisplay.isEmpty() ||
        env.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    // In a Wayland session Qt looks for the compositor's usual socket even
    // without WAYLAND_DISPLAY; elsewhere nothing names a display.
    if (!wayland && env.display.isEmpty())
        c.noDisplay = true;
    if (!wayland)
        return c;
    if (!env.display.isEmpty())
        c.platform = QStringLiteral("xcb");
    else
        c.placesLost = true;
    return c;
}

QString noDisplayMessage(const PlatformEnvironment &env)
{
    const auto named = [](const QString &value) {
        return value.isEmpty() ? QStringLiteral("not set") : QStringLiteral("\"%1\"").arg(value);
    };
    QString text = QStringLiteral("tarvo: no display could be opened (X11 or Wayland); DISPLAY "
                                  "is %1, WAYLAND_DISPLAY is %2")
                       .arg(named(env.display), named(env.waylandDisplay));
    if (!env.qtQpaPlatform.isEmpty())
        text += QStringLiteral(", QT_QPA_PLATFORM is %1").arg(named(env.qtQpaPlatform));
    return text + QStringLiteral(". Start it in a desktop session.");
}

bool applyPlatformChoice()
{
    const PlatformEnvironment env = readEnvironment();
    const PlatformChoice c = choosePlatform(env);
    if (c.noDisplay) {
        sayNoDisplay();
        return false;
    }
    if (!c.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", c.platform.toLatin1());
    if (c.placesLost)
        std::fputs("tarvo: no X server in this Wayland session; window places are left to the "
                   "compositor\n",
                   stderr);
    return true;
}

void watchDisplayOpening()
{
    previousHandler = qInstallMessageHandler(watchForNoDisplay);
}

void displayOpened()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

qreal likelyDevicePixelRatio(const QString &scaleFactor, const QString &screenScaleFactors)
{
    const QString first = screenScaleFactors.section(QLatin1Char(';'), 0, 0);
    const QString screen =
        first.contains(QLatin1Char('=')) ? first.section(QLatin1Char('='), 1) : first;
    return (scaleFactor.isEmpty() ? 1 : factorOf(scaleFactor)) *
           (screen.trimmed().isEmpty() ? 1 : factorOf(screen));
}

qreal likelyDevicePixelRatio()
{
    return likelyDevicePixelRatio(qEnvironmentVariable("QT_SCALE_FACTOR"),
                                  qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS"));
}

} // namespace app
