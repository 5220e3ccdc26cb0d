// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/fullscreen.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/roriruv1.h"
#include "browse/lists.h"
#include "details/exif.h"
#include "details/infoblock.h"
#include "details/summary.h"
#include "fs/fileio.h"
#include "fs/filenames.h"
#include "pictures/cache.h"
#include "pictures/loader.h"

namespace viewers {

namespace {

// The loader gives sizes in hundredths of a millimetre at 96 dpi; the
// rounding there loses no pixel.
int pixelsOf(qint32 hmm)
{
    // Converts hundredths of a millimetre to pixels: hmm × 96 / 2540, rounded. For example, 42333
    // gives 1599.99, which rounds to 1600.
    return int(std::lround(double(hmm) * 96.0 / 2540.0));
}

// The summary the viewfinder would show after the OK button, on one line;
// empty when it would show the no-details mark.
QString summaryOf(const QString &path)
{
    // The length stays empty unless the path, after following links, is a regular file; the
    // summary builders receive it as optional.
    std::optional<qint64> length;
    if (const fs::EntryInfo file = fs::lookAt(path, fs::Links::Follow); file.isRegular())
        length = file.size;
    QString summary;
    const details::InfoBlock block = details::readInfoBlock(path);
    // Info-block details take precedence. EXIF is used only when it has an exposure, and otherwise
    // the summary stays empty.
    if (details::hasDetails(block.entries)) {
        summary = details::buildSummary(block.entries, length, QLocale::system());
    } else {
        const details::ExifFacts exif = details::readExifFacts(path);
        if (exif.hasExposure())
            summary = details::buildExifSummary(exif, length, QLocale::system());
    }
    // The builders return CRLF-separated lines; empty lines are dropped and the rest are joined
    // with two spaces.
    return summary.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).join(QStringLiteral("  "));
}

// The zooms of the ladder: the powers of the square root of 2 (..., 50%,
// 71%, 100%, 141%, 200% ...).
double ladderAbove(double zoom)
{
    // k is the index of the next rung in half-powers of 2. The 1e-6 makes a zoom already on a rung
    // move up a full step: zoom 1 gives k = 1, so 1.414. Zoom 0.36 gives log2 × 2 = -2.95, floor
    // -3, k = -2, so 0.5.
    const double k = std::floor(std::log2(zoom) * 2 + 1e-6) + 1;
    return std::pow(2.0, k / 2);
}
double ladderBelow(double zoom)
{
    // The mirror of ladderAbove: zoom 1 gives k = -1, so 0.707, and zoom 1.2 gives ceil(0.53) - 1
    // = 0, so 1.0.
    const double k = std::ceil(std::log2(zoom) * 2 - 1e-6) - 1;
    return std::pow(2.0, k / 2);
}

// Tolerance for floating-point comparisons of zooms and pixel sizes.
constexpr double Epsilon = 1e-9;

} // namespace

// A parentless, frameless top-level window. The pointer is blanked after PointerHideMs without
// movement, and every pictureDisplayed from the camera reloads the view through follow.
FullScreenView::FullScreenView(app::Roriruv1 &camera)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), W(camera)
{
    setObjectName(QStringLiteral("FullScreen"));
    setWindowTitle(QStringLiteral("Tarvo full screen"));
    setAccessibleName(QStringLiteral("Full-screen picture"));
    // paintEvent fills the whole rect black, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking sends moves without a pressed button to mouseMoveEvent, which wakes a hidden
    // pointer.
    setMouseTracking(true);
    m_pointerIdle.setSingleShot(true);
    m_pointerIdle.setInterval(PointerHideMs);
    connect(&m_pointerIdle, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
    connect(&W, &app::Roriruv1::pictureDisplayed, this, &FullScreenView::follow);
}

void FullScreenView::open()
{
    // The view covers the camera window's screen. The geometry is in logical pixels, and the ratio
    // converts them to device pixels.
    QScreen *screen = W.screen();
    const QRect area = screen->geometry();
    m_viewSize = area.size();
    m_ratio = screen->devicePixelRatio();
    setGeometry(area);
    // The picture is loaded before the window is shown, so the first paint already has it.
    follow();
    showFullScreen();
    raise();
    activateWindow();
    setFocus();
    wakePointer();
    // The neighbours, fitted to this screen.
    W.preloadNeighbours();
}

// Tears the view down: stops any slide show, returns focus to the camera, and deletes later,
// because leave is called from this object's own event handlers.
void FullScreenView::leave()
{
    endSlideShow();
    // The camera's pointer is cleared only if it still names this view, so that openFullScreen
    // builds a fresh view next time.
    if (W.FullScreen == this)
        W.FullScreen = nullptr;
    m_pointerIdle.stop();
    hide();
    W.raise();
    W.activateWindow();
    deleteLater();
}

QSizeF FullScreenView::deviceSize() const
{
    // Logical size times ratio, floored. Epsilon keeps 1919.9999 from becoming 1919: for example,
    // 1280×720 at 1.5 gives 1920×1080.
    return QSizeF(std::floor(m_viewSize.width() * m_ratio + Epsilon),
                  std::floor(m_viewSize.height() * m_ratio + Epsilon));
}

// --- the picture

void FullScreenView::follow()
{
    // The zoom and the relative centre carry over only when the view is locked, zoomed and had a
    // picture. The centre is kept as a fraction, so (400, 300) on a 1600×1200 picture, which is
    // (0.25, 0.25), becomes (300, 400) on a 1200×1600 picture.
    const bool keep = m_locked && zoomed() && !m_pictureSize.isEmpty();
    const double keptZoom = m_zoom;
    const QPointF keptCentre =
        keep ? QPointF(m_centre.x() / m_pictureSize.width(), m_centre.y() / m_pictureSize.height())
             : QPointF(0.5, 0.5);
    // All per-picture state is reset, including the cached info text and the full decode, so stale
    // data from the last picture is never drawn.
    m_full = QImage();
    m_info.clear();
    m_message.clear();
    m_fitted = QImage();
    m_pictureSize = QSize();
    m_path = W.state.ShownPicturePath;
    m_zoom = m_fitZoom = 1;
    m_centre = QPointF();
    if (m_path.isEmpty()) {
        m_message = QStringLiteral("No picture is shown yet: Right or Space shows the first.");
        update();
        return;
    }
    // Decoded fitted to the screen in device pixels. This is the image drawn when not zoomed past
    // it.
    const pictures::Picture p = W.Pictures.load(m_path, m_viewSize, m_ratio, pictures::Sizing::Fit);
    if (p.isNull()) {
        // Why, in the loader's words (the loader has logged it too).
        const pictures::DecodePlan plan = pictures::planPicture(m_path, m_viewSize, m_ratio);
        const QString name = fs::displayName(m_path.section(QLatin1Char('/'), -1));
        m_message = plan.refusal.isEmpty()
                        ? QStringLiteral("%1 cannot be shown: it could not be decoded.").arg(name)
                        : QStringLiteral("%1 cannot be shown: %2.").arg(name, plan.refusal);
        update();
        return;
    }
    m_fitted = p.image;
    // Each side is at least 1, because later code divides by these sizes.
    m_pictureSize = QSize(std::max(1, pixelsOf(p.widthHmm)), std::max(1, pixelsOf(p.heightHmm)));
    const QSizeF device = deviceSize();
    // The fit zoom is never above 1, so small pictures are shown at 100% and not enlarged. For
    // example, 4000×3000 on 1920×1080 gives min(1, 0.48, 0.36) = 0.36.
    m_fitZoom = std::min(
        {1.0, device.width() / m_pictureSize.width(), device.height() / m_pictureSize.height()});
    // A kept zoom is clamped into this picture's range, from its own fit zoom up to MaxZoom.
    m_zoom = keep ? std::clamp(keptZoom, m_fitZoom, MaxZoom) : m_fitZoom;
    m_centre =
        QPointF(keptCentre.x() * m_pictureSize.width(), keptCentre.y() * m_pictureSize.height());
    clampCentre();
    needFullPicture();
    update();
}

bool FullScreenView::zoomed() const
{
    // Strictly above the fit zoom, with tolerance. At fit, dragging does nothing and a locked view
    // does not keep its zoom.
    return m_zoom > m_fitZoom + Epsilon;
}

bool FullScreenView::drawsFullPicture() const
{
    // The full decode is used only when the shown width is larger than the fitted image holds.
    return !m_full.isNull() && m_zoom * m_pictureSize.width() > m_fitted.width() + Epsilon;
}

// Past what the fitted picture holds, the whole picture is decoded (once
// per picture).
void FullScreenView::needFullPicture()
{
    // Runs at most once per picture: a non-null m_full means it has already been tried, and follow
    // clears it.
    if (m_path.isEmpty() || m_fitted.isNull() || !m_full.isNull())
        return;
    // A half-pixel margin, so rounding at the fit zoom does not trigger a full decode.
    if (m_zoom * m_pictureSize.width() <= m_fitted.width() + 0.5)
        return;
    // The largest size the loader allows, at ratio 1, so the whole picture is decoded.
    const QSize whole(pictures::MaxPictureSide, pictures::MaxPictureSide);
    const pictures::Picture p = W.Pictures.load(m_path, whole, 1.0);
    // If the full decode fails or is no larger, the fitted image is stored so that no later zoom
    // retries it.
    if (!p.isNull() && p.image.width() > m_fitted.width())
        m_full = p.image;
    else
        m_full = m_fitted; // the best there is
}

void FullScreenView::clampCentre()
{
    const QSizeF device = deviceSize();
    // Works in picture pixels. If the shown picture fits the view on this axis, it is centred.
    // Otherwise the centre stays half a view from each edge: width 4000 at zoom 1 on 1920 gives
    // half = 960 and a centre in [960, 3040].
    auto clampAxis = [&](double centre, int size, double view) {
        const double shown = size * m_zoom;
        if (shown <= view)
            return size / 2.0;
        const double half = view / 2 / m_zoom;
        return std::clamp(centre, half, size - half);
    };
    m_centre = QPointF(clampAxis(m_centre.x(), m_pictureSize.width(), device.width()),
                       clampAxis(m_centre.y(), m_pictureSize.height(), device.height()));
}

void FullScreenView::setZoom(double zoom, QPointF about)
{
    // Without a picture there is no zoom range.
    if (m_pictureSize.isEmpty())
        return;
    zoom = std::clamp(zoom, m_fitZoom, MaxZoom);
    // The picture point under `about` stays there.
    const QSizeF device = deviceSize();
    // `about` is in logical widget coordinates, while drawing works in device pixels.
    const QPointF at = about * m_ratio;
    const QPointF middle(device.width() / 2, device.height() / 2);
    // The picture point under `about` at the old zoom. The new centre solves the same equation at
    // the new zoom, so that point stays under the pointer.
    const QPointF point = m_centre + (at - middle) / m_zoom;
    m_zoom = zoom;
    m_centre = point - (at - middle) / m_zoom;
    clampCentre();
    needFullPicture();
    update();
}

void FullScreenView::zoomIn(QPointF about)
{
    // Next rung up, capped at MaxZoom; from a fit of 0.36 this gives 0.5.
    setZoom(std::min(MaxZoom, ladderAbove(m_zoom)), about);
}

void FullScreenView::zoomOut(QPointF about)
{
    // Next rung down, never below the fit zoom.
    setZoom(std::max(m_fitZoom, ladderBelow(m_zoom)), about);
}

void FullScreenView::zoomTo(double zoom, QPointF about)
{
    setZoom(zoom, about);
}

void FullScreenView::oneToOne(QPointF about)
{
    setZoom(1.0, about);
}

void FullScreenView::fit()
{
    // Bypasses setZoom. At the fit zoom the picture fits, so clampCentre centres it.
    m_zoom = m_fitZoom;
    clampCentre();
    update();
}

void FullScreenView::pan(QPointF by)
{
    // `by` is in logical pixels and is turned into picture pixels. The minus sign makes the
    // picture follow a drag.
    m_centre -= by * m_ratio / m_zoom;
    clampCentre();
    update();
}

// --- stepping, through the camera's own display step

void FullScreenView::step(int direction)
{
    // Stepping goes through the camera's own handler. The view changes only when the camera emits
    // pictureDisplayed and follow runs.
    W.Command2_Click(direction > 0 ? 0 : 1);
}

void FullScreenView::first()
{
    // The index is set one before the wanted entry, as last() does with count - 2, and pressPlus
    // steps from there.
    W.state.CurrentIndex = -1;
    W.pressPlus();
}

void FullScreenView::last()
{
    // An empty list has no last entry.
    if (W.File1->count() == 0)
        return;
    W.state.CurrentIndex = qint16(W.File1->count() - 2);
    W.pressPlus();
}

void FullScreenView::toggleLock()
{
    m_locked = !m_locked;
    update();
}

void FullScreenView::toggleInfo()
{
    m_infoShown = !m_infoShown;
    update();
}

// The camera's slide show, shown here: it runs from the camera window's
// side, so that closing this view in one of its pauses is safe.
void FullScreenView::startSlideShow()
{
    // Nothing to show in an empty list.
    if (W.File1->count() == 0)
        return;
    m_showRunning = true;
    // leave may delete this view while the show runs. The QPointer turns null then, so the flag is
    // not written through a dangling pointer.
    QPointer<FullScreenView> view(this);
    app::Roriruv1 *camera = &W;
    // The show runs from the event loop in the camera's context, not inside this key handler, and
    // the lambda still runs after this view is gone.
    QTimer::singleShot(0, camera, [camera, view] {
        camera->Command7_Click();
        if (view)
            view->m_showRunning = false;
    });
}

bool FullScreenView::endSlideShow()
{
    if (!m_showRunning)
        return false;
    // The stop flag is set on the camera's state. The true result tells the caller that the input
    // was spent ending the show.
    W.state.SlideShowStop = true;
    m_showRunning = false;
    return true;
}

QString FullScreenView::infoText()
{
    if (m_path.isEmpty())
        return QString();
    // Cached until follow clears it for the next picture.
    if (!m_info.isEmpty())
        return m_info;
    // A listed picture shows its list entry name and its position, for example "3 / 12". Otherwise
    // the name comes from the last path part.
    const bool listed = W.currentIsShown();
    const QString name = fs::displayName(listed ? W.File1->entry(W.state.CurrentIndex)
                                                : m_path.section(QLatin1Char('/'), -1));
    QStringList parts{name};
    if (listed)
        parts << QStringLiteral("%1 / %2").arg(W.state.CurrentIndex + 1).arg(W.File1->count());
    if (!m_pictureSize.isEmpty())
        parts << QStringLiteral("%1 × %2").arg(m_pictureSize.width()).arg(m_pictureSize.height());
    // Date taken from the picture's details; otherwise the file's modification time, if the file
    // exists.
    QDateTime taken = details::dateTaken(m_path);
    if (!taken.isValid()) {
        if (const fs::EntryInfo file = fs::lookAt(m_path, fs::Links::Follow); file.exists())
            taken = QDateTime::fromMSecsSinceEpoch(file.modifiedMs());
    }
    if (taken.isValid())
        parts << QLocale::system().toString(taken, QLocale::ShortFormat);
    const QString summary = summaryOf(m_path);
    parts << (summary.isEmpty() ? QStringLiteral("no details") : summary);
    m_info = parts.join(QStringLiteral("   ·   "));
    return m_info;
}

// --- drawing

void FullScreenView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The full black fill also serves WA_OpaquePaintEvent.
    p.fillRect(rect(), Qt::black);
    if (!m_fitted.isNull()) {
        const QSizeF device = deviceSize();
        const bool whole = drawsFullPicture();
        const QImage &image = whole ? m_full : m_fitted;
        // In device pixels; the picture's corner on a whole pixel, so that
        // 100% and the fitted picture are drawn pixel for pixel.
        p.save();
        // Drawing happens in device pixels from here until restore.
        p.scale(1 / m_ratio, 1 / m_ratio);
        const QPointF corner(std::round(device.width() / 2 - m_centre.x() * m_zoom),
                             std::round(device.height() / 2 - m_centre.y() * m_zoom));
        QRectF shown(corner, QSizeF(m_pictureSize) * m_zoom);
        // At the fit zoom, the target is the fitted image's exact size, so it is drawn without
        // scaling.
        if (!whole && !zoomed())
            shown.setSize(m_fitted.size()); // exactly the fitted picture
        // Only the part on screen is drawn. The source rect is the matching part of the image,
        // scaled by sx and sy.
        const QRectF target = shown & QRectF(QPointF(0, 0), device);
        // sx > 1 means more image pixels than screen pixels. For example, a 4000-pixel-wide full
        // image at zoom 2 has a shown width of 8000, so sx = 0.5 and no smoothing.
        const double sx = image.width() / shown.width();
        const double sy = image.height() / shown.height();
        const QRectF source((target.x() - shown.x()) * sx, (target.y() - shown.y()) * sy,
                            target.width() * sx, target.height() * sy);
        // Smooth while shrinking; beyond 100% each picture pixel is a sharp
        // square.
        p.setRenderHint(QPainter::SmoothPixmapTransform, sx > 1 + Epsilon);
        if (!target.isEmpty())
            p.drawImage(target, image, source);
        p.restore();
    }
    p.setPen(Qt::white);
    if (!m_message.isEmpty())
        p.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap,
                   m_message);
    // An info bar across the bottom of the screen. The text is elided on the right to fit the bar
    // less its 12-pixel margins.
    if (m_infoShown && !m_path.isEmpty()) {
        const QString text =
            infoText() + (m_locked ? QStringLiteral("   ·   zoom kept (L)") : QString());
        const int height = fontMetrics().height() + 8;
        const QRect line(0, this->height() - height, width(), height);
        p.fillRect(line, QColor(0, 0, 0, 170));
        p.drawText(line.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text, Qt::ElideRight, line.width() - 24));
    }
}

// --- keys, pointer and wheel

QPointF FullScreenView::pointerOrMiddle() const
{
    // Zoom keys anchor on the pointer when it is over the view, and otherwise on the middle.
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (rect().contains(at))
        return at;
    return QPointF(width() / 2.0, height() / 2.0);
}

void FullScreenView::keyPressEvent(QKeyEvent *event)
{
    // Any key ends a slide show, and does nothing more.
    if (endSlideShow())
        return;
    // Keypad and Shift are masked out; Shift is read on its own below. Ctrl or Alt combinations
    // are ignored, so they pass on.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Leaving, jumping and toggling ignore auto-repeat, so a held key does not flip them over and
    // over. Stepping, panning and zooming do repeat.
    const bool once = !event->isAutoRepeat();
    // A pan key moves an eighth of the view, in logical pixels.
    const double panX = width() / 8.0, panY = height() / 8.0;
    if (mods != Qt::NoModifier) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F11:
    case Qt::Key_F:
        if (once)
            leave();
        return;
    case Qt::Key_Right:
        shift ? pan(QPointF(-panX, 0)) : step(+1);
        return;
    case Qt::Key_Left:
        shift ? pan(QPointF(panX, 0)) : step(-1);
        return;
    case Qt::Key_Down:
        if (shift)
            pan(QPointF(0, -panY));
        return;
    case Qt::Key_Up:
        if (shift)
            pan(QPointF(0, panY));
        return;
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        step(+1);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_Backspace:
        step(-1);
        return;
    case Qt::Key_Home:
        if (once)
            first();
        return;
    case Qt::Key_End:
        if (once)
            last();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn(pointerOrMiddle());
        return;
    case Qt::Key_Minus:
        zoomOut(pointerOrMiddle());
        return;
    case Qt::Key_1:
        oneToOne(pointerOrMiddle());
        return;
    case Qt::Key_0:
        fit();
        return;
    case Qt::Key_L:
        if (once)
            toggleLock();
        return;
    case Qt::Key_I:
        if (once)
            toggleInfo();
        return;
    case Qt::Key_S:
        if (once)
            startSlideShow();
        return;
    default:
        event->ignore();
    }
}

// The drag start is recorded; each move pans from this start by the total offset, so no error
// builds up.
void FullScreenView::mousePressEvent(QMouseEvent *event)
{
    wakePointer();
    if (endSlideShow())
        return;
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragFrom = event->position();
        m_centreFrom = m_centre;
    }
}

void FullScreenView::mouseMoveEvent(QMouseEvent *event)
{
    wakePointer();
    // Dragging pans only when zoomed past the fit.
    if (m_dragging && (event->buttons() & Qt::LeftButton) && zoomed()) {
        m_centre = m_centreFrom;
        pan(event->position() - m_dragFrom);
    }
}

void FullScreenView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void FullScreenView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        leave();
}

void FullScreenView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    wakePointer();
    if (endSlideShow())
        return;
    // 120 units is one standard wheel notch. Deltas accumulate, so two -60 events from a fine
    // wheel make one step.
    constexpr int notch = 120;
    m_wheelTurned += event->angleDelta().y();
    // Ctrl with the wheel zooms about the pointer; without it, the wheel steps.
    const bool zooming = event->modifiers() & Qt::ControlModifier;
    // Turning down, towards the user, is the next picture (as over the camera
    // screen) and zooms out.
    while (m_wheelTurned <= -notch) {
        m_wheelTurned += notch;
        zooming ? zoomOut(event->position()) : step(+1);
    }
    while (m_wheelTurned >= notch) {
        m_wheelTurned -= notch;
        zooming ? zoomIn(event->position()) : step(-1);
    }
}

void FullScreenView::closeEvent(QCloseEvent *event)
{
    // Closed by the desktop (a window manager's key): back to the camera.
    event->ignore();
    leave();
}

void FullScreenView::wakePointer()
{
    // A blanked pointer is shown again, and the idle timer restarts from now.
    if (cursor().shape() == Qt::BlankCursor)
        unsetCursor();
    m_pointerIdle.start();
}

namespace {
// Opens the full-screen view on a left double-click over the camera window or either image. It is
// a child of the camera, so it lives exactly as long as the camera.
class DoubleClickOpener : public QObject
{
  public:
    explicit DoubleClickOpener(app::Roriruv1 &camera) : QObject(&camera), W(camera)
    {
        // The grey field lets the pointer through to the window below it.
        for (QWidget *part : {static_cast<QWidget *>(&W), static_cast<QWidget *>(W.Image1),
                              static_cast<QWidget *>(W.Image2)})
            part->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // On the camera window itself, only double-clicks inside Shape1's geometry count.
        // Returning true consumes the event.
        if (mouse->button() != Qt::LeftButton ||
            (watched == &W && !W.Shape1->geometry().contains(mouse->position().toPoint())))
            return false;
        W.openFullScreen();
        return true;
    }

  private:
    app::Roriruv1 &W;
};
} // namespace

void openOnDoubleClick(app::Roriruv1 &camera)
{
    // No pointer is kept: the QObject parent, the camera, owns and deletes it.
    new DoubleClickOpener(camera);
}

} // namespace viewers

namespace app {

void Roriruv1::openFullScreen()
{
    // At most one view exists: a second request raises the existing one.
    if (FullScreen) {
        FullScreen->raise();
        FullScreen->activateWindow();
        return;
    }
    // FullScreen stays set until the view's leave clears it.
    FullScreen = new viewers::FullScreenView(*this);
    FullScreen->open();
}

} // namespace app
