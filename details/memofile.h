// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memo file of memorized details: one line per memorized picture, the
// picture's file name followed by each details entry and a '|', lines ended
// by CR LF. Plain functions over bytes and paths; no widgets.
//
// The memo file lies in whatever folder the program was started in, so its
// name there is outside input: only a regular file of that name is read or
// written, never a symbolic link, a FIFO or a device in its place.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <initializer_list>

namespace details {

inline const QString MemoFileName = QStringLiteral("Tarvo.det");
inline const QString MemoBackupName = QStringLiteral("Tarvo.dek");

// Every writer of the memo file (memorizing, the rewrite of a rename or an
// erase, the recovery at start-up; another window of the program or a script
// as well) holds an exclusive flock(2) on "<memo file>.lock" beside it while
// it writes, e.g. `flock Tarvo.det.lock -c 'cat more >> Tarvo.det'`. The
// lock lies on a file of its own because a rewrite puts a new file in the
// memo file's place (so that a kill leaves the old or the new content
// whole): a lock on the memo file itself would stay with the replaced file,
// and a writer that waited for it would append to a file nobody reads. The
// lock file is never removed or replaced.
QString memoLockPath(const QString &memoPath);
// How long a writer waits for another's lock before it gives up and says so.
inline std::chrono::milliseconds memoLockPatience{5000};

// The memo line for a picture: its name, then every entry followed by '|'.
// A CR or LF inside the name or an entry would split the line in the file,
// so each one is written as a space.
QByteArray memoLine(const QByteArray &fileName, const QList<QByteArray> &entries);

// The outcome of a change of the memo file. A failure is logged under
// tarvo.files with the memo file's name and the reason.
struct MemoChange {
    bool ok = false;
    QString error; // why not, in words, when not ok
};

// Appends `line` and CR LF to the memo file, creating it when missing, under
// the memo file's lock. On failure the file keeps its previous content and
// the error says why. A memo name that is not a regular file (a link, a
// FIFO ...) or that has more than one name (a hard link) is not written. In
// a folder where no lock file can be made (no write access) nobody can
// rewrite the memo file, and the line is appended without the lock.
MemoChange appendMemoLine(const QString &memoPath, const QByteArray &line);

// The memo file's lines as read, each with the bytes that ended it (CR LF,
// LF, a lone CR, or none for a last line without end). An edit changes the
// bytes of the one line it edits; every other line is written back byte for
// byte, in its own line-end style.
//
// A list read from the memo file remembers its edits: the line each one
// changed (its bytes as read, and which of the lines with those bytes it
// was) and what became of it. saveMemoFile() makes the same edits on the
// file's content as it is when it saves, so that lines another program
// appended or changed in between are kept.
class MemoList
{
  public:
    MemoList() = default;
    // Lines ended by CR LF, as the program writes them.
    MemoList(std::initializer_list<QByteArray> lines);
    static MemoList fromLines(const QList<QByteArray> &lines);
    static MemoList fromBytes(const QByteArray &content);

    // The lines without their ends, in file order.
    const QList<QByteArray> &lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QByteArray &at(qsizetype i) const { return m_lines.at(i); }

    // An empty list that is no longer the file's: saving it writes it whole.
    void clear();
    void removeAt(qsizetype i);
    // The line keeps its own end. A CR or LF in `line` becomes a space, as
    // in memoLine().
    void replace(qsizetype i, const QByteArray &line);
    // Puts `line` (ended by CR LF) at index `i` (at the end when `i` is past
    // it). On the file's content as saved it goes to the same index, or at
    // the end when the content has fewer lines by then. A CR or LF in
    // `line` becomes a space.
    void insert(qsizetype i, const QByteArray &line);

    // The file's content: every line followed by its own end.
    QByteArray bytes() const;

    // Whether the list is the memo file's content as read (readMemoFile()),
    // with the edits made since.
    bool isFromFile() const { return m_fromFile; }
    bool isEdited() const { return !m_edits.isEmpty(); }

    // Makes this list's edits, in their order, on `content` (a list read
    // from the file later). An edit whose line is no longer there is left
    // out: the line it changed or removed is gone already. How many were
    // made.
    int replayEdits(MemoList &content) const;

  private:
    friend struct MemoFileAccess;
    enum class End : quint8 { CrLf, Lf, Cr, None };
    enum class EditKind : quint8 { Replaced, Removed, Inserted };
    struct Edit {
        QByteArray was;       // the line's bytes before the edit (none for an insert)
        qsizetype occurrence; // how many lines before it had the same bytes;
                              // for an insert, its index
        EditKind kind;
        QByteArray becomes; // the new bytes, when not removed
    };
    void remember(qsizetype i, EditKind kind, const QByteArray &becomes);
    void placeLine(qsizetype at, const QByteArray &text);
    QList<QByteArray> m_lines;
    QList<End> m_ends;
    QList<Edit> m_edits;
    bool m_fromFile = false;
};

struct MemoRead {
    MemoList list;
    QString error; // why the file could not be read; empty when it could
    bool ok() const { return error.isEmpty(); }
};

// The memo file as a MemoList. A missing file gives an empty list (which is
// the file's: nothing memorized); so does one that cannot be read whole or is
// not a regular file, with the reason in the error, but that list is not the
// file's, so that nobody saves a list that lacks lines.
MemoRead readMemoFile(const QString &memoPath);

// The memo file's lines without their ends, as readMemoFile() reads them;
// none when it cannot be read (readMemoFile() says why).
QList<QByteArray> loadMemoList(const QString &memoPath);

struct RecallResult {
    // The entries of every matching line: the picture's own lines first,
    // then the others, each in file order.
    QList<QByteArray> entries;
    int matchedLines = 0;
    // Of them, the lines that begin with the picture's own name.
    int ownLines = 0;
    // Why nothing could be looked for: the memo file is there but cannot be
    // read (or is no regular file). Empty when it was read, or is missing.
    QString error;
};

// Splits each matching line at '|'. A trailing '|' gives no empty entry.
//
// A block's line matches when it contains `nameLookedFor` anywhere
// (case-sensitive). An Exif line ("NAME|Exif|...", the program's own form,
// see exifEntries()) matches only when NAME is exactly `nameLookedFor` or
// one of `ownNames`: its details hold no name, and another picture's would
// give nonsense. A line that begins with the name looked for (an Exif line
// of the picture, or a block line with the block's "p" right after the name)
// is the picture's own and comes before the lines that only contain it.
//
// A missing memo file matches nothing; one that cannot be read (or is no
// regular file) matches nothing either, with the reason in the result's
// error, as readMemoFile() says.
RecallResult recallDetails(const QString &memoPath, const QByteArray &nameLookedFor,
                           const QList<QByteArray> &ownNames = {});

// The recall for the picture listed as `fileName`: the name looked for is
// recallKey(); the Exif lines of the name as listed are the picture's as
// well, so that pictures named in lower case (as phones name them) get their
// summary back.
RecallResult recallPicture(const QString &memoPath, const QString &fileName);

// The name a recall looks for: the listed name in upper case, in the form a
// memo line holds it (fs::memoName()).
QByteArray recallKey(const QString &fileName);

// Saves the list under the memo file's lock. A list read from the memo file
// (MemoList::isFromFile()) is not written as it stands: its edits are made on
// the file's content as it is now, read again under the lock, and that is
// written, so no line that another program added meanwhile is lost; when
// none of them changes anything nothing is written. Any other list replaces
// the content whole.
//
// When the lock cannot be had (another program holds it longer than
// memoLockPatience, or the lock file is no regular file) or the file cannot
// be read again, nothing is written and the error says why.
//
// Whatever happens (a kill, a full disk, a folder without write access), the
// memo file afterwards holds either its old or its new content, whole. While
// it is rewritten the old content also bears the backup name. A backup left
// from before that differs from the memo file (or is no regular file) is kept
// under the first free name "<backup>.1", "<backup>.2", ...; it is never
// deleted. A memo name that is not a regular file is refused, and no name in
// the folder is ever opened through a link.
struct MemoSave {
    bool ok = false;
    QString error;    // why not, in words, when not ok (logged under tarvo.files)
    MemoList written; // the list as now in the file, when ok
};
MemoSave saveMemoFile(const QString &memoPath, const QString &backupPath, const MemoList &list);

// The same for `lines`, each followed by CR LF.
MemoSave saveMemoList(const QString &memoPath, const QString &backupPath,
                      const QList<QByteArray> &lines);

// At start-up, only when no memo name exists at all (not even a dangling
// link): puts a backup that is a regular file back as the memo file, by
// renaming it without replacing anything. Drops a backup that is the same as
// the memo file, and removes temporary files left by an interrupted save.
// All under the memo file's lock, taken only when there is something to do;
// while another program holds it (its save is running) nothing is touched.
void recoverMemoFile(const QString &memoPath, const QString &backupPath);

} // namespace details
