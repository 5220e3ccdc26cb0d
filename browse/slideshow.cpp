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
        // The pause is a time; each pass waits for events a few milliseconds
        // at most instead of spinning.
        const double start = desktop.clockSeconds();
        while (desktop.clockSeconds() < start + SlideShowPauseSeconds) {
            desktop.serviceEvents(20);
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
