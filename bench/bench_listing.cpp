// SPDX-License-Identifier: GPL-3.0-or-later
// Lists a folder of 10,000 files the way the picture list does ("*.jpg",
// sorted ignoring case) and, for comparison, runs `ls` on the same folder
// (process start included, as a user would time it).
//
// Usage: bench_listing [runs]   (default 15; median printed)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "fs/listing.h"
#include "measure.h"

using namespace bench;

namespace {

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    // Camera names, some in lower case, and a few other files.
    for (int i = 0; i < 10000; ++i) {
        const QString name = i % 50 == 0 ? QStringLiteral("note%1.txt").arg(i)
                             : i % 3 == 0
                                 ? QStringLiteral("pic%1.jpg").arg(i, 5, 10, QLatin1Char('0'))
                                 : QStringLiteral("PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    std::vector<double> ours, ls, lsPlain;
    qsizetype found = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        found = fs::listFiles(dir.path(), QStringLiteral("*.jpg")).names.size();
        ours.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("ls"), {dir.path()});
        p.waitForFinished(-1);
        ls.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("10,000 files, %lld listed, %d runs (median)\n", qint64(found), runs);
    std::printf("listFiles *.jpg:   %7.2f ms\n", median(ours));
    std::printf("ls (process):      %7.2f ms\n", median(ls));
    std::printf("ratio:             %7.2f\n", median(ours) / median(ls));
    return 0;
}
