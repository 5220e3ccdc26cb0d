// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full-screen view: the camera's current picture alone on the whole
// screen the camera window is on, fitted (never enlarged) on black, with zoom
// and pan. It is a window of its own beside the camera's windows and changes
// none of them: stepping in it runs the camera's own display step (the plus
// and minus buttons), so the camera always holds the picture it shows, and
// closing it returns to the camera on that picture.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>

#include "pictures/loader.h"

namespace app {
class Roriruv1;
}

namespace viewers {

// A double click on the camera screen (its grey field or either picture
// frame) opens the full-screen view.
void openOnDoubleClick(app::Roriruv1 &camera);

class FullScreenView : public QWidget
{
    Q_OBJECT
  public:
    // Zoom limits, in screen pixels per picture pixel.
    static constexpr double MaxZoom = 8.0;
    // The pointer hides after this long still.
    static constexpr int PointerHideMs = 2000;

    explicit FullScreenView(app::Roriruv1 &camera);
    ~FullScreenView() override; // waits for its decode, if one runs

    // Covers the camera window's screen and shows its current picture.
    void open();
    // Closes the view; the camera window comes to the front on the picture
    // last shown.
    void leave();

    // The view's size in device independent pixels and its device pixel
    // ratio: the screen's.
    QSize viewSize() const { return m_viewSize; }
    qreal viewRatio() const { return m_ratio; }

    // --- what the keys, the wheel and the pointer do
    void step(int direction); // +1 next (plus button), -1 previous (minus)
    void first();
    void last();
    // Zoom in or out one step of the square root of 2, keeping the picture
    // point under `about` (view coordinates) in place.
    void zoomIn(QPointF about);
    void zoomOut(QPointF about);
    void zoomTo(double zoom, QPointF about);
    void oneToOne(QPointF about); // one picture pixel to one screen pixel
    void fit();
    // Moves the picture by `by` view pixels (a drag to the right shows more
    // of the left).
    void pan(QPointF by);
    void toggleLock();
    void toggleInfo();
    void startSlideShow();

    // --- the state, for the tests
    // Screen (device) pixels per picture pixel, and the zoom that fits.
    double zoom() const { return m_zoom; }
    double fitZoom() const { return m_fitZoom; }
    bool zoomed() const;
    bool locked() const { return m_locked; }
    // The picture point at the middle of the view, in picture pixels.
    QPointF centre() const { return m_centre; }
    // The path shown, the upright size of its picture, and what is drawn
    // now: the fitted picture or the full one. Until the fitted picture is
    // decoded, the camera's own smaller decode is drawn enlarged in its
    // place; until the full one is, the fitted picture is.
    QString shownPath() const { return m_path; }
    QSize pictureSize() const { return m_pictureSize; }
    const QImage &fittedPicture() const { return m_fitted; }
    bool drawsFullPicture() const;
    bool drawsPreview() const { return m_fitted.isNull() && !m_preview.isNull(); }
    // Nothing is being decoded for what is shown: the picture drawn is as
    // sharp as the zoom asks for (or there is none, or it cannot be shown).
    bool sharp() const { return !m_fittedPending && !m_fullPending; }
    // The text in the middle when there is no picture to show.
    QString message() const { return m_message; }
    bool infoShown() const { return m_infoShown; }
    QString infoText();
    bool slideShowRunning() const { return m_showRunning; }

  protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    enum class Waiting { Fitted, Full };
    // After each display step of the camera: its picture, fitted.
    void follow();
    // Decodes the shown picture on the view's worker, fitted or whole, and
    // hands it to arrived() unless the view has moved on by then.
    void decodeAhead(Waiting what);
    void arrived(quint64 serial, Waiting what, const pictures::Picture &picture);
    void cannotShow(const QString &why);
    void dropFullPicture();
    void clampCentre();
    void setZoom(double zoom, QPointF about);
    void needFullPicture();
    bool endSlideShow(); // true when a show was running
    QPointF pointerOrMiddle() const;
    QSizeF deviceSize() const;
    void wakePointer();

    app::Roriruv1 &W;
    QSize m_viewSize;
    qreal m_ratio = 1;

    QString m_path;               // the picture shown, empty for none
    QSize m_pictureSize;          // its upright size in pixels
    QImage m_fitted;              // fitted to the screen
    QImage m_preview;             // the camera's decode, until m_fitted is there
    QImage m_full;                // the whole picture, once zoomed past the fitted one
    bool m_fittedPending = false; // being decoded
    bool m_fullPending = false;
    bool m_neighboursAsked = false;
    // Counts the pictures followed: a decode for an earlier one is dropped.
    std::atomic<quint64> m_serial = 0;
    QThreadPool m_decoder;
    QString m_message;
    QString m_info; // the info line of m_path, once made

    double m_zoom = 1;
    double m_fitZoom = 1;
    QPointF m_centre;
    bool m_locked = false;
    bool m_infoShown = false;
    bool m_showRunning = false;

    int m_wheelTurned = 0;
    bool m_dragging = false;
    QPointF m_dragFrom;
    QPointF m_centreFrom;
    QTimer m_pointerIdle;
};

} // namespace viewers
