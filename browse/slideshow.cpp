// SPDX-License-Identifier: GPL-3.0-or-later
// The slide show: every picture of the list from the first, each followed
// by a pause during which the rest of the program stays usable.

#include "app/roriruv1.h"
#include "browse/lists.h"

namespace app {

void Roriruv1::Command2_MouseDown(int, Qt::MouseButton)
{
    S.SlideShowStop = true;
}

void Roriruv1::Command7_Click()
{
    if (File1->count() == 0)
        return;
    S.CurrentIndex = -1;
    int pass = 0;
    S.SlideShowStop = false;
    for (;;) {
        pressPlus();
        // The pause is a time; each pass sleeps in the event dispatcher until
        // the pause is over or an event comes, instead of spinning.
        const double end = P.clockSeconds() + SlideShowPauseSeconds;
        for (double now = P.clockSeconds(); now < end; now = P.clockSeconds()) {
            P.serviceEvents(platform::millisecondsUntil(end, now));
            if (programEnded())
                return;
        }
        if (pass <= File1->count() - 1 && !S.SlideShowStop)
            ++pass;
        else
            break;
    }
}

} // namespace app
