// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/download.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <deque>
#include <vector>

#include "files/picturenames.h"
#include "fs/fileio.h"
#include "fs/filenames.h"
#include "fs/fileops.h"
#include "fs/listing.h"
#include "platform/platform.h"

namespace files {

namespace {

// A list of names that stays short enough for a message box: the first
// ones, then how many more there are.
constexpr qsizetype MaxListed = 15;

// Up to MaxListed names are returned as given; 20 names give the first 15 and "and 5 more".
QStringList capped(const QStringList &names)
{
    if (names.size() <= MaxListed)
        return names;
    QStringList shown = names.first(MaxListed);
    shown << QStringLiteral("and %1 more").arg(names.size() - MaxListed);
    return shown;
}

// A raw file staged with its picture.
struct PendingRaw {
    // Staged in the target folder and still unnamed until commit() gives it newName.
    fs::StagedCopy copy;
    // The raw file's path relative to the card folder, as the skip messages name it.
    QString cardName;
    // The picture's new name with its extension replaced by the raw file's, upper-cased.
    QString newName;
};

// One picture and its raw files, which move through the batch together. The raw files are named
// only after the picture itself got its name.
struct Pending {
    fs::StagedCopy copy;
    QString cardName;
    QString newName;
    std::vector<PendingRaw> raws; // named after the picture, only when it was
};

// How the card's pictures get their new numbers.
enum class Numbering {
    ByName,  // the picture number of the card file's name
    InOrder, // 1, 2, 3 ... in list order, passing over names already taken
};

// Gives each card picture a new name, stages its copy (and its raw files' copies) in the target
// folder, and names the copies batch by batch. A picture whose own name or whose raw files' names
// are taken is skipped and reported, never overwritten. The first copy error ends the download,
// after the pictures staged before it have been named. The outcome lists what was copied, what was
// skipped, and the failure, if any.
DownloadOutcome download(const QString &cardFolder, const QStringList &cardNames,
                         const QHash<QString, QStringList> &rawFiles, const QString &targetFolder,
                         int lastPictureNumber, Numbering numbering)
{
    DownloadOutcome outcome;
    // Checked before anything is read, so a number out of range copies nothing.
    if (lastPictureNumber < 0 || lastPictureNumber > MaxLastPictureNumber) {
        outcome.failure = DownloadOutcome::Failure::LastNumberTooLarge;
        return outcome;
    }
    // Names the folder held at the start (letter case folded) and the card
    // file that got each name in this download. A folder that cannot be
    // listed cannot tell which numbers are free.
    const fs::Listing targetNames = fs::listAllNames(targetFolder);
    if (!targetNames.ok()) {
        outcome.failure = DownloadOutcome::Failure::TargetUnreadable;
        outcome.error = targetNames.error;
        return outcome;
    }
    QSet<QString> existing;
    for (const QString &name : targetNames.names)
        existing.insert(name.toCaseFolded());
    // Maps each folded new name to the card file that got it. Only pictures and raw files whose
    // staging succeeded are entered.
    QHash<QString, QString> given;

    // Copies wait in a batch, unnamed, while the disk writes them out; then
    // the batch is flushed and named in list order. Every picture is on the
    // disk before its name appears, at the cost of one flush per batch rather
    // than one per picture.
    constexpr qsizetype MaxBatchFiles = 64;
    // 512 MiB. A batch is flushed once it holds 64 files or this many bytes, whichever comes
    // first.
    constexpr qint64 MaxBatchBytes = qint64(512) << 20;
    std::deque<Pending> batch;
    qsizetype batchFiles = 0;
    qint64 batchBytes = 0;
    auto fail = [&](const QString &cardName, const QString &error) {
        outcome.failure = DownloadOutcome::Failure::CopyFailed;
        outcome.failedCardName = cardName;
        outcome.error = error;
    };
    // Flushes every staged copy of the batch in one call, then commits the pictures in list order,
    // each followed by its raw files. It returns false after recording the first failed commit.
    // The callers that stop on an error call it first, so that what was staged before gets its
    // name; they record their own failure only when the flush succeeds.
    auto flushBatch = [&]() {
        QList<fs::StagedCopy *> copies;
        for (Pending &p : batch) {
            copies.append(&p.copy);
            for (PendingRaw &raw : p.raws)
                copies.append(&raw.copy);
        }
        fs::StagedCopy::flushAll(copies);
        batchFiles = 0;
        batchBytes = 0;
        while (!batch.empty()) {
            // Taken off the front before its commit, so clearing the batch on a failure leaves out
            // only the pictures after it.
            Pending p = std::move(batch.front());
            batch.pop_front();
            fs::CopyOutcome committed = p.copy.commit(fs::joinPath(targetFolder, p.newName));
            switch (committed.result) {
            case fs::CopyResult::Copied:
                outcome.copiedNames.append(p.newName);
                break;
            case fs::CopyResult::TargetExists: {
                // Someone else took the name meanwhile: the raw files stay
                // with the picture.
                QStringList raws;
                for (const PendingRaw &raw : p.raws)
                    raws.append(raw.cardName);
                outcome.skipped.append({p.cardName, p.newName, QString(), QString(), raws});
                // The continue passes over the raw loop below, so the raw files of a skipped
                // picture are not named.
                continue;
            }
            case fs::CopyResult::Failed:
                // The later ones of the batch are dropped unnamed.
                batch.clear();
                fail(p.cardName, committed.error);
                return false;
            }
            // A raw file whose name another took meanwhile is skipped alone; its picture stays
            // downloaded.
            for (PendingRaw &raw : p.raws) {
                committed = raw.copy.commit(fs::joinPath(targetFolder, raw.newName));
                switch (committed.result) {
                case fs::CopyResult::Copied:
                    outcome.copiedRawNames.append(raw.newName);
                    continue;
                case fs::CopyResult::TargetExists:
                    outcome.skipped.append({raw.cardName, raw.newName, QString(), QString(), {}});
                    continue;
                // Breaking out of the switch reaches the failure below; the other cases go on with
                // the next raw file.
                case fs::CopyResult::Failed:
                    break;
                }
                batch.clear();
                fail(raw.cardName, committed.error);
                return false;
            }
        }
        return true;
    };

    // A name is free when the folder did not hold it and no card file got it.
    auto isFree = [&](const QString &name) {
        const QString folded = name.toCaseFolded();
        return !existing.contains(folded) && !given.contains(folded);
    };

    // A number is free for a picture when no picture of the target has it,
    // whatever its kind.
    auto numberTaken = [&](const QString &jpegName) {
        for (const char *kind : {"", "HEIC", "HEIF"}) {
            const QString name =
                *kind ? rawNewName(jpegName, QLatin1String(".") + QLatin1String(kind)) : jpegName;
            if (existing.contains(name.toCaseFolded()))
                return true;
        }
        return false;
    };
    // The next number tried in InOrder numbering. It only grows: past each number found taken, and
    // by one after each picture staged. A skipped picture leaves the number for the next one.
    int nextInOrder = 1;
    for (const QString &cardName : cardNames) {
        const QStringList raws = rawFiles.value(cardName);
        const bool heic = isHeicName(cardName);
        auto rawsFree = [&](const QString &newName) {
            return std::all_of(raws.cbegin(), raws.cend(), [&](const QString &raw) {
                return isFree(rawNewName(newName, raw));
            });
        };
        QString newName;
        if (numbering == Numbering::InOrder) {
            // Ends at the first number whose picture name is taken in no kind and whose raw names
            // are free. It also ends when newPictureName() gives no name because the number has
            // become too long.
            for (;; ++nextInOrder) {
                newName = newPictureName(double(lastPictureNumber) + nextInOrder);
                if (newName.isEmpty() || (!numberTaken(newName) && rawsFree(newName)))
                    break;
            }
            // A HEIC picture keeps its own kind: the number's name takes the card file's
            // extension, upper-cased.
            if (heic && !newName.isEmpty())
                newName = rawNewName(newName, cardName);
        } else {
            // The card name's picture number is added to the folder's last number. The sum is a
            // double, so it cannot overflow an int before newPictureName() sees it.
            newName = newPictureName(double(lastPictureNumber) + pictureNumber(cardName));
        }
        // When the flush itself fails, its copy error becomes the outcome's failure instead of
        // NumberTooLong.
        if (newName.isEmpty()) {
            if (flushBatch()) {
                outcome.failure = DownloadOutcome::Failure::NumberTooLong;
                outcome.failedCardName = cardName;
            }
            return outcome;
        }
        const QString folded = newName.toCaseFolded();
        // Checked before the folder's names, so a clash within this download names the card file
        // that got the name first.
        if (const auto it = given.constFind(folded); it != given.constEnd()) {
            outcome.skipped.append({cardName, newName, it.value(), QString(), raws});
            continue;
        }
        if (existing.contains(folded)) {
            outcome.skipped.append({cardName, newName, QString(), QString(), raws});
            continue;
        }
        // Numbered by name, a pair whose raw name is taken keeps together on
        // the card rather than come apart.
        if (const auto taken =
                std::find_if(raws.cbegin(), raws.cend(),
                             [&](const QString &raw) { return !isFree(rawNewName(newName, raw)); });
            taken != raws.cend()) {
            const QString rawName = rawNewName(newName, *taken);
            outcome.skipped.append(
                {cardName, rawName, given.value(rawName.toCaseFolded()), QString(), raws});
            continue;
        }
        // Copied into the target folder without a name of its own. An entry that is no regular
        // file gives notAFile() and is skipped; any other error stops the download.
        fs::StagedCopy copy =
            fs::StagedCopy::stage(fs::joinPath(cardFolder, cardName), targetFolder);
        if (!copy.isValid() && !copy.notAFile().isEmpty()) {
            outcome.skipped.append({cardName, newName, QString(), copy.notAFile(), raws});
            continue;
        }
        if (!copy.isValid()) {
            if (flushBatch())
                fail(cardName, copy.error());
            return outcome;
        }
        Pending pending{std::move(copy), cardName, newName, {}};
        // The picture's bytes plus those of its raw files count towards the batch's limit.
        qint64 bytes = pending.copy.size();
        for (const QString &raw : raws) {
            fs::StagedCopy rawCopy =
                fs::StagedCopy::stage(fs::joinPath(cardFolder, raw), targetFolder);
            // Its name is not entered into given, so it blocks nothing later.
            if (!rawCopy.isValid() && !rawCopy.notAFile().isEmpty()) {
                // A link or the like named as a raw file: the picture goes
                // on alone.
                outcome.skipped.append(
                    {raw, rawNewName(newName, raw), QString(), rawCopy.notAFile(), {}});
                continue;
            }
            // This picture is not in the batch yet, so its staged copies are discarded here, and
            // the flush names only the pictures before it.
            if (!rawCopy.isValid()) {
                pending.copy.discard();
                for (PendingRaw &staged : pending.raws)
                    staged.copy.discard();
                if (flushBatch())
                    fail(raw, rawCopy.error());
                return outcome;
            }
            bytes += rawCopy.size();
            pending.raws.push_back(PendingRaw{std::move(rawCopy), raw, rawNewName(newName, raw)});
        }
        // Names are entered only once the picture and its raw files are all staged, so a skipped
        // or failed picture holds no name.
        given.insert(folded, cardName);
        for (const PendingRaw &raw : pending.raws)
            given.insert(raw.newName.toCaseFolded(), raw.cardName);
        ++nextInOrder;
        batchFiles += qsizetype(1 + pending.raws.size());
        batchBytes += bytes;
        batch.push_back(std::move(pending));
        // A failed flush has already recorded its failure.
        if ((batchFiles >= MaxBatchFiles || batchBytes >= MaxBatchBytes) && !flushBatch())
            return outcome;
    }
    // The last batch; its result is already in the outcome.
    flushBatch();
    return outcome;
}

// The part of a name before its extension (its last dot), letter case
// folded.
QString foldedStem(const QString &name)
{
    // "IMG_0007.JPG" gives "img_0007". A name without a dot is folded whole, and one whose only
    // dot leads gives an empty stem.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)).toCaseFolded();
}

// Pairs `pictures` with the raw files among `files` (names of one folder, no
// folders among them, in list order) that have a picture's name before the
// extension; `prefix` is the folder's path relative to the card folder. Gives
// the raw files that were paired.
QSet<QString> pairRawFiles(const QString &prefix, const QStringList &pictures,
                           const QStringList &files, CardPictures &card)
{
    // Only raw names are grouped, and each stem keeps them in the order of `files`.
    QHash<QString, QStringList> rawsByStem;
    for (const QString &name : files) {
        if (isRawName(name))
            rawsByStem[foldedStem(name)].append(name);
    }
    QSet<QString> paired;
    if (rawsByStem.isEmpty())
        return paired;
    for (const QString &picture : pictures) {
        // Two pictures of one name (IMG_1.JPG, IMG_1.jpeg): the first has them.
        const QStringList raws = rawsByStem.take(foldedStem(picture));
        if (raws.isEmpty())
            continue;
        // Keyed by the picture's path relative to the card folder, which is the card name
        // download() looks up in rawFiles.
        QStringList &list = card.rawFiles[prefix + picture];
        for (const QString &raw : raws) {
            list.append(prefix + raw);
            paired.insert(raw);
        }
    }
    return paired;
}

// Whether `name` in `folder` is a folder (or a link to one).
bool isFolderEntry(const QString &folder, const QString &name)
{
    // Links are followed, so a link to a folder counts as a folder.
    return fs::lookAt(fs::joinPath(folder, name), fs::Links::Follow).isFolder();
}

} // namespace

bool isHeicName(const QString &name)
{
    // Only the part after the last '/' is matched, so "100CANON/IMG_0001.HEIC" is judged by its
    // file name.
    return fs::matchesAny(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1), DcfHeicPatterns);
}

bool isRawName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the first character of the last path component. So ".CR2" and
    // "100CANON/.CR2" are no raw names, while "100CANON/img_1.cr2" is one; the extension is
    // compared without regard to case.
    return dot > 0 && dot > name.lastIndexOf(QLatin1Char('/')) + 1 &&
           RawExtensions.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

QString rawNewName(const QString &pictureNewName, const QString &rawCardName)
{
    // Picture "00000123.JPG" and raw "IMG_0123.cr2" give "00000123.CR2". When the picture name has
    // no dot, left(-1) keeps the whole name and the extension is appended.
    const qsizetype dot = pictureNewName.lastIndexOf(QLatin1Char('.'));
    return pictureNewName.left(dot) + QLatin1Char('.') +
           rawCardName.mid(rawCardName.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
}

DownloadOutcome downloadPictures(const QString &cardFolder, const QStringList &cardNames,
                                 const QString &targetFolder, int lastPictureNumber)
{
    return download(cardFolder, cardNames, {}, targetFolder, lastPictureNumber, Numbering::ByName);
}

DownloadOutcome downloadPictures(const QString &cardFolder, const CardPictures &pictures,
                                 const QString &targetFolder, int lastPictureNumber)
{
    // Pictures found in DCF folders are numbered in list order; a flat list of names keeps the
    // numbers its names carry.
    return download(cardFolder, pictures.names, pictures.rawFiles, targetFolder, lastPictureNumber,
                    pictures.inDcfFolders() ? Numbering::InOrder : Numbering::ByName);
}

QStringList cardPictureNames(const QStringList &names)
{
    QStringList pictures;
    for (const QString &name : names) {
        if (fs::matchesAny(name, CardPatterns))
            pictures.append(name);
    }
    return pictures;
}

bool isDcfFolderName(const QString &name)
{
    // Eight characters: a digit 1–9, two digits, then five letters, digits or '_'. "100CANON"
    // passes; "099CANON" and "100CAN-N" do not.
    if (name.size() != 8 || name.at(0) < u'1' || name.at(0) > u'9')
        return false;
    for (qsizetype i = 1; i < 3; ++i) {
        if (name.at(i) < u'0' || name.at(i) > u'9')
            return false;
    }
    for (qsizetype i = 3; i < 8; ++i) {
        const char16_t c = name.at(i).unicode();
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'a' && c <= u'z') || c == u'_' ||
                        (c >= 0xDC80 && c <= 0xDCFF); // a byte that is not UTF-8
        if (!ok)
            return false;
    }
    return true;
}

QString cardFolderName(const QString &cardRoot, const QStringList &subfolders)
{
    // The first subfolder is taken when it holds card pictures itself or holds DCF folders.
    // Otherwise one named DCIM, in any letter case, is taken, and failing that the first again. No
    // subfolders give an empty name.
    if (subfolders.isEmpty())
        return QString();
    const QString first = subfolders.constFirst();
    const QString firstPath = fs::joinPath(cardRoot, first);
    if (!fs::listFiles(firstPath, CardPatterns).names.isEmpty() ||
        cardPictures(firstPath, {}).inDcfFolders())
        return first;
    for (const QString &name : subfolders) {
        if (name.compare(QLatin1String("DCIM"), Qt::CaseInsensitive) == 0)
            return name;
    }
    return first;
}

CardPictures cardPictures(const QString &cardFolder, const QStringList &jpegNames)
{
    CardPictures card;
    // When a list of pictures is given, the folder is flat, and only its raw names that are
    // neither hidden nor folders can be paired.
    if (!jpegNames.isEmpty()) {
        // The raw files beside them come along.
        fs::Listing entries = fs::listAllNames(cardFolder);
        if (!entries.ok()) {
            card.error = entries.error;
            return card;
        }
        fs::sortNames(entries.names);
        QStringList files;
        for (const QString &name : std::as_const(entries.names)) {
            if (!name.startsWith(QLatin1Char('.')) && isRawName(name) &&
                !isFolderEntry(cardFolder, name))
                files.append(name);
        }
        card.names = jpegNames;
        // The paired set is not needed here, since otherFiles stays empty in this mode.
        pairRawFiles(QString(), jpegNames, files, card);
        return card;
    }
    // By the bytes of the names, so that a folder or file whose name is not
    // UTF-8 is read under its own name.
    fs::Listing entries = fs::listAllNames(cardFolder);
    if (!entries.ok()) {
        card.error = entries.error;
        return card;
    }
    fs::sortNames(entries.names);
    // Otherwise the card folder is scanned for DCF folders, in sorted order.
    for (const QString &name : std::as_const(entries.names)) {
        if (!isDcfFolderName(name))
            continue;
        const QString dcf = fs::joinPath(cardFolder, name);
        // The entry itself is looked at, as the link test below needs. A link is never read, and
        // it is reported only when it leads to a folder.
        const fs::EntryInfo entry = fs::lookAt(dcf);
        if (!entry.exists()) {
            card.unreadFolders.append({name, fs::describeErrno(entry.errorCode)});
            continue;
        }
        if (entry.isLink()) {
            if (fs::lookAt(dcf, fs::Links::Follow).isFolder())
                card.linkedFolders.append(name);
            continue;
        }
        // A file with a DCF folder's name is passed over without a word.
        if (!entry.isFolder())
            continue;
        const fs::Listing jpegs = fs::listFiles(dcf, CardPatterns + DcfHeicPatterns);
        // Listed in full only when the pictures could be listed; otherwise the pictures' error
        // stands for both.
        const fs::Listing all = jpegs.ok() ? fs::listAllNames(dcf) : jpegs;
        if (!all.ok()) {
            card.unreadFolders.append({name, all.error});
            continue;
        }
        // Only folders read in full are counted as read, and only their pictures are downloaded.
        card.dcfFolders.append(name);
        for (const QString &jpeg : jpegs.names)
            card.names.append(name + QLatin1Char('/') + jpeg);
        // The raw files of its pictures come along; everything else but
        // folders stays on the card.
        QStringList others;
        // Hidden entries and folders are left out. The pictures themselves stay in the list until
        // the check below.
        for (const QString &other : all.names) {
            if (!other.startsWith(QLatin1Char('.')) && !isFolderEntry(dcf, other))
                others.append(other);
        }
        fs::sortNames(others);
        const QSet<QString> paired =
            pairRawFiles(name + QLatin1Char('/'), jpegs.names, others, card);
        // Whatever is neither a picture nor a paired raw file is reported as staying on the card.
        for (const QString &other : std::as_const(others)) {
            if (!jpegs.names.contains(other) && !paired.contains(other))
                card.otherFiles.append(name + QLatin1Char('/') + other);
        }
    }
    return card;
}

QString cardFolderRefusal(const QString &cardRoot, const QString &name)
{
    // An empty answer lets the folder be read, and an entry that is not a link always passes.
    const QString path = fs::joinPath(cardRoot, name);
    const fs::EntryInfo entry = fs::lookAt(path);
    if (!entry.isLink())
        return QString();
    // A link that stays on the card is a folder of the card.
    const QString root = fs::resolvedPath(cardRoot);
    const QString target = fs::resolvedPath(path);
    // A target inside the root passes. The '/' is added so that "/mnt/card2" does not count as
    // inside "/mnt/card", and it is not doubled when the root is "/". A link that cannot be
    // resolved is refused as leading nowhere.
    if (!root.isEmpty() && !target.isEmpty() &&
        (target == root ||
         target.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'))))
        return QString();
    return QStringLiteral("The card's folder %1 is a link that leads off the card (to %2): it "
                          "is not read.")
        .arg(fs::displayName(name),
             target.isEmpty() ? QStringLiteral("nowhere") : fs::displayName(target));
}

namespace {

// A skipped card file as the messages name it: its path, and the raw files
// that stayed with it ("100CANON/IMG_0007.JPG (with IMG_0007.CR2)").
QString skippedName(const SkippedPicture &s)
{
    // Raw files are shown by their last path component only.
    QString text = fs::displayName(s.cardName);
    if (!s.rawNames.isEmpty()) {
        QStringList raws;
        for (const QString &raw : s.rawNames)
            raws << fs::displayName(raw.section(QLatin1Char('/'), -1));
        text += QStringLiteral(" (with %1)").arg(raws.join(QStringLiteral(", ")));
    }
    return text;
}

// How many files of each kind, by extension: "2 CR2, 1 MOV".
QString countsByKind(const QStringList &paths)
{
    // A QMap, so the kinds come out sorted by extension. A name without a dot, or with only a
    // leading one, counts as "without extension".
    QMap<QString, int> kinds;
    for (const QString &path : paths) {
        const QString name = path.section(QLatin1Char('/'), -1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        kinds[dot > 0 ? fs::displayName(name.mid(dot + 1).toUpper())
                      : QStringLiteral("without extension")]++;
    }
    QStringList counts;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        counts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    return counts.join(QStringLiteral(", "));
}

} // namespace

QString skippedMessage(const DownloadOutcome &outcome)
{
    // An empty notAFile means the name was taken; any other value marks an entry that is no
    // regular file.
    QList<const SkippedPicture *> taken, notFiles;
    for (const SkippedPicture &s : outcome.skipped)
        (s.notAFile.isEmpty() ? taken : notFiles).append(&s);

    // A card full of pictures numbered 0 would make a box taller than the
    // screen.
    QStringList parts;
    auto list = [&](const QString &heading, const QList<const SkippedPicture *> &skipped,
                    auto line) {
        // At most MaxListed lines go below the heading, then a line saying how many more there
        // are.
        QString text = heading;
        for (qsizetype i = 0; i < skipped.size() && i < MaxListed; ++i)
            text += QLatin1Char('\n') + line(*skipped.at(i));
        if (skipped.size() > MaxListed)
            text += QStringLiteral("\nand %1 more").arg(skipped.size() - MaxListed);
        parts << text;
    };
    if (const qsizetype count = taken.size()) {
        list(count == 1 ? QStringLiteral("1 picture was not downloaded, because its new name "
                                         "was taken:")
                        : QStringLiteral("%1 pictures were not downloaded, because their new "
                                         "names were taken:")
                              .arg(count),
             taken, [](const SkippedPicture &s) {
                 // An empty takenBy means the folder held the name before the download; otherwise
                 // the named card file got it first.
                 if (s.takenBy.isEmpty())
                     return QStringLiteral("%1: %2 is already in the folder")
                         .arg(skippedName(s), s.newName);
                 return QStringLiteral("%1: %2 went to %3, which has the same number")
                     .arg(skippedName(s), s.newName, fs::displayName(s.takenBy));
             });
    }
    if (const qsizetype count = notFiles.size()) {
        list(count == 1 ? QStringLiteral("1 card entry was not downloaded, because it is not a "
                                         "picture file:")
                        : QStringLiteral("%1 card entries were not downloaded, because they are "
                                         "not picture files:")
                              .arg(count),
             notFiles, [](const SkippedPicture &s) {
                 return QStringLiteral("%1 is %2").arg(skippedName(s), s.notAFile);
             });
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString unreadFoldersMessage(const CardPictures &pictures)
{
    QStringList parts;
    // One folder gets a sentence of its own; several are listed one per line, capped.
    if (const qsizetype count = pictures.unreadFolders.size(); count == 1) {
        const UnreadFolder &f = pictures.unreadFolders.constFirst();
        parts << QStringLiteral("The card's folder %1 could not be read, so its pictures were not "
                                "downloaded: %2")
                     .arg(fs::displayName(f.name), f.why);
    } else if (count > 1) {
        QStringList lines;
        for (const UnreadFolder &f : pictures.unreadFolders)
            lines << QStringLiteral("%1: %2").arg(fs::displayName(f.name), f.why);
        parts << QStringLiteral("%1 of the card's folders could not be read, so their pictures "
                                "were not downloaded:\n")
                         .arg(count) +
                     capped(lines).join(QLatin1Char('\n'));
    }
    if (const qsizetype count = pictures.linkedFolders.size(); count == 1) {
        parts << QStringLiteral("The card's folder %1 was not read, because it is a link.")
                     .arg(fs::displayName(pictures.linkedFolders.constFirst()));
    } else if (count > 1) {
        QStringList names;
        for (const QString &name : pictures.linkedFolders)
            names << fs::displayName(name);
        parts << QStringLiteral("%1 of the card's folders were not read, because they are "
                                "links:\n")
                         .arg(count) +
                     capped(names).join(QLatin1Char('\n'));
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString dcfEndMessage(const DownloadOutcome &outcome, const CardPictures &pictures)
{
    const QString skipped = skippedMessage(outcome);
    const QString unread = unreadFoldersMessage(pictures);
    // Nothing is said for a flat card, or when everything of the DCF folders came along and
    // nothing was unread or skipped.
    if (!pictures.inDcfFolders() ||
        (pictures.otherFiles.isEmpty() && skipped.isEmpty() && unread.isEmpty()))
        return QString();

    QStringList parts;
    // No DCF folder could be read in full.
    if (pictures.dcfFolders.isEmpty()) {
        parts << QStringLiteral("No picture was downloaded.");
    } else {
        // Hundreds of folders would make a box taller than the screen.
        QStringList names;
        for (const QString &name : pictures.dcfFolders)
            names << fs::displayName(name);
        const qsizetype n = names.size();
        QString folders = names.constFirst();
        // Up to 16 folders are all named, the last after "and"; 20 folders give the first 15 and "
        // and 5 more".
        if (n > MaxListed + 1)
            folders = names.first(MaxListed).join(QStringLiteral(", ")) +
                      QStringLiteral(" and %1 more").arg(n - MaxListed);
        else if (n > 1)
            folders = names.first(n - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                      names.constLast();
        const QString where = (n == 1 ? QStringLiteral("the card's folder ")
                                      : QStringLiteral("the card's folders ")) +
                              folders;
        // The count as a phrase, "1 picture" or "3 pictures".
        const QString pictures = outcome.copied() == 1
                                     ? QStringLiteral("1 picture")
                                     : QStringLiteral("%1 pictures").arg(outcome.copied());
        // With raw files copied, the sentence also gives their count and kinds, e.g. "2 raw files
        // (2 CR2)".
        if (const qsizetype raws = outcome.copiedRawNames.size())
            parts << QStringLiteral("%1 and %2 (%3) were downloaded from %4.")
                         .arg(pictures,
                              raws == 1 ? QStringLiteral("1 raw file")
                                        : QStringLiteral("%1 raw files").arg(raws),
                              countsByKind(outcome.copiedRawNames), where);
        else
            parts << (outcome.copied() == 1 ? QStringLiteral("%1 was downloaded from %2.")
                                            : QStringLiteral("%1 were downloaded from %2."))
                         .arg(pictures, where);
    }
    if (!unread.isEmpty())
        parts << unread;

    if (const qsizetype count = pictures.otherFiles.size()) {
        const QString kindsText = countsByKind(pictures.otherFiles);
        // A raw file is downloaded only with a JPEG picture of its name.
        const bool rawAlone =
            std::any_of(pictures.otherFiles.cbegin(), pictures.otherFiles.cend(), isRawName);
        const QString what = rawAlone
                                 ? QStringLiteral("only JPEG and HEIC pictures, and the raw files "
                                                  "that have a JPEG picture of their name,")
                                 : QStringLiteral("only JPEG and HEIC pictures");
        parts << (count == 1 ? QStringLiteral("1 other file stayed on the card (%1): %2 are "
                                              "downloaded.")
                                   .arg(kindsText, what)
                             : QStringLiteral("%1 other files stayed on the card (%2): %3 are "
                                              "downloaded.")
                                   .arg(count)
                                   .arg(kindsText, what));
    }
    if (!skipped.isEmpty())
        parts << skipped;
    return parts.join(QStringLiteral("\n\n"));
}

// For the case where download() refused a last number above MaxLastPictureNumber.
QString lastNumberTooLargeMessage(const LastNumber &last)
{
    return QStringLiteral("Nothing was downloaded: the folder's last picture %1 has the "
                          "number %2, and numbers above %3 cannot be carried on.")
        .arg(fs::displayName(last.fromName))
        .arg(last.number)
        .arg(MaxLastPictureNumber);
}

} // namespace files
