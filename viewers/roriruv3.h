// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Multi View window: up to nine pictures of the current folder as a
// grid of three by three cells, each picture in the landscape or the
// portrait slot of its cell with the start of its name under it. The camera
// window fills it (Command8_Click); a left click on a slot closes it, a
// right click offers to print it and closes it after printing.

#include <memory>

#include "app/widgets/controls.h"
#include "pictures/cache.h"
#include "viewers/viewerwindow.h"

namespace viewers {

class Roriruv3 : public ViewerWindow
{
    Q_OBJECT
  public:
    static constexpr int Cells = 9;

    // Builds the window hidden, as defined, and runs its Form_Load.
    explicit Roriruv3(app::Roriruv1 &main);

    app::ImageBox *Image1[Cells] = {};     // landscape slots
    app::ImageBox *Image2[Cells] = {};     // portrait slots
    app::CaptionLabel *Label1[Cells] = {}; // name labels

    // The decodes of the pictures that the cells show their cameras'
    // thumbnails of for now; `Previewed[k]` while cell k waits for its
    // decode. Each fill replaces them (Fill counts the fills), so that a
    // decode of an earlier fill never reaches a cell.
    std::unique_ptr<pictures::PictureBatch> Decoding;
    bool Previewed[Cells] = {};
    quint64 Fill = 0;
    // Puts picture k's decode in place of its thumbnail (on the window's
    // thread, once the decode of fill `fill` is done).
    void Decoding_Done(quint64 fill, int k);
    // Shows `picture` in cell k: in the landscape or the portrait slot by
    // its shape, the other slot emptied.
    void showInCell(int k, const pictures::Picture &picture);

    void Form_Load();
    void Image1_MouseDown(int Index, Qt::MouseButton Button);
    void Image2_MouseDown(int Index, Qt::MouseButton Button);

  private:
    void slotMouseDown(Qt::MouseButton Button);
    void CloseMultiView();
    bool m_closing = false;
};

} // namespace viewers
