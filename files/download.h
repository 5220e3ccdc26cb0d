#pragma once
// Copying the card's pictures into the target folder under numbers that carry
// on the folder's numbering.

#include <QList>
#include <QString>
#include <QStringList>

namespace files {

struct LastNumber;

inline const QString DownloadErrorText =
    QStringLiteral("No FlashPath Disk in Drive. Nothing to download");
inline const QString DownloadErrorTitle = QStringLiteral("ERROR!!");
inline const QString WaitText = QStringLiteral("    WAIT");
inline const QString DoneText = QStringLiteral("    DONE");
inline const QString PicturePattern = QStringLiteral("PIC*.JPG");
inline const QString JpegPattern = QStringLiteral("*.JPG");

struct SkippedPicture {
    QString cardName;
    QString newName;
    QString takenBy; // the card file that got the name in this download; empty
                     // when the name was in the folder already
    QString notAFile; // what the card entry is when it is no regular file ("a
                      // link", "a folder", "a pipe" ...); then no name was given
};

struct DownloadOutcome {
    enum class Failure {
        None,
        LastNumberTooLarge, // beyond LastPictureNumber's 16 bits: nothing copied
        CopyFailed,         // a copy failed; it left no file behind
        NumberTooLong,      // a new number of more than five digits
    };

    QStringList copiedNames; // new names, in the order copied
    QList<SkippedPicture> skipped;
    Failure failure = Failure::None;
    QString failedCardName; // the card file at which it stopped
    QString error;          // what the file system said, for CopyFailed

    int copied() const { return int(copiedNames.size()); }
    bool ok() const { return failure == Failure::None; }
};

// Copies the card files `cardNames` (in list order) of `cardFolder` into
// `targetFolder`, each under the name newPictureName(lastPictureNumber + its
// picture number). No file is ever replaced: a card file whose new name is
// taken, ignoring letter case, is skipped, and so is a card entry that is
// not a regular file or is a link (it is never opened through the link, nor
// opened at all when it is a device). The first failure ends the
// download; what was copied before it stays. A `lastPictureNumber` outside
// 0..32767 copies nothing.
DownloadOutcome downloadPictures(const QString &cardFolder, const QStringList &cardNames,
                                 const QString &targetFolder, int lastPictureNumber);

// The one message that lists the skipped pictures and why; empty when none
// was skipped.
QString skippedMessage(const DownloadOutcome &outcome);

// Why nothing was downloaded when LastPictureNumber does not fit.
QString lastNumberTooLargeMessage(const LastNumber &last);

} // namespace files
