#pragma once
// The picture loader: JPEG and GIF files, shown upright, decoded no larger
// than the largest view needs.

#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

struct Picture {
    QImage image;
    // Size of the upright, full-size picture in hundredths of a millimetre
    // (its pixels at 96 dpi), whatever size `image` was decoded at.
    qint32 widthHmm = 0;
    qint32 heightHmm = 0;
    bool isNull() const { return image.isNull(); }
};

// The largest view that shows a picture: the wide zoom.
inline constexpr QSize LargestView{547, 410};

// Pictures whose header claims more than this are refused before decoding.
inline constexpr int MaxPictureSide = 30000;
inline constexpr qint64 MaxPicturePixels = 120'000'000;
// Allocation limit of the image readers, in megabytes; a full decode is only
// tried when it fits.
inline constexpr int DecodeLimitMB = 256;

// Peak memory that decoding one picture may take, in megabytes: the decoded
// picture and the decoder's own buffers, which Qt's allocation limit does not
// see (a progressive JPEG keeps every coefficient of the whole picture, about
// 2 bytes a pixel per component, whatever size it is decoded at).
inline constexpr int DecodeBudgetMB = 400;

// Loads the picture at `path`. A file that is missing, unreadable, not a JPEG
// or GIF, claims absurd dimensions, or whose header says that decoding it
// would take more than DecodeBudgetMB gives a null Picture.
Picture loadPicture(const QString &path, QSize largestView, qreal devicePixelRatio);

// The peak memory, in bytes, that loadPicture() would take for the file,
// judged from its header; 0 when it would not decode it at all. Safe to call
// from any thread, like loadPicture().
qint64 decodeCost(const QString &path, QSize largestView, qreal devicePixelRatio);

// The libjpeg scale denominator (1, 2, 4 or 8) a picture of `storedSize`
// pixels is decoded at: the smallest result that still covers `largestView`
// times `devicePixelRatio`, long side against long side.
int reducedScale(QSize storedSize, QSize largestView, qreal devicePixelRatio);

// Pixels at 96 dpi in hundredths of a millimetre, halves to even.
qint32 pixelsToHmm(qint64 px);

// Width minus height, limited to 16 bits; only its sign matters.
qint16 orientationOf(qint32 widthHmm, qint32 heightHmm);
inline qint16 orientationOf(const Picture &p) { return orientationOf(p.widthHmm, p.heightHmm); }

} // namespace platform
