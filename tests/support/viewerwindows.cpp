// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/viewerwindows.h"

#include <QTest>

#include "support/harness.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

namespace testing {

void addViewerRows()
{
    QTest::addColumn<bool>("zoom");
    QTest::newRow("zoomed picture") << true;
    QTest::newRow("multi view") << false;
}

viewers::ViewerWindow *openViewer(Harness &h, bool zoom)
{
    app::Roriruv1 &w = h.w();
    if (zoom) {
        w.Command2_Click(0);
        w.Command6_Click();
        return w.Zoomed;
    }
    w.Command8_Click();
    return w.MultiView;
}

} // namespace testing
