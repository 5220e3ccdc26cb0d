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

#include <initializer_list>

namespace details {

inline const QString MemoFileName = QStringLiteral("Tarvo.det");
inline const QString MemoBackupName = QStringLiteral("Tarvo.dek");

// The memo line for a picture: its name, then every entry followed by '|'.
// A CR or LF inside the name or an entry would split the line in the file,
// so each one is written as a space.
QByteArray memoLine(const QByteArray &fileName, const QList<QByteArray> &entries);

// Appends `line` and CR LF to the memo file, creating it when missing. On
// failure the file keeps its previous content and `error` gets the reason.
// A memo name that is not a regular file (a link, a FIFO ...) or that has
// more than one name (a hard link) is not written.
bool appendMemoLine(const QString &memoPath, const QByteArray &line, QString *error);

// The memo file's lines as read, each with the bytes that ended it (CR LF,
// LF, a lone CR, or none for a last line without end). An edit changes the
// bytes of the one line it edits; every other line is written back byte for
// byte, in its own line-end style.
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

    void clear();
    void removeAt(qsizetype i);
    // The line keeps its own end. A CR or LF in `line` becomes a space, as
    // in memoLine().
    void replace(qsizetype i, const QByteArray &line);

    // The file's content: every line followed by its own end.
    QByteArray bytes() const;

  private:
    enum class End : quint8 { CrLf, Lf, Cr, None };
    QList<QByteArray> m_lines;
    QList<End> m_ends;
};

// The memo file as a MemoList. A missing file gives an empty list; so does
// one that cannot be read whole or is not a regular file, with the reason in
// `error`, so that nobody saves a list that lacks lines.
MemoList readMemoFile(const QString &memoPath, QString *error = nullptr);

// The memo file's lines without their ends, as readMemoFile() reads them.
QList<QByteArray> loadMemoList(const QString &memoPath, QString *error = nullptr);

struct RecallResult {
    // The entries of every matching line, in file order.
    QList<QByteArray> entries;
    int matchedLines = 0;
};

// Splits each line that contains `nameLookedFor` (case-sensitive, anywhere
// in the line) at '|'. A trailing '|' gives no empty entry. A missing memo
// file matches nothing; one that cannot be read (or is no regular file)
// matches nothing either, with the reason in `error`, as readMemoFile() says.
RecallResult recallDetails(const QString &memoPath, const QByteArray &nameLookedFor,
                           QString *error = nullptr);

// The lines that begin with `fileName`, '|' and "Exif|": the memo lines of
// Exif summaries, found by the picture's name as listed. A recall looks for
// them when no line holds the name in upper case, so that pictures named in
// lower case (as phones name them) get their summary back. A block's line
// has its "p" right after the name and is never one of them.
RecallResult recallExifLines(const QString &memoPath, const QByteArray &fileName);

// The name a recall looks for: the listed name in upper case, in the form a
// memo line holds it (fs::memoName()).
QByteArray recallKey(const QString &fileName);

// Replaces the memo file's content with `list.bytes()`.
// Whatever happens (a kill, a full disk, a folder without write access), the
// memo file afterwards holds either its old or its new content, whole. While
// it is rewritten the old content also bears the backup name. A backup left
// from before that differs from the memo file (or is no regular file) is kept
// under the first free name "<backup>.1", "<backup>.2", ...; it is never
// deleted. A memo name that is not a regular file is refused, and no name in
// the folder is ever opened through a link.
bool saveMemoFile(const QString &memoPath, const QString &backupPath, const MemoList &list,
                  QString *error);

// The same for `lines`, each followed by CR LF.
bool saveMemoList(const QString &memoPath, const QString &backupPath,
                  const QList<QByteArray> &lines, QString *error);

// At start-up, only when no memo name exists at all (not even a dangling
// link): puts a backup that is a regular file back as the memo file, by
// renaming it without replacing anything. Drops a backup that is the same as
// the memo file, and removes temporary files left by an interrupted save.
void recoverMemoFile(const QString &memoPath, const QString &backupPath);

} // namespace details
