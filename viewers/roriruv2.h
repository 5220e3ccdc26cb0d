// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Zoomed Picture window: the camera screen's picture at a larger size,
// with the exposure summary and the title line as remarks when there is a
// summary. The camera window sizes and fills it (SizeZoomWindow); a left
// click on the picture closes it, a right click offers to print it.

#include "app/widgets/controls.h"
#include "viewers/viewerwindow.h"

namespace viewers {

class Roriruv2 : public ViewerWindow
{
    Q_OBJECT
  public:
    // Builds the window hidden, as defined, and runs its Form_Load.
    explicit Roriruv2(app::Roriruv1 &main);

    // The remarks labels: summary, title line, "REMARKS:" heading.
    app::CaptionLabel *Label1[3] = {};
    app::ImageBox *Image1 = nullptr; // the zoom image

    void Form_Load();
    void Image1_MouseDown(Qt::MouseButton Button);

  private:
    bool m_closing = false;
};

} // namespace viewers
