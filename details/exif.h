// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exposure facts that today's cameras write in the Exif of their JPEG
// files, read from the Exif APP1 segment alone, and the five-line summary the
// viewfinder shows for them. Plain functions over bytes; no widgets.
//
// Exif values are rationals; a value of 0 or with a denominator of 0 says
// nothing and counts as missing, so that the summary never shows a number
// the camera did not record. Nor does it show one that no camera could have
// recorded: a value outside the plausible range below is left out.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

#include "fs/fileio.h"
#include "pictures/jpegsegments.h"

namespace details {

// An Exif RATIONAL; only usable ones (both parts non-zero) are kept.
struct Rational {
    quint32 num = 0;
    quint32 den = 1;
    double value() const { return double(num) / double(den); }
    friend bool operator==(const Rational &, const Rational &) = default;
};

// The values a camera can record, both ends included.
struct PlausibleRange {
    // lowest = lowestNum / lowestDen; highest is whole.
    quint64 lowestNum, lowestDen, highest;
    bool holds(const Rational &r) const
    {
        return r.den != 0 && quint64(r.num) * lowestDen >= lowestNum * r.den &&
               quint64(r.num) <= highest * r.den;
    }
};
inline constexpr PlausibleRange FocalLengthRange{1, 2, 5000};   // mm
inline constexpr PlausibleRange FNumberRange{1, 2, 128};        //
inline constexpr PlausibleRange ExposureRange{1, 100000, 3600}; // seconds
inline constexpr PlausibleRange IsoRange{1, 1, 10000000};

struct ExifFacts {
    // From ApertureValue and ShutterSpeedValue (APEX) where FNumber or
    // ExposureTime is missing or out of range, rounded as cameras show them.
    std::optional<Rational> fNumber;
    std::optional<Rational> exposureTime;  // seconds
    std::optional<Rational> focalLength;   // mm
    std::optional<Rational> shortestFocal; // mm, first value of LensSpecification
    std::optional<quint32> iso;
    bool flashFired = false;    // bit 0 of the Flash tag
    bool flashRecorded = false; // the Flash tag is there at all
    // DateTimeOriginal as the camera's clock read it, exactly in the form
    // "YYYY:MM:DD HH:MM:SS"; invalid when none or in any other form.
    QDateTime dateTaken;

    // What makes a summary worth showing: an exposure time or f-number in
    // range.
    bool hasExposure() const;
    friend bool operator==(const ExifFacts &, const ExifFacts &) = default;
};

using pictures::MaxApp1Payload;

// The payload (from "Exif\0\0" on) of the first APP1 segment that holds Exif,
// read from an open JPEG file by the loader's segment walk
// (pictures/jpegsegments.h): the start-of-image marker, the four-byte
// headers of the segments before it and that payload, nothing else; the
// segments in between are skipped, not read. Empty when the file is no JPEG
// or has no Exif before its picture data. `bytesRead` gets the bytes read.
QByteArray readExifSegment(int fd, qint64 *bytesRead = nullptr);

// The facts of an APP1 payload; a damaged one gives what could be read of it.
ExifFacts parseExif(const QByteArray &app1);

// Opens the picture and reads its facts from its Exif segment, or from the
// Exif block of a HEIC/HEIF picture. A file that cannot be opened, is no
// regular file or has no Exif gives no facts.
ExifFacts readExifFacts(const QString &path, qint64 *bytesRead = nullptr);

// DateTimeOriginal of the picture's Exif; invalid when there is none. Reads
// only the Exif segment.
QDateTime dateTaken(const QString &path);

// The facts of `exif`, the Exif a picture loaded from `path` brought with
// its header (pictures::Picture::exif, read from the file as `read` stamps
// it), while the file at `path` is still that one and its last change lies
// a few seconds back (a change within the same tick of the file system's
// clock could keep its stamp); else those readExifFacts(path) reads anew.
// A step and the OK button thus open the picture once.
ExifFacts exifFactsOf(const QByteArray &exif, const fs::FileStamp &read, const QString &path);

// The five summary lines joined by CR LF. `fileLength` as for the block's.
QString buildExifSummary(const ExifFacts &facts, std::optional<qint64> fileLength,
                         const QLocale &locale);

// The details entries of an Exif summary, as the details list holds them and
// the memo file keeps them:
//   entry 0: empty (a memo line thus reads "NAME|Exif|...")
//   entry 1: "Exif"
//   entries 2 to 7: "F=", "T=", "FL=", "LENS=", "ISO=", "FLASH=" with the
//   recorded value (a rational as "71/10", ISO as a number, the flash as 1
//   or 0), nothing after the '=' when the value is missing.
// A block's first entry always begins with a lowercase 'p', which no name
// looked for in upper case equals; see isExifDetails().
QList<QByteArray> exifEntries(const ExifFacts &facts);
inline const QByteArray ExifEntryMark = QByteArrayLiteral("Exif");

// The facts kept in the entries; the entries at fixed places, so lines of
// further memo lines appended by a recall are not looked at.
ExifFacts factsFromEntries(const QList<QByteArray> &entries);

// Whether the details list holds an Exif summary: entry 1 is "Exif" and entry
// 0 is empty (read from the picture) or exactly one of `names` (recalled: a
// memo line's name and first entry run together). A block's entry 0 begins
// with the block's "p" and, recalled, has it right after the name, so it
// equals none of them.
bool isExifDetails(const QList<QByteArray> &entries, const QList<QByteArray> &names);

} // namespace details
