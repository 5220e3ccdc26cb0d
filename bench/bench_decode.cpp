// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding cost of the picture loader against djpeg, and the memory that
// showing fifty pictures in a row takes. Prints its figures; run by hand:
//   build/bench_decode [runs]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "camerapictures.h"
#include "measure.h"
#include "pictures/loader.h"
#include "support/colourprofile.h"

namespace {

using bench::photoLike;

// Qt decodes with libjpeg's fast DCT and without fancy upsampling unless
// asked for quality; `fast` makes djpeg do the same.
bool runDjpeg(const QString &djpeg, const QString &file, bool fast)
{
    // djpeg scales the picture down to 1/8 and writes it to /dev/null, so only the decode is
    // timed; the fast switches are put before these because the file name must come last.
    QStringList args{"-scale", "1/8", "-outfile", "/dev/null", file};
    if (fast)
        args = QStringList{"-dct", "fast", "-nosmooth"} + args;
    QProcess process;
    // True only if djpeg ends within 60 seconds, by itself, with exit code 0; a timeout, crash or
    // error exit gives false.
    process.start(djpeg, args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument is the number of runs, at least 1 (a non-number reads as 0 and becomes
    // 1); without it, 11.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    struct Case {
        const char *name;
        QSize size;
        QString path;
    };
    // The paths are filled in below, named by width, so the 24 MP case becomes "6000.jpg" in the
    // temporary folder.
    QList<Case> cases{{"2 MP", QSize(1728, 1152), {}},
                      {"12 MP", QSize(4240, 2832), {}},
                      {"24 MP", QSize(6000, 4000), {}}};
    for (Case &c : cases) {
        c.path = dir.filePath(QStringLiteral("%1.jpg").arg(c.size.width()));
        // Each case is saved at JPEG quality 90; if any save fails, the program ends with 1 before
        // timing anything.
        if (!photoLike(c.size).save(c.path, "JPEG", 90))
            return 1;
        std::printf("made %-6s %dx%d, %lld kB\n", c.name, c.size.width(), c.size.height(),
                    QFile(c.path).size() / 1024);
    }
    const QString tiny = dir.filePath(QStringLiteral("tiny.jpg"));
    // A 16 x 16 file decodes in almost no time, so djpeg's time on it is mostly the cost of
    // starting the process.
    photoLike(QSize(16, 16)).save(tiny, "JPEG", 90);

    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    // Stays -1 when djpeg is not found; otherwise it is subtracted from each djpeg time below to
    // give the net figure.
    double overhead = -1;
    if (!djpeg.isEmpty())
        overhead = bench::medianMs(runs, [&] { runDjpeg(djpeg, tiny, false); });

    // The decode straight into the screen's format against Qt's reader and
    // the conversion after it, each from a fresh plan.
    auto decodeWith = [](const QString &path, QSize view, pictures::JpegDecoder decoder) {
        pictures::decodePicture(pictures::planPicture(path, view, 1.0), decoder);
    };
    std::printf("\nmedian of %d runs, ms wall / ms CPU: direct decode, Qt's reader before\n", runs);
    std::printf("%-7s %-28s %-28s\n", "", "reduced (1/8, 1/4)", "full");
    for (const Case &c : cases) {
        // First index: 0 for the direct decoder, 1 for Qt's reader; second index: 0 for the
        // reduced decode to LargestView, 1 for the full decode with an empty view.
        bench::Timing t[2][2];
        for (int d = 0; d < 2; ++d) {
            const auto decoder =
                d == 0 ? pictures::JpegDecoder::Direct : pictures::JpegDecoder::QtReader;
            t[d][0] = bench::medianTiming(
                runs, [&] { decodeWith(c.path, pictures::LargestView, decoder); });
            t[d][1] = bench::medianTiming(runs, [&] { decodeWith(c.path, QSize(), decoder); });
        }
        std::printf("%-7s %5.1f/%5.1f (%5.1f/%5.1f)  %5.1f/%5.1f (%5.1f/%5.1f)\n", c.name,
                    t[0][0].wallMs, t[0][0].cpuMs, t[1][0].wallMs, t[1][0].cpuMs, t[0][1].wallMs,
                    t[0][1].cpuMs, t[1][1].wallMs, t[1][1].cpuMs);
    }

    std::printf("\nmedian of %d runs, milliseconds\n", runs);
    std::printf("%-7s %12s %12s %18s %18s\n", "", "loadPicture", "full decode", "djpeg 1/8 (net)",
                "djpeg fast (net)");
    for (const Case &c : cases) {
        // The loader at device pixel ratio 1, asked for no more than LargestView needs.
        const double reduced = bench::medianMs(
            runs, [&] { pictures::loadPicture(c.path, pictures::LargestView, 1.0); });
        // No view to cover: the whole picture, as a plain reader would.
        const double full =
            bench::medianMs(runs, [&] { pictures::loadPicture(c.path, QSize(), 1.0); });
        double tool = -1, fastTool = -1;
        if (!djpeg.isEmpty()) {
            tool = bench::medianMs(runs, [&] { runDjpeg(djpeg, c.path, false); });
            fastTool = bench::medianMs(runs, [&] { runDjpeg(djpeg, c.path, true); });
        }
        // Without djpeg both tool columns print -1, and their net figures print -1 - (-1) = 0.
        std::printf("%-7s %12.1f %12.1f %8.1f (%6.1f) %8.1f (%6.1f)\n", c.name, reduced, full, tool,
                    tool - overhead, fastTool, fastTool - overhead);
    }
    if (djpeg.isEmpty())
        std::printf("djpeg not found (package libjpeg-turbo-progs)\n");
    else
        std::printf("djpeg on a 16x16 file (process start): %.1f ms\n", overhead);

    // Memory: fifty pictures shown one after the other, each replacing the last.
    std::printf("\nmemory, MB\n");
    // If the peak cannot be reset, the peak printed also covers the decodes above, and the line
    // says so.
    const bool reset = bench::resetPeak();
    const double before = bench::statusMB("VmRSS:");
    pictures::Picture current;
    // i % 3 cycles through the 2, 12 and 24 MP files. Each assignment drops the picture held
    // before, so the RSS afterwards shows what one picture keeps.
    for (int i = 0; i < 50; ++i)
        current =
            pictures::loadPicture(cases.at(i % cases.size()).path, pictures::LargestView, 1.0);
    std::printf("50 mixed pictures:  RSS before %.1f, after %.1f, peak %.1f%s\n", before,
                bench::statusMB("VmRSS:"), bench::statusMB("VmHWM:"),
                reset ? "" : " (peak not reset)");
    bench::resetPeak();
    for (int i = 0; i < 50; ++i)
        current = pictures::loadPicture(cases.last().path, pictures::LargestView, 1.0);
    std::printf("50 x 24 MP:         RSS after %.1f, peak %.1f; picture held %lld kB\n",
                bench::statusMB("VmRSS:"), bench::statusMB("VmHWM:"),
                current.image.sizeInBytes() / 1024);
    bench::resetPeak();
    // An empty view decodes the whole 24 MP picture at full size. The size held shows what a full
    // decode keeps, against the reduced one above.
    current = pictures::loadPicture(cases.last().path, QSize(), 1.0);
    std::printf("one 24 MP whole:    RSS after %.1f, peak %.1f; picture held %lld kB\n",
                bench::statusMB("VmRSS:"), bench::statusMB("VmHWM:"),
                current.image.sizeInBytes() / 1024);

    // Colour profiles swollen into many APP2 pieces, on a 320 x 240 picture:
    // Qt's own reader (which joins every piece) against the loader.
    std::printf("\ncolour profiles in many pieces, 320 x 240 picture: ms, peak MB over the RSS "
                "before\n");
    // A plain 320 x 240 picture that both swollen files are built from.
    const QByteArray flat = testing::plainJpeg(QSize(320, 240), QColor(60, 160, 60));
    struct Swollen {
        const char *name;
        qsizetype bytes;
    };
    for (const Swollen &w :
         {Swollen{"4 MB in 65 pieces (allowed)", pictures::MaxColourProfileBytes},
          Swollen{"64 MB in 1,000 pieces", qsizetype(1000) * 65519}}) {
        // Both passes write the same file, each replacing the last.
        const QString path = dir.filePath(QStringLiteral("swollen.jpg"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(testing::withColourProfile(flat, QColorSpace::AdobeRgb, w.bytes)) <= 0)
            return 1;
        out.close();
        auto figures = [&](const char *who, const std::function<QImage()> &load) {
            // Dropping the held picture first keeps it out of this measurement's peak.
            current = {};
            bench::resetPeak();
            const double rss = bench::statusMB("VmRSS:");
            QImage image;
            // A quarter of the runs, at least one: with the default 11 runs, 2.
            const double ms = bench::medianMs(std::max(1, runs / 4), [&] { image = load(); });
            std::printf("%-28s %-12s %8.1f ms %8.1f MB  %s\n", w.name, who, ms,
                        bench::statusMB("VmHWM:") - rss,
                        image.colorSpace().isValid() ? "colour space kept" : "no colour space");
        };
        figures("Qt's reader", [&] { return QImageReader(path).read(); });
        figures("loadPicture",
                [&] { return pictures::loadPicture(path, pictures::LargestView, 1.0).image; });
        // Only plans the decode, without decoding. It prints the profile bytes found, the planned
        // cost in MiB (cost / 2^20), and whether the picture would be shown unconverted (a
        // non-empty unconverted field).
        const pictures::DecodePlan plan = pictures::planPicture(path, pictures::LargestView, 1.0);
        std::printf("%-28s plan: profile %lld bytes, cost %.1f MB%s\n", w.name, plan.profileBytes,
                    double(plan.cost) / (1 << 20),
                    plan.unconverted.isEmpty() ? "" : ", shown unconverted");
    }
    return 0;
}
