// SPDX-License-Identifier: GPL-3.0-or-later
// The slide show: every picture of the list from the first, each followed
// by a pause during which the rest of the program stays usable.

#include "app/roriruv1.h"
#include "browse/lists.h"

namespace app {

void Roriruv1::Command2_MouseDown(int, Qt::MouseButton)
{
    state.SlideShowStop = true;
}

void Roriruv1::Command7_Click()
{
    if (File1->count() == 0)
        return;
    state.CurrentIndex = -1;
    int pass = 0;
    state.SlideShowStop = false;
    for (;;) {
        pressPlus();
        // The pause is a time; each pass sleeps in the event dispatcher until
        // the pause is over or an event comes, instead of spinning.
        const double end = desktop.clockSeconds() + SlideShowPauseSeconds;
        for (double now = desktop.clockSeconds(); now < end; now = desktop.clockSeconds()) {
            desktop.serviceEvents(platform::millisecondsUntil(end, now));
            if (programEnded())
                return;
        }
        if (pass <= File1->count() - 1 && !state.SlideShowStop)
            ++pass;
        else
            break;
    }
}

} // namespace app
