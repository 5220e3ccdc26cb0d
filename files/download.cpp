#include "files/download.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <deque>

#include "files/picturenames.h"
#include "platform/fileops.h"

namespace files {

namespace {

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QSet<QString> foldedNamesIn(const QString &folder)
{
    QSet<QString> names;
    const QDir dir(folder, QString(), QDir::NoSort,
                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : dir.entryList())
        names.insert(name.toCaseFolded());
    return names;
}

struct Pending {
    platform::StagedCopy copy;
    QString cardName;
    QString newName;
};

} // namespace

DownloadOutcome downloadPictures(const QString &cardFolder, const QStringList &cardNames,
                                 const QString &targetFolder, int lastPictureNumber)
{
    DownloadOutcome outcome;
    if (lastPictureNumber < 0 || lastPictureNumber > MaxLastPictureNumber) {
        outcome.failure = DownloadOutcome::Failure::LastNumberTooLarge;
        return outcome;
    }
    // Names the folder held at the start (letter case folded) and the card
    // file that got each name in this download.
    const QSet<QString> existing = foldedNamesIn(targetFolder);
    QHash<QString, QString> given;

    // Copies wait in a batch, unnamed, while the disk writes them out; then
    // the batch is flushed and named in list order. Every picture is on the
    // disk before its name appears, at the cost of one flush per batch rather
    // than one per picture.
    constexpr qsizetype MaxBatchFiles = 64;
    constexpr qint64 MaxBatchBytes = qint64(512) << 20;
    std::deque<Pending> batch;
    qint64 batchBytes = 0;
    auto flushBatch = [&]() {
        QList<platform::StagedCopy *> copies;
        for (Pending &p : batch)
            copies.append(&p.copy);
        platform::StagedCopy::flushAll(copies);
        batchBytes = 0;
        while (!batch.empty()) {
            Pending p = std::move(batch.front());
            batch.pop_front();
            QString error;
            switch (p.copy.commit(join(targetFolder, p.newName), &error)) {
            case platform::CopyResult::Copied:
                outcome.copiedNames.append(p.newName);
                continue;
            case platform::CopyResult::TargetExists:
                // Someone else took the name meanwhile.
                outcome.skipped.append({p.cardName, p.newName, QString(), QString()});
                continue;
            case platform::CopyResult::Failed:
                break;
            }
            // The later ones of the batch are dropped unnamed.
            batch.clear();
            outcome.failure = DownloadOutcome::Failure::CopyFailed;
            outcome.failedCardName = p.cardName;
            outcome.error = error;
            return false;
        }
        return true;
    };

    for (const QString &cardName : cardNames) {
        const double number = double(lastPictureNumber) + pictureNumber(cardName);
        const QString newName = newPictureName(number);
        if (newName.isEmpty()) {
            if (flushBatch()) {
                outcome.failure = DownloadOutcome::Failure::NumberTooLong;
                outcome.failedCardName = cardName;
            }
            return outcome;
        }
        const QString folded = newName.toCaseFolded();
        if (const auto it = given.constFind(folded); it != given.constEnd()) {
            outcome.skipped.append({cardName, newName, it.value(), QString()});
            continue;
        }
        if (existing.contains(folded)) {
            outcome.skipped.append({cardName, newName, QString(), QString()});
            continue;
        }
        QString error, notAFile;
        platform::StagedCopy copy = platform::StagedCopy::stage(join(cardFolder, cardName),
                                                                targetFolder, &error, &notAFile);
        if (!copy.isValid() && !notAFile.isEmpty()) {
            outcome.skipped.append({cardName, newName, QString(), notAFile});
            continue;
        }
        if (!copy.isValid()) {
            if (flushBatch()) {
                outcome.failure = DownloadOutcome::Failure::CopyFailed;
                outcome.failedCardName = cardName;
                outcome.error = error;
            }
            return outcome;
        }
        given.insert(folded, cardName);
        batchBytes += copy.size();
        batch.push_back(Pending{std::move(copy), cardName, newName});
        if ((batch.size() >= MaxBatchFiles || batchBytes >= MaxBatchBytes) && !flushBatch())
            return outcome;
    }
    flushBatch();
    return outcome;
}

QString skippedMessage(const DownloadOutcome &outcome)
{
    QList<const SkippedPicture *> taken, notFiles;
    for (const SkippedPicture &s : outcome.skipped)
        (s.notAFile.isEmpty() ? taken : notFiles).append(&s);

    // A card full of pictures numbered 0 would make a box taller than the
    // screen.
    constexpr qsizetype MaxListed = 15;
    QStringList parts;
    auto list = [&](const QString &heading, const QList<const SkippedPicture *> &skipped,
                    auto line) {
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
                 if (s.takenBy.isEmpty())
                     return QStringLiteral("%1: %2 is already in the folder")
                         .arg(s.cardName, s.newName);
                 return QStringLiteral("%1: %2 went to %3, which has the same number")
                     .arg(s.cardName, s.newName, s.takenBy);
             });
    }
    if (const qsizetype count = notFiles.size()) {
        list(count == 1 ? QStringLiteral("1 card entry was not downloaded, because it is not a "
                                         "picture file:")
                        : QStringLiteral("%1 card entries were not downloaded, because they are "
                                         "not picture files:")
                              .arg(count),
             notFiles, [](const SkippedPicture &s) {
                 return QStringLiteral("%1 is %2").arg(s.cardName, s.notAFile);
             });
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString lastNumberTooLargeMessage(const LastNumber &last)
{
    return QStringLiteral("Nothing was downloaded: the folder's last picture %1 has the "
                          "number %2, and numbers above %3 cannot be carried on.")
        .arg(last.fromName)
        .arg(last.number)
        .arg(MaxLastPictureNumber);
}

} // namespace files
