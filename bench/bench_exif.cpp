// SPDX-License-Identifier: GPL-3.0-or-later
// The OK button on a 24-megapixel picture with Exif against one with the
// camera's block, the parts of the Exif path, the bytes it reads, and the
// date taken that every step reads. Prints medians.

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>
#include <vector>

#include "bench/measure.h"
#include "details/exif.h"
#include "details/infoblock.h"
#include "support/exifbytes.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

namespace {

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    work(); // warm-up: the file in the page cache
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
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

// The block in an APP3 segment just after the start-of-image marker.
QByteArray withInfoBlock(const QByteArray &jpeg)
{
    const QByteArray text = cameragen::infoBlockText({});
    const int length = int(text.size()) + 2;
    QByteArray segment("\xFF\xE3", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return testing::withSegmentsAfterSoi(jpeg, segment + text);
}

// A camera's Exif of about 24 KB (the size a thumbnail gives it).
QByteArray cameraExif()
{
    return testing::ExifBytes::camera().ascii(0x9286, QByteArray(24000, 'x')).segment();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("making a 24-megapixel JPEG...\n");
    std::fflush(stdout);
    const QByteArray plain = cameraJpeg();
    testing::Harness h;
    const QString blockPath = h.picture(QStringLiteral("PIC00001.JPG"));
    const QString exifPath = h.picture(QStringLiteral("PIC00002.JPG"));
    const QByteArray exifFile = testing::withSegmentsAfterSoi(plain, cameraExif());
    if (plain.isEmpty() || !testing::writeBytes(blockPath, withInfoBlock(plain)) ||
        !testing::writeBytes(exifPath, exifFile))
        return 1;
    std::printf("pictures: %.1f MB\n\n", plain.size() / 1e6);

    app::Roriruv1 &w = h.start();
    w.Command2_Click(0);
    const double okBlock = medianMs(51, [&] { w.Command4_Click(); });
    const QString blockSummary = w.Label2->caption();
    w.Command2_Click(0);
    const double okExif = medianMs(51, [&] { w.Command4_Click(); });
    const QString exifSummary = w.Label2->caption();
    if (!blockSummary.startsWith(QLatin1String("Aperture")) ||
        !exifSummary.startsWith(QLatin1String("F7.1"))) {
        std::printf("unexpected summaries\n");
        return 1;
    }

    qint64 bytesRead = 0;
    details::readExifFacts(exifPath, &bytesRead);
    const double scan = medianMs(51, [&] { details::readInfoBlock(exifPath); });
    const double scanFirst = medianMs(51, [&] { details::readInfoBlock(blockPath); });
    const double facts = medianMs(501, [&] { details::readExifFacts(exifPath); });
    const QByteArray app1 =
        testing::ExifBytes::camera().ascii(0x9286, QByteArray(24000, 'x')).payload();
    const double parse = medianMs(501, [&] { details::parseExif(app1); });
    const details::ExifFacts parsed = details::parseExif(app1);
    const double build = medianMs(
        501, [&] { details::buildExifSummary(parsed, exifFile.size(), QLocale::system()); });
    const double date = medianMs(501, [&] { details::dateTaken(exifPath); });
    const double dateNone = medianMs(501, [&] { details::dateTaken(blockPath); });
    const double mtime = medianMs(501, [&] { QFileInfo(exifPath).lastModified(); });

    std::printf("                                                 median ms\n");
    std::printf("OK, block picture (block in the first chunk)     %9.3f\n", okBlock);
    std::printf("OK, Exif picture (no block)                      %9.3f\n", okExif);
    std::printf("  difference                                     %9.3f\n", okExif - okBlock);
    std::printf("  of it: block search of the whole file          %9.3f  (first chunk: %.3f)\n",
                scan, scanFirst);
    std::printf("  of it: Exif read, APP1 only                    %9.3f\n", facts);
    std::printf("         Exif parse alone (24 KB APP1)           %9.3f\n", parse);
    std::printf("         five lines built                        %9.3f\n", build);
    std::printf("Exif bytes read: %lld of a %lld-byte file (APP1 segment %lld bytes)\n",
                qlonglong(bytesRead), qlonglong(exifFile.size()), qlonglong(app1.size() + 4));
    std::printf("\nevery step: date taken, Exif picture             %9.3f\n", date);
    std::printf("            date taken, picture without Exif     %9.3f\n", dateNone);
    std::printf("            file's last change alone             %9.3f\n", mtime);
    return 0;
}
