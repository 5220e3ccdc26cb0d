// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three lists of the browser panel: drives, folders and the picture
// list. They behave like the classic drive, folder and file list controls:
// setting a drive or a folder from code raises the same change as the user
// choosing it.

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>

#include <memory>

#include "platform/platform.h"

namespace platform {
class FolderWatch;
}

namespace browse {

class DriveList : public QComboBox
{
    Q_OBJECT
  public:
    explicit DriveList(QWidget *parent);
    // Refills the list. It goes on showing its drive while that is listed,
    // else `listsDrive`, the drive of the folder the lists show.
    void setDrives(const QList<platform::Drive> &drives, const QString &listsDrive);
    // The drive shown: the one the folder list is on, or the one last chosen.
    QString drive() const { return m_drive; }
    // Chooses a drive as the user would. Like the system's drive list it
    // raises changed() only on a change: choosing the drive the lists are on
    // does nothing.
    void setDrive(const QString &root);
    // The lists moved onto the drive `root`: shows it, without a change.
    void showDrive(const QString &root);

  signals:
    void changed();

  private:
    void select(const QString &root);
    QString m_drive;
    // The drive of the folder the lists show. It differs from m_drive after
    // a drive that could not be read was chosen; choosing that drive again
    // tries it again.
    QString m_listsDrive;
};

// How the folder and file lists follow their folder: a change on disk to
// what they list is read once the changes have been quiet this long, and,
// while they go on, at the latest this long after the first one that is not
// yet read.
inline constexpr int FollowQuietMs = 300;
inline constexpr int FollowLongestWaitMs = 1000;

class FolderList : public QListWidget
{
    Q_OBJECT
  public:
    explicit FolderList(QWidget *parent);
    ~FolderList() override;
    QString path() const { return m_path; }
    // Moves to `folder` and raises changed() when that is another folder
    // (the folder already open is only listed afresh); false, and nothing
    // changes, when it is not a folder that can be entered and listed.
    bool setPath(const QString &folder);
    // Why the last setPath() failed (the system's reason); empty after one
    // that succeeded.
    QString error() const { return m_error; }
    // Subfolders shown, in their order.
    QStringList subfolders() const { return m_subfolders; }
    // Opens the highlighted folder, as a double click on it does.
    void openCurrent();

    // From now on the list follows the folder it shows, through watches that
    // `desktop` makes: subfolders made, removed or renamed there by any
    // program are read into the list, one reading per burst of changes
    // (FollowQuietMs, FollowLongestWaitMs, as for the file list). Only the rows of
    // subfolders that came or went change: the path above them, the
    // highlighted entry and the scrolling stay. Names that are no folder
    // (pictures, hidden entries) read nothing. A folder that cannot be
    // watched is listed as before, read only when it is opened.
    void followChanges(platform::Platform &desktop);
    // Whether the folder shown is being followed.
    bool isFollowing() const;
    // How many times the list was read because its folder changed on disk.
    int followCount() const { return m_followCount; }

  signals:
    void changed();
    // The user opened a folder that cannot be entered or listed; the list
    // stayed where it was.
    void refused(const QString &folder, const QString &why);

  private:
    void open(const QString &folder);
    void fill(const QStringList &subfolders);
    QListWidgetItem *subfolderItem(const QString &sub) const;
    void watch();
    void forgetChanges();
    void noticeChanges(const QStringList &names, bool everything);
    void follow();
    QString m_path;
    QStringList m_subfolders;
    QString m_error;
    int m_pathRows = 0; // the rows of the path above the subfolders

    platform::Platform *m_desktop = nullptr;
    std::unique_ptr<platform::FolderWatch> m_watch;
    QTimer m_followTimer;
    QElapsedTimer m_firstUnread; // since the first change not yet read
    int m_followCount = 0;
};

class FileList : public QListWidget
{
    Q_OBJECT
  public:
    explicit FileList(QWidget *parent);
    ~FileList() override;
    QString path() const { return m_path; }
    void setPath(const QString &folder);

    // From now on the list follows the folder it shows, through watches that
    // `desktop` makes: pictures made, removed or renamed there by any
    // program are read into the list (followed()), one reading per burst of
    // changes. Names that the list does not take (the memo file, hidden
    // staging files, other kinds of file) read nothing. A folder that cannot
    // be watched is listed as before, read only when the program reads it.
    void followChanges(platform::Platform &desktop);
    // Whether the folder shown is being followed.
    bool isFollowing() const;
    // How many times the list was read because its folder changed on disk.
    int followCount() const { return m_followCount; }

    // While a Hold lives, the program is changing the folder itself and may
    // wait for the user in between (erase, rename, download): the list is
    // not read behind its back. The program reads it itself (refresh());
    // what changed on disk after that is read once the last Hold goes.
    class Hold
    {
      public:
        explicit Hold(FileList &list);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

      private:
        FileList &m_list;
    };

    // The wildcards whose names are listed: every kind of picture at start
    // (fs::picturePatterns()).
    QStringList patterns() const { return m_patterns; }
    void setPatterns(const QStringList &patterns);
    // Reads the folder again. A folder that cannot be listed lists nothing;
    // error() says why, and the reason is logged. The changes on disk noticed
    // so far are in what it reads: they are not read again.
    void refresh();
    QString error() const { return m_error; }
    // Name of entry i, empty when there is none.
    QString entry(int i) const;
    QStringList entries() const { return m_entries; }

  signals:
    // An entry was chosen with the mouse or the arrow keys.
    void chosen();
    // The entries were read anew.
    void refreshed();
    // The folder changed on disk and the list was read again; `before` is
    // the list as it was. Rows of names that stayed stay as they were
    // (highlight and scrolling kept): only the rows of names that came or
    // went are added or taken out.
    void followed(const QStringList &before);

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void watch();
    void noticeChanges(const QStringList &names, bool everything);
    void follow();
    void forgetChanges();
    QString m_path;
    QStringList m_patterns;
    QStringList m_entries;
    QString m_error;

    platform::Platform *m_desktop = nullptr;
    std::unique_ptr<platform::FolderWatch> m_watch;
    QTimer m_followTimer;
    QElapsedTimer m_firstUnread; // since the first change not yet read
    int m_holds = 0;
    bool m_followDue = false; // a reading waits for the last Hold to go
    int m_followCount = 0;
};

// `folder`, or its nearest parent that is a readable folder, not going above
// the drive root `root`; empty when not even the root can be read. A folder
// that does not lie on the drive gives its root.
QString nearestReadableFolder(const QString &folder, const QString &root);

} // namespace browse
