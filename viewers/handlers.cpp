// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom and multi-view buttons and the WIDE icon of the camera window.

#include <QPointer>

#include "app/roriruv1.h"
#include "app/shared.h"
#include "browse/lists.h"
#include "fs/filenames.h"
#include "pictures/loader.h"
#include "pictures/thumbnail.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

namespace app {

namespace {

// The multi view decodes each picture no larger than its slot needs.
const QSize ThumbnailView(px(1695), px(1275));

// The first `n` characters of a name, never ending in half a character.
QString firstCharacters(const QString &name, int n)
{
    if (name.size() <= n)
        return name;
    if (name.at(n - 1).isHighSurrogate())
        --n;
    return name.left(n);
}

// Whether a picture kept for the camera screen is exactly what the multi
// view's own decode would give: decoded at the same reduced scale.
bool servesThumbnail(const pictures::Picture &p, qreal dpr)
{
    if (p.isNull())
        return false;
    // The loader reports the full size in hundredths of a millimetre at 96 dpi.
    auto pixels = [](qint32 hmm) {
        const qint64 px = qRound64(hmm * 96.0 / 2540.0);
        return pictures::pixelsToHmm(px) == hmm ? px : -1;
    };
    const qint64 w = pixels(p.widthHmm), h = pixels(p.heightHmm);
    if (w <= 0 || h <= 0 || w > pictures::MaxPictureSide || h > pictures::MaxPictureSide)
        return false;
    const QSize full{int(w), int(h)};
    const int scale = pictures::reducedScale(full, ThumbnailView, dpr);
    return p.image.size() == QSize(full.width() / scale, full.height() / scale);
}

// A cell keeps no more than it shows: a picture more than twice its slot's
// size (a GIF, which is decoded whole, or a JPEG that could not be reduced
// far enough) is smoothed down to the pixels the slot paints it at.
pictures::Picture shrunkToSlot(pictures::Picture p, QSize slot)
{
    if (p.isNull() || slot.isEmpty())
        return p;
    if (p.image.width() <= 2 * slot.width() && p.image.height() <= 2 * slot.height())
        return p;
    const qreal dpr = p.image.devicePixelRatio();
    p.image = p.image.scaled(pictureArea(slot, p).size(), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    p.image.setDevicePixelRatio(dpr);
    return p;
}

} // namespace

// --- zoom

void Roriruv1::Command6_Click()
{
    if (!pictureIsShown()) {
        tell(QStringLiteral("No image to Zoom"), platform::MsgIcon::None);
        return;
    }
    state.ZoomMode = Label2->caption().isEmpty() ? 3 : 2;
    if (!Zoomed)
        Zoomed = new viewers::Roriruv2(*this);
    Zoomed->restoreIfMinimized();
    SizeZoomWindow(state.ZoomMode);
    Zoomed->showActive();
}

void Roriruv1::SizeZoomWindow(qint16 mode)
{
    viewers::Roriruv2 &z = *Zoomed;
    const bool landscape = state.Orientation > 0;
    if (mode == 2) {
        z.setWidthTwips(5415);
        z.setHeightTwips(4005);
        for (CaptionLabel *label : z.Label1)
            label->show();
        z.Label1[0]->setCaption(Label2->caption());
        z.Label1[1]->setCaption(Label3->caption());
        if (landscape)
            z.Image1->resize(px(2205), px(1655));
        else
            z.Image1->resize(px(1655), px(2205));
    } else {
        if (landscape) {
            z.setWidthTwips(6325);
            z.setHeightTwips(4665);
            z.Image1->resize(px(6285), px(4650));
        } else {
            z.setWidthTwips(4665);
            z.setHeightTwips(6325);
            z.Image1->resize(px(4650), px(6285));
        }
    }
    // The frame's own picture: shared, not read again from its file.
    z.Image1->setPicture(landscape ? Image2->picture() : Image1->picture());
}

void Roriruv1::Image4_Click()
{
    if (!Zoomed || !Zoomed->isVisible())
        return;
    viewers::Roriruv2 &z = *Zoomed;
    z.restoreIfMinimized();
    z.hide();
    if (!Label2->caption().isEmpty()) {
        for (CaptionLabel *label : z.Label1)
            label->hide();
    }
    if (state.Orientation < 0) {
        z.setTopTwips(350);
        z.setHeightTwips(8200);
        z.setWidthTwips(6150);
        z.Image1->resize(px(6150), px(8200));
    } else if (state.Orientation > 0) {
        z.setTopTwips(1575);
        z.setLeftTwips(675);
        z.setHeightTwips(6150);
        z.setWidthTwips(8200);
        z.Image1->resize(px(8200), px(6150));
    }
    z.showActive();
}

// --- multi view

void Roriruv1::Command8_Click()
{
    if (!MultiView)
        MultiView = new viewers::Roriruv3(*this);
    viewers::Roriruv3 &m = *MultiView;

    // Never below the list's start, whatever CurrentIndex holds.
    const int start = state.CurrentIndex <= 0 ? 0 : state.CurrentIndex;
    const int count = File1->count();
    int end = start + 8;
    if (end >= count)
        end = count - 1;

    // The pictures are decoded on all cores ahead of the loop, which then
    // places them one cell after another in its own order.
    const qreal dpr = devicePixelRatioF();
    QStringList paths;
    QList<pictures::Picture> kept;
    for (int i = start; i <= end; ++i) {
        paths.append(fullPathOf(i));
        kept.append(Pictures.find(paths.last(), dpr, [&](const pictures::Picture &p, QSize) {
            return servesThumbnail(p, dpr);
        }));
    }
    const QSize landscapeSlot = (QSizeF(m.Image1[0]->size()) * dpr).toSize();
    const QSize portraitSlot = (QSizeF(m.Image2[0]->size()) * dpr).toSize();
    // A camera's thumbnail stands in for the picture until its decode is
    // done, when it covers the slot's picture area pixel for pixel and
    // has the picture's shape: the decode then takes its place unmoved.
    auto thumbnail = [=](const pictures::DecodePlan &plan) {
        pictures::Picture frame;
        frame.widthHmm = pictures::pixelsToHmm(plan.upright.width());
        frame.heightHmm = pictures::pixelsToHmm(plan.upright.height());
        const QSize slot = pictures::orientationOf(frame) > 0 ? landscapeSlot : portraitSlot;
        return pictures::exifThumbnail(plan, pictureArea(slot, frame).size());
    };
    // Decodes of an earlier fill that are still running are not waited for
    // and never reach a cell.
    m.Decoding.reset();
    const quint64 fill = ++m.Fill;
    m.Decoding = std::make_unique<pictures::PictureBatch>(
        paths, ThumbnailView, dpr, kept,
        [=](pictures::Picture p) {
            const QSize slot = pictures::orientationOf(p) > 0 ? landscapeSlot : portraitSlot;
            return shrunkToSlot(std::move(p), slot);
        },
        thumbnail);
    pictures::PictureBatch &batch = *m.Decoding;
    QPointer<viewers::Roriruv3> window(&m);
    batch.whenDecoded([window, fill](int k) {
        // On a worker: the batch goes before its window does.
        QMetaObject::invokeMethod(
            window.data(), [window, fill, k] { window->Decoding_Done(fill, k); },
            Qt::QueuedConnection);
    });

    // Pressed again while it is open, the window is refilled as a fresh one:
    // no earlier picture or name stays in a cell.
    for (int k = 0; k < viewers::Roriruv3::Cells; ++k) {
        m.Image1[k]->setPicture({});
        m.Image2[k]->setPicture({});
        m.Label1[k]->setCaption(QString());
        m.Previewed[k] = false;
    }
    for (int i = start; i <= end; ++i) {
        setAccessLamp(i % 2 == 0 ? AccessLampReading : AccessLampResting);
        state.CurrentPicturePath = fullPathOf(i);
        const int k = i - start;
        // The thumbnail when there is one and the decode is not done yet.
        state.CurrentPicture = batch.isDecoded(k) ? pictures::Picture{} : batch.preview(k);
        m.Previewed[k] = !state.CurrentPicture.isNull();
        if (!m.Previewed[k])
            state.CurrentPicture = batch.take(k);
        state.ThumbOrientation = pictures::orientationOf(state.CurrentPicture);
        // A file that cannot be shown (any more) says why in its cell.
        if (!state.CurrentPicture.isNull() || !state.CurrentPicture.problem.isEmpty())
            m.showInCell(k, state.CurrentPicture);
        m.Label1[k]->setCaption(firstCharacters(fs::displayName(File1->entry(i)), 8));
        state.CurrentPicture = {};
    }
    // Decodes done before now were not reported for their cells.
    for (int k = 0; k < viewers::Roriruv3::Cells; ++k) {
        if (m.Previewed[k] && batch.isDecoded(k))
            m.Decoding_Done(fill, k);
    }
    setAccessLamp(AccessLampResting);
    m.showActive();
}

} // namespace app
