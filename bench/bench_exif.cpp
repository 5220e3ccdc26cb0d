// SPDX-License-Identifier: GPL-3.0-or-later
// The OK button on a 24-megapixel picture with Exif against one with the
// camera's block, the parts of the Exif path, the bytes it reads, and the
// date taken that every step reads. Prints medians.

#include <QApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

#include "bench/camerapictures.h"
#include "bench/measure.h"
#include "details/exif.h"
#include "details/infoblock.h"
#include "support/exifbytes.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

namespace {

// A camera's Exif of about 24 KB (the size a thumbnail gives it).
QByteArray cameraExif()
{
    // The 24000 filler bytes bring the Exif to about a thumbnail's size. The same builder is used
    // again for app1 below, so the parse times match what the file holds.
    return testing::ExifBytes::camera().ascii(0x9286, QByteArray(24000, 'x')).segment();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the window run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("making a 24-megapixel JPEG...\n");
    std::fflush(stdout);
    const QByteArray plain = bench::cameraJpeg();
    testing::Harness h;
    const QString blockPath = h.picture(QStringLiteral("PIC00001.JPG"));
    const QString exifPath = h.picture(QStringLiteral("PIC00002.JPG"));
    const QString freshPath = h.picture(QStringLiteral("PIC00003.JPG"));
    // The same Exif bytes go to two files. The fresh file differs from the Exif picture only in
    // its modification time.
    const QByteArray exifFile = testing::withSegmentsAfterSoi(plain, cameraExif());
    if (plain.isEmpty() ||
        !testing::writeBytes(blockPath,
                             bench::withInfoBlock(plain, cameragen::infoBlockText({}))) ||
        !testing::writeBytes(exifPath, exifFile) || !testing::writeBytes(freshPath, exifFile))
        return 1;
    // The first two have lain on the disk for a while, as pictures do; the
    // third was written just now, so the OK button searches it itself.
    bench::makeOld(blockPath);
    bench::makeOld(exifPath);
    QThread::msleep(100);
    std::printf("pictures: %.1f MB\n\n", plain.size() / 1e6);

    app::Roriruv1 &w = h.start();
    // Each call first steps on with Command2_Click and waits for the search made ahead, then times
    // 51 OK presses. The three calls below therefore measure successive pictures.
    auto okOnNext = [&] {
        w.Command2_Click(0);
        w.BlockSearch.waitForDone(); // as when the user looks before pressing
        return bench::medianMs(51, [&] { w.Command4_Click(); });
    };
    const double okBlock = okOnNext();
    // Read right after the presses, so the caption is the summary of the picture just timed.
    const QString blockSummary = w.Label2->caption();
    const double okExif = okOnNext();
    const QString exifSummary = w.Label2->caption();
    // Read before the third call, so it counts only the presses on the first two pictures.
    const int takenOver = w.BlockSearch.takenOver();
    const double okFresh = okOnNext();
    // The fresh picture has the same bytes as the Exif one, so its caption must equal the Exif
    // summary. Any mismatch means a timing came from the wrong path.
    if (!blockSummary.startsWith(QLatin1String("Aperture")) ||
        !exifSummary.startsWith(QLatin1String("F7.1")) || w.Label2->caption() != exifSummary) {
        std::printf("unexpected summaries\n");
        return 1;
    }

    qint64 bytesRead = 0;
    // A single untimed call fills bytesRead, which is printed against the file's size.
    details::readExifFacts(exifPath, &bytesRead);
    // The Exif picture has no block, so the search covers the whole file; the block picture is the
    // first-chunk case for comparison.
    const double scan = bench::medianMs(51, [&] { details::readInfoBlock(exifPath); });
    const double scanFirst = bench::medianMs(51, [&] { details::readInfoBlock(blockPath); });
    const double facts = bench::medianMs(501, [&] { details::readExifFacts(exifPath); });
    const QByteArray app1 =
        testing::ExifBytes::camera().ascii(0x9286, QByteArray(24000, 'x')).payload();
    const double parse = bench::medianMs(501, [&] { details::parseExif(app1); });
    // Parsed once outside the timing, so the next timing covers only building the summary.
    const details::ExifFacts parsed = details::parseExif(app1);
    const double build = bench::medianMs(
        501, [&] { details::buildExifSummary(parsed, exifFile.size(), QLocale::system()); });
    // dateTaken is timed on a picture with Exif and one without. The bare modification-time lookup
    // below gives a floor to compare them against.
    const double date = bench::medianMs(501, [&] { details::dateTaken(exifPath); });
    const double dateNone = bench::medianMs(501, [&] { details::dateTaken(blockPath); });
    const double mtime = bench::medianMs(501, [&] { QFileInfo(exifPath).lastModified(); });

    std::printf("                                                 median ms\n");
    std::printf("OK, block picture (block in the first chunk)     %9.3f\n", okBlock);
    std::printf("OK, Exif picture (no block), searched ahead      %9.3f\n", okExif);
    std::printf("  difference                                     %9.3f\n", okExif - okBlock);
    std::printf("  presses that took the search made ahead: %d of %d\n", takenOver, 2 * 52);
    std::printf("OK, Exif picture written just now (searched at the press) %9.3f\n", okFresh);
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
