// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/warmup.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "app/widgets/controls.h"

namespace app {

void setUpFonts()
{
    // Qt's font database starts with the same call; fontconfig keeps the
    // configuration made here (and would throw away a second one made at
    // the same time).
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
}

void warmUpWindow()
{
    setUpFonts();
    artworkImage(QStringLiteral("camera_back.jpg"));
    loadArtwork(QStringLiteral("wide_icon.png"));
    loadArtwork(QStringLiteral("help_icon.png"));
}

} // namespace app
