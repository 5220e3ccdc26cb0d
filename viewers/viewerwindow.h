// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the two viewer windows share: a top-level window of its own without
// a title bar or an owner, a fixed single-line border drawn inside its outer
// size, and a client area inside the border that holds the controls. Places
// and sizes are set in twips, as the design gives them.

#include <QColor>
#include <QWidget>

namespace app {
class Roriruv1;
}

namespace viewers {

class ViewerWindow : public QWidget
{
    Q_OBJECT
  public:
    // Created hidden; `main` is the camera window that fills and closes it.
    ViewerWindow(app::Roriruv1 &main, const QColor &background);

    // Outer place and size in screen twips (Left, Top, Width, Height).
    void setLeftTwips(int twips);
    void setTopTwips(int twips);
    void setWidthTwips(int twips);
    void setHeightTwips(int twips);

    // Inside the border: the controls' parent, and what a print shows.
    QWidget *clientArea() const { return m_client; }

    // Shows the window modeless, in front and active; a minimized window is
    // restored first.
    void showActive();
    void restoreIfMinimized();

  protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

    app::Roriruv1 &camera;

  private:
    void fitClient();
    QWidget *m_client;
};

} // namespace viewers
