// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and pictures that come from outside the window: dropped on it
// from a file manager, or named on the command line.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include "app/roriruv1.h"
#include "browse/lists.h"

namespace app {

namespace {

// The folder or picture a drag carries: its first item, when that is a local
// folder or a file the file list could list (a JPEG by its name, as the
// list's "*.jpg" has it). Empty for anything else.
QString draggedPlace(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QFileInfo info(url.toLocalFile());
    if (info.isDir() ||
        (info.isFile() && info.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0))
        return info.absoluteFilePath();
    return {};
}

} // namespace

bool Roriruv1::openFolder(const QString &folder)
{
    // The lists move as after a double click in the folder list; the folder
    // change points the file list at it.
    return Dir1->setPath(folder);
}

bool Roriruv1::showPictureFile(const QString &path)
{
    const QFileInfo info(path);
    if (!openFolder(info.absolutePath()))
        return false;
    const int index = int(File1->entries().indexOf(info.fileName()));
    if (index < 0)
        return false;
    // As the file list's choice does it: one before, then plus.
    S.CurrentIndex = index - 1;
    pressPlus();
    return true;
}

void Roriruv1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!draggedPlace(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Roriruv1::dropEvent(QDropEvent *event)
{
    const QString place = draggedPlace(event->mimeData());
    if (place.isEmpty())
        return;
    event->acceptProposedAction();
    if (QFileInfo(place).isDir()) {
        if (!openFolder(place)) {
            P.beep();
            return;
        }
        // The folder shows in the lists: the browser panel opens on it.
        if (Dir1->isHidden())
            Command1_Click();
    } else if (!showPictureFile(place)) {
        P.beep();
    }
}

} // namespace app
