// SPDX-License-Identifier: GPL-3.0-or-later
// The browser panel and the display step: choosing a folder, stepping
// through its pictures and putting the current one on the camera screen.

#include <QDateTime>
#include <QLocale>
#include <QWheelEvent>

#include <algorithm>

#include "app/roriruv1.h"
#include "app/shared.h"
#include "browse/lists.h"
#include "browse/titleline.h"
#include "details/exif.h"
#include "fs/fileio.h"
#include "fs/filenames.h"
#include "fs/listing.h"
#include "pictures/loader.h"

namespace app {

namespace {
void showPanel(Roriruv1 &w, bool visible)
{
    for (QWidget *c : {static_cast<QWidget *>(w.Drive1), static_cast<QWidget *>(w.Dir1),
                       static_cast<QWidget *>(w.File1), static_cast<QWidget *>(w.Shape7)})
        c->setVisible(visible);
}
} // namespace

// --- browser panel

void Roriruv1::Command1_Click()
{
    if (!Dir1->isHidden()) {
        showPanel(*this, false);
        Frame1->hide();
    } else {
        // Filled afresh, so that a card put in since shows; it stays on the
        // drive of the folder the lists show.
        const QList<platform::Drive> drives = desktop.drives();
        Drive1->setDrives(drives, platform::driveOf(drives, Dir1->path()).root);
        showPanel(*this, true);
    }
}

void Roriruv1::Drive1_Change()
{
    // A drive is unavailable only when its root cannot be read; a folder of
    // it that has gone since gives way to its nearest parent that is left.
    const QString root = Drive1->drive();
    const QString folder = browse::nearestReadableFolder(driveFolder(root), root);
    if (folder.isEmpty() || !Dir1->setPath(folder)) {
        tell(DeviceUnavailableText, platform::MsgIcon::Error);
    }
}

void Roriruv1::Dir1_Change()
{
    const QString folder = Dir1->path();
    const QString root = platform::driveOf(desktop.drives(), folder).root;
    rememberDriveFolder(root, folder);
    // The folder list can climb off a drive (to "/" above a mount point).
    Drive1->showDrive(root);
    // CurrentIndex names an entry of the new list by its number.
    state.GoneEntry.clear();
    File1->setPath(folder);
    if (File1->count() > 0 && Frame1->isHidden())
        showPanel(*this, false);
}

void Roriruv1::File1_Click()
{
    const int n = File1->count();
    for (int i = 0; i < n; ++i) {
        QListWidgetItem *item = File1->item(i);
        if (item && item->isSelected()) {
            state.CurrentIndex = i - 1;
            pressPlus();
        }
    }
    if (Frame1->isHidden())
        showPanel(*this, false);
}

void Roriruv1::File1_Follow(const QStringList &before)
{
    // The current entry keeps its place by name, wherever names came or went
    // before it; the picture on the screen stays there.
    const QString current =
        state.GoneEntry.isEmpty() ? before.value(state.CurrentIndex) : state.GoneEntry;
    if (!current.isEmpty()) {
        const QStringList &now = File1->entries();
        const auto place = std::lower_bound(now.cbegin(), now.cend(), current, fs::sortsBefore);
        const auto at = qint32(place - now.cbegin());
        if (place != now.cend() && *place == current) {
            state.CurrentIndex = at;
            state.GoneEntry.clear();
        } else {
            // It went from the disk: the next step goes on from its place.
            state.CurrentIndex = at - 1;
            state.GoneEntry = current;
        }
    }
    preloadNeighbours();
    showTitleLineWhole();
}

// --- the wheel

void Roriruv1::wheelEvent(QWheelEvent *event)
{
    // Over the camera screen only (its picture frames pass the wheel on to
    // the window); one step per notch, a fine wheel's turns added up.
    // Turning down, towards the user, is the next picture.
    if (!Shape1->geometry().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    constexpr int notch = 120;
    m_wheelTurned += event->angleDelta().y();
    while (m_wheelTurned <= -notch) {
        m_wheelTurned += notch;
        Command2[0]->click();
    }
    while (m_wheelTurned >= notch) {
        m_wheelTurned -= notch;
        Command2[1]->click();
    }
}

// --- display

QString Roriruv1::fullPathOf(int index) const
{
    return fs::joinPath(File1->path(), File1->entry(index));
}

void Roriruv1::setAccessLamp(const QColor &colour)
{
    Shape2->setFillColour(colour);
    Shape2->repaint();
}

void Roriruv1::ClearDisplay()
{
    Image1->setPicture({});
    Image2->setPicture({});
    Label2->setCaption(QString());
    Label3->setCaption(QString());
    Shape6->hide();
    state.ShownPicturePath.clear();
    showTitleLineWhole();
}

void Roriruv1::showTitleLineWhole()
{
    const QString caption = Label3->caption();
    if (caption.isEmpty() || !pictureIsShown() || state.ShownPicturePath.isEmpty()) {
        Label3->setWholeText(QString());
        return;
    }
    const QString &path = state.ShownPicturePath;
    const QString fileName = fs::displayName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    const int number = currentIsShown() ? state.CurrentIndex + 1 : 0;
    Label3->setWholeText(browse::titleLineWhole(caption, fileName, number, File1->count()));
}

void Roriruv1::Command2_Click(int Index)
{
    const int count = File1->count();
    if (Index == 1 && !state.GoneEntry.isEmpty()) {
        // The current entry went from the disk: minus shows the entry before
        // its place, CurrentIndex.
        if (state.CurrentIndex < 0 || count == 0)
            return;
        state.CurrentIndex = std::min(state.CurrentIndex, count - 1) + 1;
    }
    if (Index == 0) {
        state.CurrentIndex = state.CurrentIndex + 1;
        if (state.CurrentIndex > count - 1) {
            state.CurrentIndex = state.CurrentIndex - 1;
            return;
        }
    } else {
        state.CurrentIndex = state.CurrentIndex - 1;
        if (state.CurrentIndex < 0) {
            state.CurrentIndex = state.CurrentIndex + 1;
            return;
        }
        // Past the end of a shorter list (after a change of folder or a
        // delete) the minus button shows the list's last entry.
        if (state.CurrentIndex > count - 1) {
            if (count == 0) {
                state.CurrentIndex = state.CurrentIndex + 1;
                return;
            }
            state.CurrentIndex = count - 1;
        }
    }

    state.GoneEntry.clear();
    setAccessLamp(AccessLampReading);
    ClearDisplay();
    state.CurrentPicturePath = fullPathOf(state.CurrentIndex);
    // A picture that cannot be loaded leaves both frames without a picture,
    // the portrait frame saying why; the title line still names the file,
    // so later buttons act on what is shown.
    state.CurrentPicture =
        Pictures.load(state.CurrentPicturePath, pictures::LargestView, devicePixelRatioF());
    state.Orientation = pictures::orientationOf(state.CurrentPicture);
    if (state.Orientation <= 0)
        Image1->setPicture(state.CurrentPicture);
    else
        Image2->setPicture(state.CurrentPicture);
    setAccessLamp(AccessLampResting);
    // When the picture was taken, by the camera's clock (from the Exif the
    // loader read with the header); else its file's last change. The title
    // line names the file in its shown form, which tells names that are not
    // UTF-8 apart.
    QDateTime stamp = details::exifFactsOf(state.CurrentPicture.exif, state.CurrentPicture.stamp,
                                           state.CurrentPicturePath)
                          .dateTaken;
    if (!stamp.isValid()) {
        if (const fs::EntryInfo file = fs::lookAt(state.CurrentPicturePath, fs::Links::Follow);
            file.exists())
            stamp = QDateTime::fromMSecsSinceEpoch(file.modifiedMs());
    }
    Label3->setCaption(browse::titleLineText(fs::displayName(File1->entry(state.CurrentIndex)),
                                             stamp, QLocale::system()));
    state.ShownPicturePath = state.CurrentPicturePath;
    showTitleLineWhole();
    state.PictureShown = true;
    LastStep = Index == 0 ? 1 : -1;
    emit pictureDisplayed();
    preloadNeighbours();
    BlockSearch.start(state.ShownPicturePath);
}

} // namespace app
