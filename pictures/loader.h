// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture loader: JPEG, GIF and HEIC/HEIF files, shown upright in sRGB,
// decoded no larger than the largest view needs (HEIF: pictures/heif.h).
//
// Loading is two steps. planPicture() opens the file once (without waiting
// on anything but a regular file) and reads its header: the format, the
// size, the Exif turn, the reduced size it will be decoded at and the peak
// memory that takes, or the reason it will not load. decodePicture() then
// decodes that plan from the same open file. Callers that share a memory
// budget between threads (platform/picturecache.h) plan, wait for room for
// the plan's cost, and decode; everyone else calls loadPicture().

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QLoggingCategory>
#include <QSize>
#include <QString>

#include <memory>

#include "fs/fileio.h"

namespace pictures {

// "tarvo.loader": a picture that cannot be shown is reported here as a
// warning with its path and the reason, and one shown without the colour
// conversion its profile asks for as information with the reason; nothing
// for pictures that load as they should.
// Debug messages (off unless QT_LOGGING_RULES asks for them) tell which
// pictures were decoded ahead.
Q_DECLARE_LOGGING_CATEGORY(lcLoader)

struct Picture {
    QImage image;
    // Why there is no picture, in a few words for the place where it would
    // be shown ("Empty file", "JPEG picture is damaged"); empty when there
    // is one, or when none was asked for.
    QString problem;
    // Size of the upright, full-size picture in hundredths of a millimetre
    // (its pixels at 96 dpi), whatever size `image` was decoded at.
    qint32 widthHmm = 0;
    qint32 heightHmm = 0;
    // The picture's Exif as its plan read it with the header (a JPEG's APP1
    // payload or a HEIF picture's Exif block, from "Exif\0\0" on; cut short
    // where the file is), and the file it was read from as it was then:
    // the title line and the OK button use it instead of reading the file
    // again. Empty when the picture has none (or none was read).
    QByteArray exif;
    fs::FileStamp stamp;
    bool isNull() const { return image.isNull(); }
};

// The largest view that shows a picture: the wide zoom.
inline constexpr QSize LargestView{547, 410};

// Pictures whose header claims more than this are refused before decoding.
inline constexpr int MaxPictureSide = 30000;
inline constexpr qint64 MaxPicturePixels = 120'000'000;
// Allocation limit of the image readers, in megabytes; a full decode is only
// tried when it fits. Set once for the process by setUpPictureLoading().
inline constexpr int DecodeLimitMB = 256;

// Peak memory that decoding one picture may take, in megabytes: the decoded
// picture and the decoder's own buffers, which Qt's allocation limit does not
// see (a progressive JPEG keeps every coefficient of the whole picture, about
// 2 bytes a pixel per component, whatever size it is decoded at).
inline constexpr int DecodeBudgetMB = 400;

// A colour profile larger than this is no camera's (theirs take a few
// kilobytes, the largest printer profiles a few megabytes): it is not read,
// and the picture is shown as decoded.
inline constexpr qint64 MaxColourProfileBytes = 4LL << 20;

// Sets Qt's image allocation limit to DecodeLimitMB. Called once at
// start-up, before any picture is read.
void setUpPictureLoading();

enum class PictureFormat { None, Jpeg, Gif, Heif };

// What loading one picture file will do, from its header.
struct DecodePlan {
    QByteArray path; // as the file system spells it
    qreal devicePixelRatio = 1;
    PictureFormat format = PictureFormat::None;
    QSize stored;  // as in the file, before the Exif turn
    QSize upright; // after it
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone; // the Exif turn
    int scale = 1; // the picture is kept at 1/scale of its size (1, 2, 4 or 8)
    // A JPEG whose reduced decode fails is decoded whole when that fits.
    bool fullAfter = false;
    qint64 cost = 0; // peak bytes of the decode; 0 when it will not load
    // The payload of the JPEG's Exif segment (APP1, after "Exif\0\0") in the
    // file; size 0 when it has none.
    qint64 exifOffset = 0;
    qint64 exifSize = 0;
    // The Exif read with the header, as Picture::exif; the opened file.
    QByteArray exif;
    fs::FileStamp stamp;
    // The bytes of the JPEG's colour profile, 0 when it has none.
    qint64 profileBytes = 0;
    // Why the picture will be shown without converting it by its colour
    // profile, in words for the log; empty when it will be converted (or
    // has no profile).
    QString unconverted;
    // Why the picture will not load, in words for the log; empty when it
    // will.
    QString refusal;
    // The same in a few words for the screen (Picture::problem).
    QString problem;

    bool willLoad() const { return refusal.isEmpty(); }

    struct Source; // the open file and its reader
    std::shared_ptr<Source> source;
};

// Opens and plans the picture at `path` for views up to `largestView` device
// independent pixels at `devicePixelRatio`. Safe to call from any thread.
DecodePlan planPicture(const QByteArray &path, QSize largestView, qreal devicePixelRatio);
DecodePlan planPicture(const QString &path, QSize largestView, qreal devicePixelRatio);

// Decodes a plan from its open file (the same file that was planned, even
// if its name now points elsewhere) and turns it upright. A picture that
// carries a colour profile is converted to sRGB (before the turn, whatever
// the turn); one without stays exactly as decoded. A plan that will not
// load, or a decode that fails, gives a null Picture and a warning on
// lcLoader.
Picture decodePicture(const DecodePlan &plan);

// How a colour JPEG is decoded: straight into the screen's format by
// libjpeg (what decodePicture() does), or through Qt's reader into RGB888
// and converted (what grey and CMYK JPEGs and GIFs always take). Both give
// the same pixels; the second is kept for comparison.
enum class JpegDecoder { Direct, QtReader };
Picture decodePicture(const DecodePlan &plan, JpegDecoder decoder);

// `image` given the Exif turn, as Qt's reader would make it, keeping its
// colour space.
QImage turned(QImage image, QImageIOHandler::Transformations turn);

// The Exif segment's payload of a planned JPEG (from the TIFF header on),
// read from the open file, or the same of a HEIF picture's Exif block; empty
// when it has none.
QByteArray exifBytes(const DecodePlan &plan);

// Why the file at `path` is no picture the loader reads, judged from its
// first bytes alone (a JPEG, GIF or HEIF file begins as one, whatever its
// name says), in the words of Picture::problem; empty when it begins as
// one. A picture whose later bytes are damaged passes.
QString notAPictureReason(const QString &path);

// planPicture() and decodePicture() in one: a file that is missing,
// unreadable, not a regular file, not a JPEG or GIF, claims absurd
// dimensions, or whose header says that decoding it would take more than
// DecodeBudgetMB gives a null Picture.
Picture loadPicture(const QString &path, QSize largestView, qreal devicePixelRatio);

// The libjpeg scale denominator (1, 2, 4 or 8) a picture of `storedSize`
// pixels is decoded at: the smallest result that still covers `largestView`
// times `devicePixelRatio`, long side against long side.
int reducedScale(QSize storedSize, QSize largestView, qreal devicePixelRatio);

// Pixels at 96 dpi in hundredths of a millimetre, halves to even.
qint32 pixelsToHmm(qint64 px);

// Width minus height, limited to 16 bits; only its sign matters.
qint16 orientationOf(qint32 widthHmm, qint32 heightHmm);
inline qint16 orientationOf(const Picture &p)
{
    return orientationOf(p.widthHmm, p.heightHmm);
}

} // namespace pictures
