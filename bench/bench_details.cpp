// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the info block out of a 24-megapixel picture, and recalling and
// saving the memo file, timed on inputs made here. Prints medians.

#include "details/infoblock.h"
#include "details/memofile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

struct Timing {
    double wallMs;
    double cpuMs; // this process's CPU time: steadier on a busy machine
};

double cpuNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Medians of wall and CPU time over `runs` runs after one warm-up run.
Timing median(int runs, const std::function<void()> &work)
{
    std::vector<double> wall, cpu;
    work();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuStart = cpuNowMs();
        timer.start();
        work();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(cpuNowMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// 6000 x 4000 pixels of gradients and noise, as a camera picture compresses.
QByteArray cameraJpeg()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(48));
            line[x] = qRgb((x / 24 + noise) & 255, (y / 16 + noise) & 255, ((x + y) / 40) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

QByteArray infoBlockText()
{
    QByteArray text = "[picture\r\n";
    for (int row = 1; row <= 40; ++row)
        text += "r" + QByteArray::number(row) + "=" + QByteArray::number(row * 137) + "\r\n";
    return text;
}

// The block in an APP3 segment just after the SOI marker.
QByteArray withInfoBlock(const QByteArray &jpeg)
{
    const QByteArray text = infoBlockText();
    const int length = int(text.size()) + 2;
    QByteArray segment("\xFF\xE3", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += text;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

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
    const QList<QByteArray> blockLines = infoBlockText().split('\n');
    for (const QByteArray &line : blockLines)
        entries << line.mid(line.startsWith('[') ? 1 : 0).chopped(line.endsWith('\r') ? 1 : 0);
    QList<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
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
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    std::printf("making a 24-megapixel JPEG...\n");
    std::fflush(stdout);
    const QByteArray plain = cameraJpeg();
    const QString withBlock = dir.filePath("PIC00001.JPG");
    const QString without = dir.filePath("PIC00002.JPG");
    if (plain.isEmpty() || !writeFile(withBlock, withInfoBlock(plain)) ||
        !writeFile(without, plain))
        return 1;
    std::printf("picture: %.1f MB\n", plain.size() / 1e6);

    const Timing shell = median(11, [] { QProcess::execute("sh", {"-c", "true"}); });
    const Timing cat = median(11, [&] {
        QProcess::execute("sh", {"-c", "cat \"$0\" > /dev/null", without});
    });
    const Timing first = median(101, [&] { details::readInfoBlock(withBlock); });
    const Timing whole = median(21, [&] { details::readInfoBlock(without); });
    std::printf("                                          wall ms    CPU ms (medians)\n");
    std::printf("readInfoBlock, block in the first chunk %9.3f %9.3f\n", first.wallMs, first.cpuMs);
    std::printf("readInfoBlock, no block (whole file)    %9.3f %9.3f\n", whole.wallMs, whole.cpuMs);
    std::printf(
        "cat FILE > /dev/null, same file         %9.3f           (sh -c true alone: %.3f)\n",
        cat.wallMs, shell.wallMs);

    for (int count : {1000, 100000}) {
        const QString memo = dir.filePath(QString("Tarvo%1.det").arg(count));
        const QList<QByteArray> lines = memoLines(count);
        QString error;
        if (!details::saveMemoList(memo, memo + ".dek", lines, &error)) {
            std::printf("cannot write memo file: %s\n", qPrintable(error));
            return 1;
        }
        int matched = 0;
        const Timing recall = median(
            21, [&] { matched = details::recallDetails(memo, "PIC99999.JPG").matchedLines; });
        const Timing load = median(11, [&] { details::loadMemoList(memo); });
        const Timing save =
            median(5, [&] { details::saveMemoList(memo, memo + ".dek", lines, &error); });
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
