// SPDX-License-Identifier: GPL-3.0-or-later
// A phone's 12 MP HEIC picture shown at the size the camera screen and the
// wide zoom need, against the same picture as JPEG: the loader's time (plan
// and decode), its planned cost and the peak memory of a decode; and the
// same size as a phone writes it, a grid of 8 x 6 tiles of 512 (libheif
// decodes the tiles on several threads). Prints its figures; run by hand:
//   build/bench_heic [runs]

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "camerapictures.h"
#include "measure.h"
#include "pictures/loader.h"
#include "support/harness.h"
#include "support/heicfiles.h"
#include "support/heicgrid.h"

namespace {

using bench::photoLike;

struct Figures {
    double ms = 0;
    double cpuMs = 0;
    double costMB = 0;
    double peakMB = 0; // the process's peak resident size over its size before
    QSize shown;
};

Figures measure(const QString &path, int runs)
{
    Figures f;
    pictures::Picture picture;
    const bench::Timing t = bench::medianTiming(
        runs, [&] { picture = pictures::loadPicture(path, pictures::LargestView, 1.0); });
    f.ms = t.wallMs;
    f.cpuMs = t.cpuMs;
    f.shown = picture.image.size();
    f.costMB = double(pictures::planPicture(path, pictures::LargestView, 1.0).cost) / (1 << 20);
    picture = {};
    const double before = bench::statusMB("VmRSS:");
    if (bench::resetPeak()) {
        picture = pictures::loadPicture(path, pictures::LargestView, 1.0);
        f.peakMB = bench::statusMB("VmHWM:") - before;
    } else {
        f.peakMB = -1;
    }
    return f;
}

void print(const char *what, const QString &path, const Figures &f)
{
    std::printf("%-34s %7.1f KB  %4dx%-4d %8.1f ms %8.1f ms CPU  cost %6.1f MB  peak +%6.1f MB\n",
                what, double(QFileInfo(path).size()) / 1024, f.shown.width(), f.shown.height(),
                f.ms, f.cpuMs, f.costMB, f.peakMB);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    pictures::setUpPictureLoading();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("IMG_0001.jpg"));
    const QString heic = dir.filePath(QStringLiteral("IMG_0001.heic"));
    const QString thumbed = dir.filePath(QStringLiteral("IMG_0002.heic"));
    const QString grid = dir.filePath(QStringLiteral("IMG_0003.heic"));
    std::printf("Making a 4000 x 3000 picture as JPEG (quality 90) and HEIC (heif-enc -q 80)...\n");
    std::fflush(stdout);
    if (!testing::writeBytes(jpeg, testing::jpegOf(photoLike(QSize(4000, 3000)), 90))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(jpeg));
        return 1;
    }
    for (const auto &[path, args] : {std::pair{heic, QStringList{"-q", "80"}},
                                     std::pair{thumbed, QStringList{"-q", "80", "-t", "640"}}}) {
        const QString failed = testing::heifEnc(jpeg, path, args);
        if (!failed.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failed));
            return 1;
        }
    }

    std::printf("Making a 4032 x 3024 grid of 8 x 6 tiles of 512 (quality 80)...\n");
    std::fflush(stdout);
    testing::HeicGridOptions gridOptions;
    gridOptions.quality = 80;
    if (!testing::writeBytes(grid,
                             testing::encodeHeicGrid(photoLike(QSize(4032, 3024)), gridOptions))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(grid));
        return 1;
    }

    std::printf("Shown at the camera screen's and wide zoom's size (%dx%d), median of %d runs:\n",
                pictures::LargestView.width(), pictures::LargestView.height(), runs);
    const Figures j = measure(jpeg, runs);
    print("JPEG 12 MP", jpeg, j);
    const Figures h = measure(heic, runs);
    print("HEIC 12 MP", heic, h);
    const Figures t = measure(thumbed, runs);
    print("HEIC 12 MP, 640 x 480 thumbnail", thumbed, t);
    const Figures g = measure(grid, runs);
    print("HEIC 12 MP grid, 8 x 6 tiles of 512", grid, g);
    std::printf("HEIC / JPEG time: %.2fx (budget 3x); with a covering thumbnail: %.2fx; "
                "grid: %.2fx\n",
                h.ms / j.ms, t.ms / j.ms, g.ms / j.ms);
    return 0;
}
