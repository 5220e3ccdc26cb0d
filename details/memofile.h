#pragma once
// The memo file of memorized details: one line per memorized picture, the
// picture's file name followed by each details entry and a '|', lines ended
// by CR LF. Plain functions over bytes and paths; no widgets.

#include <QByteArray>
#include <QList>
#include <QString>

namespace details {

inline const QString MemoFileName = QStringLiteral("Tarvo.det");
inline const QString MemoBackupName = QStringLiteral("Tarvo.dek");

// The memo line for a picture: its name, then every entry followed by '|'.
// A CR or LF inside the name or an entry would split the line in the file,
// so each one is written as a space.
QByteArray memoLine(const QByteArray &fileName, const QList<QByteArray> &entries);

// Appends `line` and CR LF to the memo file, creating it when missing. On
// failure the file keeps its previous content and `error` gets the reason.
bool appendMemoLine(const QString &memoPath, const QByteArray &line, QString *error);

// The memo file's lines without their ends (CR LF, or a lone LF). A missing
// file gives an empty list; so does one that cannot be read whole, with the
// reason in `error`, so that nobody saves a list that lacks lines.
QList<QByteArray> loadMemoList(const QString &memoPath, QString *error = nullptr);

struct RecallResult {
    // The entries of every matching line, in file order.
    QList<QByteArray> entries;
    int matchedLines = 0;
};

// Splits each line that contains `nameLookedFor` (case-sensitive, anywhere
// in the line) at '|'. A trailing '|' gives no empty entry.
RecallResult recallDetails(const QString &memoPath, const QByteArray &nameLookedFor);

// The name a recall looks for: the listed name in upper case, as UTF-8.
QByteArray recallKey(const QString &fileName);

// Replaces the memo file's content with `lines`, each followed by CR LF.
// Whatever happens (a kill, a full disk, a folder without write access), the
// memo file afterwards holds either its old or its new content, whole. While
// it is rewritten the old content also bears the backup name. A backup left
// from before that differs from the memo file is kept under the first free
// name "<backup>.1", "<backup>.2", ...; it is never deleted.
bool saveMemoList(const QString &memoPath, const QString &backupPath,
                  const QList<QByteArray> &lines, QString *error);

// At start-up: puts a backup without a memo file back as the memo file, drops
// a backup that is the same as the memo file, and removes temporary files
// left by an interrupted save.
void recoverMemoFile(const QString &memoPath, const QString &backupPath);

} // namespace details
