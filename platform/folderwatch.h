// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Changes to one folder's entries as the kernel reports them (inotify),
// read in the event loop. The folder is watched by the bytes of its path, so
// that a folder whose name is not UTF-8 is watched as well as any other; and
// each change names the entry it concerns, so that a caller can pass over
// the names it does not list.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace platform {

class FolderWatch : public QObject
{
    Q_OBJECT
  public:
    // Starts watching `folder` (a path as fs/filenames.h holds it) for
    // entries made, removed and renamed in or out. When that cannot be done
    // (too many watches, a path that is no folder) ok() is false and error()
    // says why; such a watch never reports anything.
    explicit FolderWatch(const QString &folder, QObject *parent = nullptr);
    ~FolderWatch() override;

    bool ok() const { return m_fd >= 0; }
    QString error() const { return m_error; }
    QString folder() const { return m_folder; }
    // The folder went (removed, renamed, unmounted): nothing more will come.
    bool gone() const { return m_gone; }

    // Reads and forgets what the kernel has reported so far: a caller that
    // reads the folder right after has seen all of it.
    void discardPending();

  signals:
    // Entries of these names were made, removed or renamed. `everything`
    // when the kernel lost changes or the folder itself went (removed,
    // renamed, its file system unmounted): any entry may have changed, and
    // after the folder went nothing more is reported.
    void changed(const QStringList &names, bool everything);

  private:
    void readEvents(bool report);

    QString m_folder;
    QString m_error;
    int m_fd = -1;
    bool m_gone = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform
