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
                outcome.skipped.append({p.cardName, p.newName, QString()});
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
            outcome.skipped.append({cardName, newName, it.value()});
            continue;
        }
        if (existing.contains(folded)) {
            outcome.skipped.append({cardName, newName, QString()});
            continue;
        }
        QString error;
        platform::StagedCopy copy =
            platform::StagedCopy::stage(join(cardFolder, cardName), targetFolder, &error);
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
    const qsizetype count = outcome.skipped.size();
    if (count == 0)
        return {};
    QString text = count == 1 ? QStringLiteral("1 picture was not downloaded, because its new name "
                                               "was taken:")
                              : QStringLiteral("%1 pictures were not downloaded, because their new "
                                               "names were taken:")
                                    .arg(count);
    // A card full of pictures numbered 0 would make a box taller than the
    // screen.
    constexpr qsizetype MaxListed = 15;
    for (qsizetype i = 0; i < count && i < MaxListed; ++i) {
        const SkippedPicture &s = outcome.skipped.at(i);
        text += QLatin1Char('\n');
        if (s.takenBy.isEmpty())
            text += QStringLiteral("%1: %2 is already in the folder").arg(s.cardName, s.newName);
        else
            text += QStringLiteral("%1: %2 went to %3, which has the same number")
                        .arg(s.cardName, s.newName, s.takenBy);
    }
    if (count > MaxListed)
        text += QStringLiteral("\nand %1 more").arg(count - MaxListed);
    return text;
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
