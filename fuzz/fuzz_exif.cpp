// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the Exif path: a JPEG file's APP1 segment found and read through a
// descriptor, its Exif parsed, the summary built; a HEIF file's boxes read
// for its grid's layout; and memo lines of Exif summaries read back. Build with -DTARVO_FUZZ=ON and
// clang.

#include <QByteArray>
#include <QList>
#include <QLocale>

#include <sys/mman.h>
#include <unistd.h>

#include "details/exif.h"
#include "pictures/heifgrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QLocale locale(QLocale::German, QLocale::Germany);

    // The input as a picture file.
    const int fd = ::memfd_create("picture", MFD_CLOEXEC);
    if (fd >= 0) {
        if (::write(fd, data, size) == ssize_t(size)) {
            qint64 bytesRead = 0;
            const QByteArray app1 = details::readExifSegment(fd, &bytesRead);
            if (app1.size() > details::MaxApp1Payload)
                __builtin_trap();
            const details::ExifFacts facts = details::parseExif(app1);
            details::buildExifSummary(facts, qint64(size), locale);
            // The same file as a HEIF picture: its boxes, a grid's layout.
            const pictures::HeifGrid grid = pictures::readHeifGrid(fd, qint64(size));
            if (grid.state == pictures::HeifGrid::State::Sound &&
                (grid.tile.isEmpty() || grid.rows < 1 || grid.columns < 1))
                __builtin_trap();
        }
        ::close(fd);
    }

    // The input as the APP1 payload itself.
    details::buildExifSummary(details::parseExif(input), std::nullopt, locale);

    // The input as a memo line's entries.
    const QList<QByteArray> entries = input.split('|');
    if (details::isExifDetails(entries, {QByteArray("IMG_0001.JPG")})) {
        const details::ExifFacts kept = details::factsFromEntries(entries);
        // What the entries give, they give again once written.
        if (details::factsFromEntries(details::exifEntries(kept)) != kept)
            __builtin_trap();
        details::buildExifSummary(kept, qint64(size), locale);
    }
    return 0;
}
