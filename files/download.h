// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying the card's pictures into the target folder under numbers that carry
// on the folder's numbering.

#include <QHash>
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
// The card's pictures that are copied: JPEG files, "*.JPG" and "*.JPEG" in
// any letter case. Every copy is named "PIC", five digits, ".JPG".
inline const QStringList CardPatterns = {QStringLiteral("*.JPG"), QStringLiteral("*.JPEG")};

// A phone's or camera's HEIC/HEIF pictures, copied too when they lie in DCF
// folders, numbered in the same run as the JPEG pictures; a copy keeps its
// kind in its name ("PIC00014.HEIC").
inline const QStringList DcfHeicPatterns = {QStringLiteral("*.HEIC"), QStringLiteral("*.HEIF")};
bool isHeicName(const QString &name);

// The names of `names` that are card pictures (CardPatterns), in their order.
QStringList cardPictureNames(const QStringList &names);

// Raw files that a camera writes beside a JPEG picture of the same name when
// it shoots both (IMG_0007.JPG and IMG_0007.CR2): by their extensions, in any
// letter case. Their bytes are never read, only copied.
inline const QStringList RawExtensions = {
    QStringLiteral("CR2"), QStringLiteral("CR3"), QStringLiteral("NEF"), QStringLiteral("ARW"),
    QStringLiteral("DNG"), QStringLiteral("ORF"), QStringLiteral("RAF"), QStringLiteral("RW2"),
    QStringLiteral("PEF"), QStringLiteral("SRW")};
bool isRawName(const QString &name);

// The name a raw file copied with the picture `pictureNewName`
// ("PIC00013.JPG") gets: the picture's base and the raw file's extension in
// capitals, as the picture's own ".JPG" ("PIC00013.CR2" for IMG_0007.cr2).
QString rawNewName(const QString &pictureNewName, const QString &rawCardName);

struct SkippedPicture {
    QString cardName;
    QString newName;      // the name that was taken: the picture's, or its raw file's
    QString takenBy;      // the card file that got the name in this download; empty
                          // when the name was in the folder already
    QString notAFile;     // what the card entry is when it is no regular file ("a
                          // link", "a folder", "a pipe" ...); then no name was given
    QStringList rawNames; // the picture's raw files, which stayed on the card with it
};

struct DownloadOutcome {
    enum class Failure {
        None,
        LastNumberTooLarge, // beyond LastPictureNumber's 16 bits: nothing copied
        CopyFailed,         // a copy failed; it left no file behind
        NumberTooLong,      // a new number of more than five digits
        TargetUnreadable,   // the target folder could not be listed: nothing copied
    };

    QStringList copiedNames;    // new names of the pictures, in the order copied
    QStringList copiedRawNames; // new names of the raw files copied with them
    QList<SkippedPicture> skipped;
    Failure failure = Failure::None;
    QString failedCardName; // the card file at which it stopped
    QString error;          // what the file system said, for CopyFailed and TargetUnreadable

    int copied() const { return int(copiedNames.size()); }
    bool ok() const { return failure == Failure::None; }
};

// A picture folder of today's cards: three digits from 100 to 999 and five
// letters, digits or underscores ("100CANON", "101_FUJI"), in either case.
// A byte that is not UTF-8 counts as one of the five (a name garbled on a
// damaged card, or written in another code page), so that such a folder's
// pictures are not passed over.
bool isDcfFolderName(const QString &name);

// A DCF folder whose pictures could not be listed, and the system's reason.
struct UnreadFolder {
    QString name;
    QString why;
};

// What a download takes from the card folder.
struct CardPictures {
    // Relative to the card folder, in the order they are copied:
    // "PIC00001.JPG", or "100CANON/IMG_0001.JPG".
    QStringList names;
    // The raw files that go with a picture of `names` (its raw files of the
    // same name in its folder), by the picture's name; also relative to the
    // card folder.
    QHash<QString, QStringList> rawFiles;
    // The DCF folders the names come from, in order; empty when the pictures
    // lie in the card folder itself.
    QStringList dcfFolders;
    // Files of those DCF folders that are no JPEG pictures nor their raw
    // files (raw files without a picture, videos, sound notes); they stay on
    // the card.
    QStringList otherFiles;
    // DCF folders that could not be listed (no permission, a damaged
    // card's EIO): their pictures stay on the card.
    QList<UnreadFolder> unreadFolders;
    // DCF folders that are links: never followed, as links to pictures
    // are not.
    QStringList linkedFolders;
    // Why the card folder itself could not be listed; then nothing else is
    // set.
    QString error;

    bool inDcfFolders() const
    {
        return !dcfFolders.isEmpty() || !unreadFolders.isEmpty() || !linkedFolders.isEmpty();
    }
    // Whether every folder that holds the card's pictures could be read.
    bool complete() const { return error.isEmpty() && unreadFolders.isEmpty(); }
};

// Which of the card root's `subfolders` (sorted as the folder list sorts
// them) is the card folder: the first, where older cameras put their
// pictures. But a first folder with neither pictures nor DCF folders of its
// own gives way to a DCIM folder beside it, as on cards whose camera keeps
// a folder of its own that sorts before DCIM (AVF_INFO).
QString cardFolderName(const QString &cardRoot, const QStringList &subfolders);

// The card folder's pictures. `jpegNames` are its own JPEG files as the file
// list lists them; when there are any, they are the pictures, as a camera
// that writes PIC names lays its card out. Otherwise the pictures are the
// JPEG and HEIC files of the card folder's DCF folders
// (DCIM/100CANON/IMG_0001.JPG), folder after folder in name order and by
// name within each. Folders that
// are links are named in linkedFolders, folders that cannot be listed in
// unreadFolders; neither gives pictures. Either way a picture takes along the
// raw files of its folder that have its name before the extension, letter
// case aside (rawFiles); a raw file without a picture stays.
CardPictures cardPictures(const QString &cardFolder, const QStringList &jpegNames);

// Why the card folder `name` of the card's root folder `cardRoot` must not
// be read: it is a link that leads off the card. Empty when it may be read.
QString cardFolderRefusal(const QString &cardRoot, const QString &name);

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

// Copies `pictures` of `cardFolder` as the list of names above when they lie
// in the card folder. Pictures of DCF folders, whose names carry the camera's
// own numbers (IMG_0001.JPG reads as 0), are numbered 1, 2, 3 ... in their
// order instead: each picture copied takes the next number after
// `lastPictureNumber` whose name is free in the target folder, so that the
// copies carry on the folder's numbering without a gap and replace nothing.
// A HEIC picture among them is named with its own extension in capitals
// ("PIC00014.HEIC"); a number counts as taken when the target holds a
// picture of it under any of the three (.JPG, .HEIC, .HEIF).
// An entry that is no regular file, or is a link, is skipped without using a
// number.
//
// A picture's raw files (pictures.rawFiles) are copied with it under its new
// number (rawNewName()), staged and named as the pictures are, never
// replacing a file. Numbered in order, a picture with raw files takes the next
// number whose picture and raw names are all free; numbered by name, a
// picture whose picture or raw name is taken stays on the card with its raw
// files.
DownloadOutcome downloadPictures(const QString &cardFolder, const CardPictures &pictures,
                                 const QString &targetFolder, int lastPictureNumber);

// The one message that lists the skipped pictures and why; empty when none
// was skipped.
QString skippedMessage(const DownloadOutcome &outcome);

// The DCF folders whose pictures were not read, by name and why; empty when
// there are none.
QString unreadFoldersMessage(const CardPictures &pictures);

// The message at the end of a download from DCF folders that left something
// on the card: how many pictures came from which folders, the folders that
// were not read, how many other files stayed (by kind), and the skipped
// pictures. Empty when every file of the DCF folders was copied.
QString dcfEndMessage(const DownloadOutcome &outcome, const CardPictures &pictures);

// Why nothing was downloaded when LastPictureNumber does not fit.
QString lastNumberTooLargeMessage(const LastNumber &last);

} // namespace files
