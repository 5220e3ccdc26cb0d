// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The services the viewer asks of the desktop: sound, message boxes, the
// clock of the waiting loops, drives, trash, printer and help. The windows
// talk to this interface only; DesktopPlatform is the real one and the tests
// hand in a fake.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace platform {

class FolderWatch;

enum class MsgIcon { None, Error, Question, Information };
enum class MsgButtons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// The title of every message box that names none of its own.
inline const QString AppTitle = QStringLiteral("TarvoProX1");

struct Drive {
    QString root; // mount point, e.g. "/" or "/media/card"
    bool operator==(const Drive &) const = default;
};

enum class TrashResult { Moved, Declined, Failed };

// Where a trashed file went, and which file it was there, for putting it
// back. The identity is taken in the trash, after the move: a rename changes
// the change time. An inode number alone can be given to another file once
// this one is gone, so the device, size and change time must agree too.
struct TrashedFile {
    QByteArray originalPath; // the name to give it back (the record's Path=, resolved)
    QByteArray trashedPath;  // the file in the trash
    QByteArray recordPath;   // its .trashinfo; empty where the trash keeps none
    QByteArray recordedPath; // the Path= the record holds, as written
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 changedNs = 0;

    bool isValid() const { return !trashedPath.isEmpty(); }
};

enum class RestoreResult {
    Restored,
    NameTaken, // a file of its old name is there now; nothing was replaced
    Gone,      // the trash no longer holds it (emptied, restored elsewhere, replaced)
    Failed,    // it could not be moved back; the reason says why
};

// What a move to the trash did, and where the file went.
struct TrashOutcome {
    TrashResult result = TrashResult::Failed;
    QString error;       // why not, when Failed
    TrashedFile trashed; // where it went and which file it is there, when Moved
};

// What putting a trashed file back did.
struct RestoreOutcome {
    RestoreResult result = RestoreResult::Failed;
    QString error; // why not, when not Restored
};

// Whole milliseconds from `now` until `end` (clock seconds), rounded up so
// that a wait of that length reaches `end`; at least 1.
inline int millisecondsUntil(double end, double now)
{
    const double ms = (end - now) * 1000.0;
    if (!(ms < 3'600'000.0)) // an hour at most (and not a NaN)
        return 3'600'000;
    return ms <= 1.0 ? 1 : int(ms) + (double(int(ms)) < ms ? 1 : 0);
}

class Platform
{
  public:
    virtual ~Platform() = default;

    // --- sound and dialogs
    virtual void beep() = 0;
    virtual Answer messageBox(QWidget *owner, const QString &text, const QString &title,
                              MsgIcon icon, MsgButtons buttons) = 0;

    // --- waiting loops
    // Monotonic seconds; only differences are used.
    virtual double clockSeconds() = 0;
    // Services pending events once. With maxWaitMs > 0 it may wait up to that
    // long for an event to arrive, so that a waiting loop does not spin: a
    // loop waiting for a time passes the milliseconds left
    // (millisecondsUntil()) and wakes when an event comes or the time is up.
    virtual void serviceEvents(int maxWaitMs = 0) = 0;

    // --- drives
    virtual QList<Drive> drives() = 0;
    // Root of the memory-card drive, or empty when there is none.
    virtual QString cardDrive() = 0;

    // --- shell services
    // Asks the desktop's own confirmation, then moves the file to the trash.
    virtual TrashOutcome moveToTrash(QWidget *owner, const QString &path) = 0;
    // Puts a file that moveToTrash() trashed back under its old name, never
    // replacing anything, and only when the trash still holds that very file.
    virtual RestoreOutcome restoreFromTrash(const TrashedFile &trashed) = 0;
    // Prints an image of the window's client area on one page of the default
    // printer. False with a reason when there is no printer or printing failed.
    virtual bool printWindow(QWidget *window, QString *error) = 0;
    // Opens the help window of `owner` on the contents of the named file.
    virtual void showHelp(QWidget *owner, const QString &fileName) = 0;
    // Closes the help window, if it is open.
    virtual void closeHelp() = 0;

    // Ends the program at once (the power label).
    virtual void quit() = 0;

    // --- following a folder
    // A watch on the entries of `folder` (platform/folderwatch.h); one that
    // is not ok(), or none, where the folder cannot be watched.
    virtual std::unique_ptr<FolderWatch> watchFolder(const QString &folder);
};

// The drive that holds `path`: the drive with the longest root that is a
// prefix of it. Empty root when none matches.
Drive driveOf(const QList<Drive> &drives, const QString &path);

} // namespace platform
