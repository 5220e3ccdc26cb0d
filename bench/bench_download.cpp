// SPDX-License-Identifier: GPL-3.0-or-later
// Time to download a card of 200 pictures of 5 MB each, against cp of the
// same files, and against cp followed by sync. Our copies reach the disk
// before they get their names; cp's stay in the page cache.
//
// bench_download [runs] ; the folder is $TARVO_BENCH_DIR or /tmp.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "files/download.h"
#include "files/picturenames.h"
#include "fs/listing.h"

namespace {

constexpr int PictureCount = 200;
constexpr qint64 PictureSize = 5 * 1024 * 1024;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool writeCard(const QString &card)
{
    QByteArray data(PictureSize, Qt::Uninitialized);
    QRandomGenerator rng(20240611);
    rng.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    for (int i = 1; i <= PictureCount; ++i) {
        // Each picture different from the others.
        const QByteArray stamp = QByteArray::number(i).rightJustified(8, '0');
        data.replace(0, stamp.size(), stamp);
        QFile f(QDir(card).filePath(QStringLiteral("PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return false;
    }
    return true;
}

double timeOurs(const QString &card, const QString &target, bool *ok)
{
    QDir().mkpath(target);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const files::LastNumber last = files::lastPictureNumberOf(target);
    const files::DownloadOutcome outcome = files::downloadPictures(
        card, fs::listFiles(card, files::CardPatterns).names, target, last.number);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *ok = outcome.ok() && outcome.copied() == PictureCount;
    return seconds;
}

double timeCp(const QString &card, const QString &target, bool *ok, bool thenSync)
{
    QDir().mkpath(target);
    QStringList args;
    for (const QString &name : fs::listFiles(card, QStringLiteral("*.JPG")).names)
        args << QDir(card).filePath(name);
    args << target;
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute(QStringLiteral("cp"), args);
    if (thenSync)
        ::sync();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *ok = rc == 0 && fs::listFiles(target, QStringLiteral("*.JPG")).names.size() == PictureCount;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QString base = qEnvironmentVariable("TARVO_BENCH_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();

    // The card and one copy at a time: about 2 GB, and some room to spare.
    const qint64 needed = 3 * qint64(PictureCount) * PictureSize;
    const QStorageInfo storage(base);
    if (storage.bytesAvailable() < needed) {
        std::fprintf(stderr, "bench_download: %s has %lld MB free, %lld MB needed\n",
                     qPrintable(base), storage.bytesAvailable() >> 20, needed >> 20);
        return 1;
    }
    QTemporaryDir root(QDir(base).filePath(QStringLiteral("tarvo-bench-XXXXXX")));
    if (!root.isValid() || !QDir(root.path()).mkdir(QStringLiteral("card")) ||
        !writeCard(root.filePath(QStringLiteral("card")))) {
        std::fprintf(stderr, "bench_download: cannot write the card folder in %s\n",
                     qPrintable(base));
        return 1;
    }
    const QString card = root.filePath(QStringLiteral("card"));
    std::printf("download of %d pictures of %lld MB from %s, %d runs\n", PictureCount,
                PictureSize >> 20, qPrintable(base), runs);

    // cp leaves its copies in the page cache; cp+sync is what the same bytes
    // cost on the disk, which our download waits for before naming a file.
    const char *const names[] = {"download", "cp", "cp+sync"};
    std::vector<double> times[3];
    for (int run = 0; run < runs; ++run) {
        // Rotate the order so that none always follows another's write-back.
        for (int k = 0; k < 3; ++k) {
            const int which = (run + k) % 3;
            const QString target = root.filePath(QStringLiteral("target%1-%2").arg(run).arg(which));
            bool ok = false;
            const double s =
                which == 0 ? timeOurs(card, target, &ok) : timeCp(card, target, &ok, which == 2);
            if (!ok) {
                std::fprintf(stderr, "bench_download: %s failed in run %d\n", names[which],
                             run + 1);
                return 1;
            }
            times[which].push_back(s);
            std::printf("  run %d %-8s %.3f s\n", run + 1, names[which], s);
            QDir(target).removeRecursively();
            ::sync();
        }
    }
    double m[3];
    for (int i = 0; i < 3; ++i) {
        m[i] = median(times[i]);
        std::printf("median %-8s %.3f s (%.0f MB/s)\n", names[i], m[i],
                    PictureCount * double(PictureSize >> 20) / m[i]);
    }
    std::printf("ratio download/cp      %.2f (target 1.30 or less)\n", m[0] / m[1]);
    std::printf("ratio download/cp+sync %.2f\n", m[0] / m[2]);
    return 0;
}
