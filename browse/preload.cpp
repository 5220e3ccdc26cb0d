// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding ahead of the user: after each display and whenever the picture
// list changes, the pictures the next press of plus or minus would show are
// decoded on worker threads, so that the display step finds them ready.

#include <QAbstractItemModel>
#include <QTimer>

#include "app/roriruv1.h"
#include "browse/lists.h"
#include "viewers/fullscreen.h"

namespace app {

void Roriruv1::startPreloading()
{
    // The list is read anew on a change of folder, a rename, a delete and a
    // download: what was kept is forgotten then, and the neighbours of the
    // current entry in the new list are decoded once the change is done.
    connect(File1->model(), &QAbstractItemModel::modelReset, &Pictures, [this] {
        Pictures.clear();
        QTimer::singleShot(0, this, &Roriruv1::preloadNeighbours);
    });
}

void Roriruv1::preloadNeighbours()
{
    if (m_holdDecodesAhead)
        return; // asked for again after the first paint
    const int count = File1->count();
    const int current = state.CurrentIndex;
    // As the plus and minus buttons move (browse/navigation.cpp).
    const int next = current + 1;
    // After the current entry went from the disk, CurrentIndex is the one
    // before its place (File1_Follow).
    const int before = state.GoneEntry.isEmpty() ? current - 1 : current;
    const int previous = before > count - 1 ? count - 1 : before;
    QStringList paths;
    auto want = [&](int i) {
        if (i >= 0 && i < count)
            paths.append(fullPathOf(i));
    };
    want(next);
    want(previous);
    // One more in the direction of the last step, for a user stepping fast.
    want(LastStep > 0 ? next + 1 : previous - 1);
    QList<pictures::Wish> wishes;
    for (const QString &path : paths)
        wishes.append({path, pictures::LargestView, devicePixelRatioF(), pictures::Sizing::Cover});
    // The full-screen view, while it is open, shows the same neighbours
    // fitted to its screen.
    if (FullScreen) {
        for (int k = 0; k < std::min<qsizetype>(2, paths.size()); ++k)
            wishes.insert(2 * k + 1, {paths.at(k), FullScreen->viewSize(), FullScreen->viewRatio(),
                                      pictures::Sizing::Fit});
    }
    Pictures.preload(wishes);
}

} // namespace app
