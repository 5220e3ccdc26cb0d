// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and pictures that come from outside the window: dropped on it
// from a file manager, or named on the command line.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/roriruv1.h"
#include "browse/lists.h"
#include "fs/fileio.h"
#include "fs/filenames.h"
#include "fs/listing.h"

namespace app {

namespace {

// The local path a URL names, byte for byte: a name that is not UTF-8 comes
// percent-encoded ("%FF"), which QUrl::toLocalFile() would turn into U+FFFD,
// the name of another file. Empty for a URL of another machine.
QString localPath(const QUrl &url)
{
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return {};
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return path.startsWith('/') ? fs::cleanPath(fs::fromNative(path)) : QString();
}

bool isFolder(const QString &path)
{
    return fs::lookAt(path, fs::Links::Follow).isFolder();
}

// The folder or picture a drag carries: its first item, when that is a local
// folder or a file the file list could list (a picture by its name, as the
// list's patterns have it). Empty for anything else.
QString draggedPlace(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QString path = localPath(data->urls().constFirst());
    if (path.isEmpty())
        return {};
    if (isFolder(path) || (fs::isRegularFile(path) && fs::isPictureName(path)))
        return path;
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
    // Split on the path itself: the names can hold bytes that are not UTF-8,
    // which Qt's own path classes would change.
    const QString absolute = fs::absolutePath(path);
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    const QString name = absolute.mid(slash + 1);
    if (name.isEmpty() || !openFolder(slash <= 0 ? QStringLiteral("/") : absolute.left(slash)))
        return false;
    int index = int(File1->entries().indexOf(name));
    if (index < 0 && fs::isRegularFile(absolute)) {
        // The folder was open already, and the picture came into it after
        // its list was read: read the list again.
        File1->refresh();
        index = int(File1->entries().indexOf(name));
    }
    if (index < 0)
        return false;
    // As the file list's choice does it: one before, then plus.
    state.CurrentIndex = index - 1;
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
    if (isFolder(place)) {
        if (!openFolder(place)) {
            desktop.beep();
            return;
        }
        // The folder shows in the lists: the browser panel opens on it.
        if (Dir1->isHidden())
            Command1_Click();
    } else if (!showPictureFile(place)) {
        desktop.beep();
    }
}

} // namespace app
