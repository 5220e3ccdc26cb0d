// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the info block out of a 24-megapixel picture, and recalling and
// saving the memo file, timed on inputs made here. Prints medians.

#include "details/infoblock.h"
#include "details/memofile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "bench/camerapictures.h"
#include "bench/measure.h"

namespace {

// Builds one block text, used both to stamp the picture and to make the memo entries. It is a
// "[picture" header and 40 rows "rN=N*137", each ending in CRLF; row 3, for example, is "r3=411".
QByteArray infoBlockText()
{
    QByteArray text = "[picture\r\n";
    for (int row = 1; row <= 40; ++row)
        text += "r" + QByteArray::number(row) + "=" + QByteArray::number(row * 137) + "\r\n";
    return text;
}

// Returns true only when the file opens and every byte is written, so a short write counts as a
// failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A memo file of `count` lines of camera size; lines 10 and count-10 are for
// the picture looked for.
QList<QByteArray> memoLines(int count)
{
    QList<QByteArray> entries;
    // Splitting on '\n' leaves a '\r' at the end of each piece. Because the text ends in "\r\n",
    // the last piece is empty.
    const QList<QByteArray> blockLines = infoBlockText().split('\n');
    for (const QByteArray &line : blockLines)
        entries << line.mid(line.startsWith('[') ? 1 : 0).chopped(line.endsWith('\r') ? 1 : 0);
    QList<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Two lines carry the sought name: for 1000 lines these are i=10 and i=990. The printed
        // match count shows how many of them recallDetails found.
        const bool wanted = i == 10 || i == count - 10;
        const QByteArray name =
            wanted ? "PIC99999.JPG" : "PIC" + QByteArray::number(10000 + i % 89999) + ".JPG";
        lines << details::memoLine(name, entries);
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Holds every file made here; the folder goes away when main returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    std::printf("making a 24-megapixel JPEG...\n");
    std::fflush(stdout);
    const QByteArray plain = bench::cameraJpeg();
    const QString withBlock = dir.filePath("PIC00001.JPG");
    const QString without = dir.filePath("PIC00002.JPG");
    // An empty generated JPEG or any short write ends the run with 1 before anything is timed.
    if (plain.isEmpty() || !writeFile(withBlock, bench::withInfoBlock(plain, infoBlockText())) ||
        !writeFile(without, plain))
        return 1;
    std::printf("picture: %.1f MB\n", plain.size() / 1e6);

    // Times sh starting and doing nothing, so the cat figure can be read minus the cost of
    // starting a process.
    const bench::Timing shell = bench::medianTiming(11, [] {
        QProcess::execute("sh", {"-c", "true"});
    });
    const bench::Timing cat = bench::medianTiming(11, [&] {
        // The path is passed as sh's $0 rather than pasted into the script, so its characters are
        // never parsed by the shell.
        QProcess::execute("sh", {"-c", "cat \"$0\" > /dev/null", without});
    });
    // The block picture is timed with 101 runs, the picture without a block with 21, since only
    // the second must read the whole file.
    const bench::Timing first =
        bench::medianTiming(101, [&] { details::readInfoBlock(withBlock); });
    const bench::Timing whole = bench::medianTiming(21, [&] { details::readInfoBlock(without); });
    std::printf("                                          wall ms    CPU ms (medians)\n");
    std::printf("readInfoBlock, block in the first chunk %9.3f %9.3f\n", first.wallMs, first.cpuMs);
    std::printf("readInfoBlock, no block (whole file)    %9.3f %9.3f\n", whole.wallMs, whole.cpuMs);
    std::printf(
        "cat FILE > /dev/null, same file         %9.3f           (sh -c true alone: %.3f)\n",
        cat.wallMs, shell.wallMs);

    for (int count : {1000, 100000}) {
        const QString memo = dir.filePath(QString("Tarvo%1.det").arg(count));
        const QList<QByteArray> lines = memoLines(count);
        // Written once before timing, so recall and load read a file that already exists. A failed
        // save stops the run.
        if (const details::MemoSave saved = details::saveMemoList(memo, memo + ".dek", lines);
            !saved.ok) {
            std::printf("cannot write memo file: %s\n", qPrintable(saved.error));
            return 1;
        }
        int matched = 0;
        const bench::Timing recall = bench::medianTiming(
            21, [&] { matched = details::recallDetails(memo, "PIC99999.JPG").matchedLines; });
        const bench::Timing load = bench::medianTiming(11, [&] { details::loadMemoList(memo); });
        const bench::Timing save =
            bench::medianTiming(5, [&] { details::saveMemoList(memo, memo + ".dek", lines); });
        std::printf("memo file of %d lines, %.1f MB (%d lines match):\n", count,
                    QFileInfo(memo).size() / 1e6, matched);
        std::printf("  recallDetails                         %9.3f %9.3f\n", recall.wallMs,
                    recall.cpuMs);
        std::printf("  loadMemoList                          %9.3f %9.3f\n", load.wallMs,
                    load.cpuMs);
        std::printf("  saveMemoList (with fsync)             %9.3f %9.3f\n", save.wallMs,
                    save.cpuMs);
    }
    return 0;
}
