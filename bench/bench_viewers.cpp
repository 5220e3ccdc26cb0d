// SPDX-License-Identifier: GPL-3.0-or-later
// How long the multi-view and zoom buttons take until their window is shown,
// and how much memory the program holds with the window open, for nine
// camera pictures of 2, 12 and 24 megapixels. For comparison, djpeg decodes
// the same nine files at 1/8 scale one after another.
//
// Usage: bench_viewers [runs] [thumbnails]   (default 7 runs per figure; median
// printed; "thumbnails": the multi view with and without Exif thumbnails only)

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

#include "measure.h"
#include "support/exifthumbnail.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;
using namespace bench;

namespace {

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// A camera scene with sensor grain, so that the files have the detail (and
// the size, several megabytes at 24 megapixels) of real photographs.
bool writeRealisticJpeg(const QString &path, int width, int height, quint32 seed)
{
    cameragen::CameraJpegOptions o;
    o.width = width;
    o.height = height;
    o.seed = seed;
    o.light = cameragen::Light(seed % 4);
    o.quality = 92;
    o.grain = 12;
    return cameragen::writeCameraJpeg(path, o);
}

// A GIF of two colours in wide bands, LZW-compressed, so that a picture of
// 8000 x 8000 pixels is a file of some tens of kilobytes.
QByteArray bandedGif(int width, int height)
{
    QByteArray gif("GIF89a");
    auto le16 = [&gif](int v) {
        gif += char(v & 0xff);
        gif += char((v >> 8) & 0xff);
    };
    le16(width);
    le16(height);
    gif += QByteArray("\x80\x00\x00", 3);
    gif += QByteArray("\x20\x60\xa0\xf0\xe0\x90", 6);
    gif += char(0x2c);
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    gif += char(0);
    const int minCodeSize = 2, clearCode = 4, endCode = 5;
    gif += char(minCodeSize);
    QByteArray data;
    quint32 bits = 0;
    int count = 0, codeSize = minCodeSize + 1, maxCode = endCode;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += codeSize;
        while (count >= 8) {
            data += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    QHash<quint32, int> table;
    put(clearCode);
    int prefix = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int k = (y / 256) & 1;
            if (prefix < 0) {
                prefix = k;
                continue;
            }
            const quint32 key = quint32(prefix) << 8 | quint32(k);
            const auto found = table.constFind(key);
            if (found != table.cend()) {
                prefix = *found;
                continue;
            }
            put(prefix);
            table.insert(key, ++maxCode);
            if (maxCode >= (1 << codeSize))
                ++codeSize;
            if (maxCode == 4095) {
                put(clearCode);
                table.clear();
                codeSize = minCodeSize + 1;
                maxCode = endCode;
            }
            prefix = k;
        }
    }
    put(prefix);
    put(endCode);
    if (count > 0)
        data += char(bits & 0xff);
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);
    gif += char(0x3b);
    return gif;
}

struct Size {
    const char *label;
    int width, height;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    std::printf("runs per figure: %d (median)\n", runs);
    std::printf("resident at start: %.1f MB\n\n", statusMB("VmRSS:"));
    std::printf("%-6s %12s %12s %12s %12s %12s %12s %12s %12s\n", "size", "RSS idle MB", "multi ms",
                "RSS open MB", "djpeg 1/8 ms", "plus ms", "zoom ms", "RSS zoom MB", "peak MB");

    const Size sizes[] = {{"2 MP", 1632, 1224}, {"12 MP", 4000, 3000}, {"24 MP", 6000, 4000}};
    // "bench_viewers 7 thumbnails" measures the thumbnails alone.
    const bool thumbnailsOnly = argc > 2 && QByteArray(argv[2]) == "thumbnails";
    for (const Size &size : sizes) {
        if (thumbnailsOnly)
            break;
        Harness h;
        QStringList files;
        qint64 bytes = 0;
        for (int i = 0; i < 9; ++i) {
            const QString path =
                h.picture(QStringLiteral("PIC%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')));
            if (!writeRealisticJpeg(path, size.width, size.height, quint32(101 + i))) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
            files << path;
            bytes += QFileInfo(path).size();
        }
        app::Roriruv1 &w = h.start();
        QCoreApplication::processEvents();
        w.Pictures.waitForIdle(); // the start-up's decoding ahead is done
        const double rssIdle = statusMB("VmRSS:");
        resetPeak();

        // Multi view: button to window shown and painted, from a closed window.
        QList<double> multi;
        double rssOpen = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            w.Command8_Click();
            QCoreApplication::processEvents(); // exposes and paints it
            multi << ms(t);
            rssOpen = std::max(rssOpen, statusMB("VmRSS:"));
            QTest::mousePress(w.MultiView->Image1[0], Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        // djpeg at 1/8 scale on the same nine files, one after another.
        QList<double> djpeg;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            for (const QString &file : files) {
                QProcess p;
                p.start(QStringLiteral("djpeg"), {"-scale", "1/8", "-outfile", "/dev/null", file});
                p.waitForFinished(60000);
            }
            djpeg << ms(t);
        }

        // The plus button (reads the file for the camera screen), then the
        // zoom button, which takes the frame's picture and reads nothing.
        QList<double> plus, zoom;
        double rssZoom = 0;
        for (int r = 0; r < runs; ++r) {
            w.state.CurrentIndex = -1;
            QElapsedTimer t;
            t.start();
            w.Command2_Click(0);
            QCoreApplication::processEvents();
            plus << ms(t);
            t.restart();
            w.Command6_Click();
            QCoreApplication::processEvents();
            zoom << ms(t);
            rssZoom = std::max(rssZoom, statusMB("VmRSS:"));
            QTest::mousePress(w.Zoomed->Image1, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        std::printf("%-6s (nine files, %.1f MB)\n", size.label, bytes / 1048576.0);
        std::printf("%-6s %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f\n", size.label,
                    rssIdle, median(multi), rssOpen, median(djpeg), median(plus), median(zoom),
                    rssZoom, statusMB("VmHWM:"));
        std::fflush(stdout);
    }
    // Nine 24 MP camera pictures with and without the Exif thumbnail of
    // 160 x 107 that cameras write: the button to the window shown with all
    // nine cells filled, and on until every cell shows its decode. Nothing
    // comes from the camera screen's cache.
    {
        std::printf("\nmulti view, nine 24 MP pictures, ms (median of %d)\n", runs);
        std::printf("%-20s %14s %14s\n", "", "cells filled", "all decoded");
        Harness h;
        QList<QByteArray> plain, camera;
        for (int i = 0; i < 9; ++i) {
            const QString name = QStringLiteral("PIC%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0'));
            const QString path = h.picture(name);
            if (!writeRealisticJpeg(path, 6000, 4000, quint32(201 + i)))
                return 1;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            plain << file.readAll();
            QImageReader reader(path);
            reader.setScaledSize(QSize(750, 500));
            QByteArray thumbnail;
            QBuffer buffer(&thumbnail);
            buffer.open(QIODevice::WriteOnly);
            reader.read()
                .scaled(160, 107, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .save(&buffer, "JPEG", 90);
            camera << testing::withExifThumbnail(plain.last(), thumbnail);
        }
        app::Roriruv1 &w = h.start();
        auto measure = [&](const QList<QByteArray> &files, const char *label) {
            for (int i = 0; i < 9; ++i) {
                QFile out(w.fullPathOf(i));
                if (!out.open(QIODevice::WriteOnly) || out.write(files.at(i)) != files.at(i).size())
                    return -1.0;
            }
            QCoreApplication::processEvents();
            w.Pictures.waitForIdle();
            QList<double> filled, decoded;
            for (int r = 0; r < runs; ++r) {
                w.Pictures.clear();
                QThreadPool::globalInstance()->waitForDone();
                QElapsedTimer t;
                t.start();
                w.Command8_Click();
                QCoreApplication::processEvents(); // exposes and paints it
                filled << ms(t);
                viewers::Roriruv3 &m = *w.MultiView;
                while (std::any_of(std::begin(m.Previewed), std::end(m.Previewed),
                                   [](bool b) { return b; }))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                decoded << ms(t);
                QTest::mousePress(m.Image1[0], Qt::LeftButton);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            std::printf("%-20s %14.1f %14.1f\n", label, median(filled), median(decoded));
            return median(filled);
        };
        const double without = measure(plain, "without thumbnails");
        const double with = measure(camera, "with thumbnails");
        std::printf("with / without: %.2f\n", with / without);
        std::fflush(stdout);
    }

    // Nine GIFs of 8000 x 8000 pixels named .jpg (tiny files that decode
    // huge): the multi view's time and memory.
    if (!thumbnailsOnly) {
        Harness h;
        const QByteArray gif = bandedGif(8000, 8000);
        for (int i = 0; i < 9; ++i) {
            QFile f(h.picture(QStringLiteral("GIF%1.jpg").arg(i)));
            if (!f.open(QIODevice::WriteOnly) || f.write(gif) != gif.size())
                return 1;
        }
        app::Roriruv1 &w = h.start();
        QCoreApplication::processEvents();
        w.Pictures.waitForIdle();
        const double rssIdle = statusMB("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        w.Command8_Click();
        QCoreApplication::processEvents();
        const double multi = ms(t);
        const bool shown = !w.MultiView->Image2[0]->isEmpty();
        std::printf("\nnine GIFs of 8000 x 8000 named .jpg (%.0f KB each): multi view %.0f ms,\n"
                    "resident idle %.1f MB, open %.1f MB, peak %.1f MB; first cell %s\n",
                    gif.size() / 1024.0, multi, rssIdle, statusMB("VmRSS:"), statusMB("VmHWM:"),
                    shown ? "shown" : "empty (refused)");
    }
    std::printf("\npeak: the highest resident figure while the windows were used (the\n"
                "making of the pictures left out)\n");
    return 0;
}
