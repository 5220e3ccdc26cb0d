// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/loader.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "fs/fileio.h"
#include "fs/filenames.h"
#include "pictures/heif.h"
#include "pictures/heiffile.h"
#include "pictures/jpegdecode.h"
#include "pictures/jpegsegments.h"

namespace pictures {

namespace {

bool saneSize(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide &&
           qint64(size.width()) * size.height() <= MaxPicturePixels;
}

// A decoded picture takes four bytes a pixel.
bool fitsDecodeLimit(QSize size)
{
    return qint64(size.width()) * size.height() * 4 <= qint64(DecodeLimitMB) * 1024 * 1024;
}

QSize scaledBy(QSize size, int scale)
{
    // Rounded down: Qt picks libjpeg's scale from the ratio of the full size
    // to the size asked for, and libjpeg's own (rounded up) size would make
    // that ratio fall short of the scale whenever a side is not a multiple
    // of it, so Qt would decode at twice the size and shrink afterwards.
    return QSize(size.width() / scale, size.height() / scale);
}

// --- what a decode costs, from the file's header

constexpr qint64 DecodeBudget = qint64(DecodeBudgetMB) << 20;
// Bytes a colour profile takes, per byte, while a JPEG's header is read:
// libjpeg keeps every saved segment until the decode ends, and Qt joins them
// into one array that doubles its room as it grows and is copied when it
// cannot grow in place. A 4 MB profile raised the peak by 16 MB.
constexpr qint64 ProfileCopies = 4;

int le16(const QByteArray &b, int at)
{
    return uchar(b[at]) | (uchar(b[at + 1]) << 8);
}

// What the segments before a JPEG's first scan tell.
struct JpegSegments {
    bool readable = false; // the header could be walked up to the first scan
    QByteArray frame;      // the frame header's payload
    bool progressive = false;
    int firstScanComponents = 0;
    qint64 exifOffset = 0; // the first Exif segment's payload
    qint64 exifSize = 0;
    QByteArray exif; // that payload from "Exif\0\0" on, cut short where the file is
    // The APP2 "ICC_PROFILE" segments that Qt's JPEG reader joins into the
    // picture's colour profile, whole (marker to end), and the profile bytes
    // they carry.
    QList<QPair<qint64, qint64>> profileSegments;
    qint64 profileBytes = 0;
};

// Walks the segments up to the first scan.
JpegSegments readJpegSegments(JpegHeaderSource &file)
{
    JpegSegments found;
    bool exifFound = false;
    walkJpegSegments(file, [&](const JpegSegment &s) {
        if (s.marker == 0xE1 && !exifFound && s.payloadSize >= ExifSignature.size() &&
            file.read(s.payloadOffset, ExifSignature.size()) == ExifSignature) {
            exifFound = true;
            found.exifOffset = s.payloadOffset + ExifSignature.size();
            found.exifSize = s.payloadSize - ExifSignature.size();
            found.exif = file.readUpTo(s.payloadOffset, s.payloadSize);
        }
        // Qt takes every APP2 segment of more than 146 bytes that begins
        // with "ICC_PROFILE\0", whatever its sequence numbers say.
        if (s.marker == 0xE2 && s.payloadSize > 128 + 4 + 14 &&
            file.read(s.payloadOffset, 12) == QByteArray("ICC_PROFILE\0", 12)) {
            found.profileSegments.append({s.start, s.payloadOffset + s.payloadSize});
            found.profileBytes += s.payloadSize - 14;
        }
        const int marker = s.marker;
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && found.frame.isEmpty()) {
            found.frame = file.read(s.payloadOffset, s.payloadSize);
            if (found.frame.size() < 6 || found.frame.size() < 6 + 3 * uchar(found.frame[5]))
                return false;
            // SOF2, SOF6, SOF10, SOF14 are the progressive ones.
            found.progressive = (marker & 0x03) == 0x02;
        }
        if (marker == 0xDA) {
            const QByteArray scan = file.read(s.payloadOffset, 1);
            if (found.frame.isEmpty() || scan.isEmpty())
                return false;
            found.firstScanComponents = uchar(scan[0]);
            found.readable = true;
            return false;
        }
        return true;
    });
    return found;
}

// libjpeg keeps the whole picture's coefficients (64 of 2 bytes per 8 x 8
// block of each component) when it needs more than one pass over the data:
// in progressive mode, and when the components come in separate scans.
// Returns those bytes, 0 when one pass does.
qint64 jpegCoefficientBytes(const JpegSegments &segments, QSize stored)
{
    const QByteArray &frame = segments.frame;
    const int components = uchar(frame[5]);
    if (!segments.progressive && segments.firstScanComponents >= components)
        return 0;
    int hMax = 1, vMax = 1;
    for (int c = 0; c < components; ++c) {
        const int hv = uchar(frame[6 + 3 * c + 1]);
        hMax = std::max(hMax, std::clamp(hv >> 4, 1, 4));
        vMax = std::max(vMax, std::clamp(hv & 0x0F, 1, 4));
    }
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        const int hv = uchar(frame[6 + 3 * c + 1]);
        const int h = std::clamp(hv >> 4, 1, 4);
        const int v = std::clamp(hv & 0x0F, 1, 4);
        // Blocks of the component, rounded up to whole MCUs as libjpeg
        // allocates them.
        auto blocks = [](qint64 pixels, int factor, int maxFactor) {
            const qint64 n = (pixels * factor + 8 * maxFactor - 1) / (8 * maxFactor);
            return (n + factor - 1) / factor * factor;
        };
        bytes += blocks(stored.width(), h, hMax) * blocks(stored.height(), v, vMax) * 128;
    }
    return bytes;
}

// A file read without some of its byte ranges, as if they were not there:
// Qt's reader is handed a JPEG without the colour profile segments it must
// not assemble. Unbuffered, so that its position is always the reader's.
class FileWithout : public QIODevice
{
  public:
    FileWithout(int fd, qint64 fileSize, const QList<QPair<qint64, qint64>> &leftOut) : m_fd(fd)
    {
        qint64 from = 0, visible = 0;
        for (const auto &[start, end] : leftOut) {
            if (start > from) {
                m_pieces.append({from, start, visible});
                visible += start - from;
            }
            from = std::max(from, end);
        }
        if (fileSize > from) {
            m_pieces.append({from, fileSize, visible});
            visible += fileSize - from;
        }
        m_size = visible;
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override
    {
        if (pos < 0 || !QIODevice::seek(pos))
            return false;
        m_at = pos;
        return true;
    }

  protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        for (const Piece &piece : m_pieces) {
            const qint64 length = piece.end - piece.start;
            while (done < maxSize && m_at >= piece.visible && m_at < piece.visible + length) {
                const qint64 within = m_at - piece.visible;
                const qint64 want = std::min(maxSize - done, length - within);
                const fs::ReadResult got = fs::readAt(m_fd, piece.start + within, want);
                if (!got.ok)
                    return done > 0 ? done : -1;
                const qint64 n = got.data.size();
                std::memcpy(data + done, got.data.constData(), size_t(n));
                if (n == 0)
                    return done; // the file is shorter than it was
                done += n;
                m_at += n;
            }
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    struct Piece {
        qint64 start, end; // in the file
        qint64 visible;    // where it begins in what is read
    };
    int m_fd;
    QList<Piece> m_pieces;
    qint64 m_size = 0;
    qint64 m_at = 0;
};

// Qt's GIF reader holds the logical screen at 4 bytes a pixel, and one more
// buffer of the first frame's size when that frame is to be restored after
// it is shown. Returns the bytes of both; -1 when the header cannot be read.
qint64 gifDecodeBytes(JpegHeaderSource &file, QSize stored)
{
    const QByteArray screen = file.read(0, 13);
    if (screen.size() < 13 || !screen.startsWith("GIF"))
        return -1;
    qint64 offset = 13;
    if (uchar(screen[10]) & 0x80)
        offset += 3 * (2 << (uchar(screen[10]) & 0x07));
    int disposal = 0;
    for (int blocks = 0; blocks < 100000; ++blocks) {
        const QByteArray b = file.read(offset, 1);
        if (b.isEmpty() || b[0] == '\x3B')
            return -1;
        if (b[0] == '\x2C') {
            const QByteArray d = file.read(offset + 1, 8);
            if (d.size() < 8)
                return -1;
            const qint64 frameW = le16(d, 4), frameH = le16(d, 6);
            const qint64 screenW = std::max<qint64>(stored.width(), le16(d, 0) + frameW);
            const qint64 screenH = std::max<qint64>(stored.height(), le16(d, 2) + frameH);
            qint64 bytes = screenW * screenH * 4;
            if (disposal == 3)
                bytes += frameW * frameH * 4;
            return bytes;
        }
        if (b[0] != '\x21')
            return -1;
        const QByteArray label = file.read(offset + 1, 1);
        if (label.isEmpty())
            return -1;
        offset += 2;
        bool first = true;
        for (;;) {
            const QByteArray size = file.read(offset, 1);
            if (size.isEmpty())
                return -1;
            const int n = uchar(size[0]);
            if (first && label[0] == '\xF9' && n >= 4) {
                const QByteArray gce = file.read(offset + 1, 1);
                if (gce.isEmpty())
                    return -1;
                disposal = (uchar(gce[0]) >> 2) & 0x07;
            }
            first = false;
            offset += 1 + n;
            if (n == 0)
                break;
        }
    }
    return -1;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

QString megabytes(qint64 bytes)
{
    return QString::number(ceilDiv(bytes, 1 << 20));
}

// The words on the screen where a picture cannot be shown.
QString formatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return QStringLiteral("JPEG");
    case PictureFormat::Gif:
        return QStringLiteral("GIF");
    case PictureFormat::Heif:
        return QStringLiteral("HEIC");
    case PictureFormat::None:
        break;
    }
    return QStringLiteral("The");
}

QString damaged(PictureFormat format)
{
    return QStringLiteral("%1 picture is damaged").arg(formatName(format));
}

QString tooLarge(QSize size)
{
    return QStringLiteral("Too large to show: %1 \u00D7 %2").arg(size.width()).arg(size.height());
}

QString unreadable(const fs::OpenedFile &opened)
{
    return opened.notAFile.isEmpty() ? QStringLiteral("Unreadable: ") + opened.error
                                     : QStringLiteral("Not a file: ") + opened.notAFile;
}

const QString NotAPicture = QStringLiteral("Not a picture");
const QString EmptyFile = QStringLiteral("Empty file");

// What a file's first bytes say it is.
enum class Sniffed { Empty, Jpeg, Gif, Heif, Other };

Sniffed sniff(const QByteArray &head)
{
    if (head.isEmpty())
        return Sniffed::Empty;
    if (head.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return Sniffed::Jpeg;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return Sniffed::Gif;
    if (looksLikeHeif(head))
        return Sniffed::Heif;
    return Sniffed::Other;
}

// Up to the first `size` bytes of an open file.
QByteArray headOf(int fd, int size)
{
    return fs::readAt(fd, 0, size).data;
}

} // namespace

Q_LOGGING_CATEGORY(lcLoader, "tarvo.loader", QtInfoMsg)

// The open file, read through Qt's image reader. The descriptor is opened
// without waiting (a pipe swapped in for a picture would block a plain
// open) and read only once it is known to be a regular file.
struct DecodePlan::Source {
    fs::FileDescriptor fd;
    std::unique_ptr<QIODevice> file;
    // In place of `file` when some of its segments must stay unread.
    std::unique_ptr<FileWithout> without;
    QList<QPair<qint64, qint64>> hidden;
    qint64 fileSize = 0;
    QImageReader reader;
    bool used = false;
    // A HEIF picture is read by libheif instead, through `fd`.
    std::unique_ptr<HeifSource> heif;
    // The reader's format when the first bytes tell it; else Qt's readers
    // decide from the content.
    QByteArray format;

    ~Source()
    {
        reader.setDevice(nullptr);
        file.reset();
    }

    // A reader at the start of the file, for a (further) decode. The turn
    // is made after the colour conversion (decodePicture), not by the
    // reader.
    void rewind()
    {
        reader.setDevice(nullptr);
        file.reset();
        without.reset();
        if (hidden.isEmpty()) {
            file = fs::deviceFromStart(fd.get());
            reader.setDevice(file.get());
        } else {
            without = std::make_unique<FileWithout>(fd.get(), fileSize, hidden);
            reader.setDevice(without.get());
        }
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(format.isEmpty());
        reader.setDecideFormatFromContent(format.isEmpty());
        reader.setAutoTransform(false);
    }
};

void setUpPictureLoading()
{
    QImageReader::setAllocationLimit(DecodeLimitMB);
}

DecodePlan planPicture(const QString &path, QSize largestView, qreal devicePixelRatio)
{
    return planPicture(fs::toNative(path), largestView, devicePixelRatio);
}

DecodePlan planPicture(const QByteArray &path, QSize largestView, qreal devicePixelRatio)
{
    DecodePlan plan;
    plan.path = path;
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = 1;
    plan.devicePixelRatio = devicePixelRatio;

    // Links are followed, as the folder listing does: it lists a link when
    // its target is a regular file.
    fs::OpenedFile opened = fs::openRegular(path, O_RDONLY, fs::Links::Follow);
    if (!opened.ok()) {
        plan.refusal = opened.error;
        plan.problem = unreadable(opened);
        return plan;
    }
    const qint64 fileSize = opened.info.size;
    plan.stamp = fs::stampOf(opened.info);
    auto source = std::make_shared<DecodePlan::Source>();
    source->fd = std::move(opened.fd);
    if (fileSize == 0) {
        plan.refusal = QStringLiteral("empty file");
        plan.problem = EmptyFile;
        return plan;
    }
    plan.source = source;
    // The header is read in a chunk or two, once for the plan.
    BufferedHeaderSource file(source->fd.get());
    // A HEIF file goes to libheif, whatever Qt's readers would make of it.
    const Sniffed kind = sniff(file.readUpTo(0, 64));
    if (kind == Sniffed::Heif) {
        source->heif = planHeif(plan, source->fd.get(), fileSize, largestView);
        if (source->heif && source->heif->file)
            plan.exif = source->heif->file->exifPayload();
        return plan;
    }
    // A JPEG or GIF goes straight to its own reader: finding the reader by
    // content has Qt load every image plugin installed (a desktop may have
    // a dozen) to ask each in turn.
    if (kind == Sniffed::Jpeg)
        source->format = "jpeg";
    else if (kind == Sniffed::Gif)
        source->format = "gif";
    source->rewind();
    QImageReader &reader = source->reader;

    // Content decides the format, so that a GIF or JPEG is read whatever its
    // name says and nothing else is read at all.
    const QByteArray format = reader.format();
    if (format == "jpeg")
        plan.format = PictureFormat::Jpeg;
    else if (format == "gif")
        plan.format = PictureFormat::Gif;
    else {
        plan.refusal = format.isEmpty() ? QStringLiteral("not a picture: ") + reader.errorString()
                                        : QStringLiteral("a %1 picture, not a JPEG or GIF")
                                              .arg(QString::fromLatin1(format.toUpper()));
        plan.problem = format.isEmpty() ? NotAPicture
                                        : QStringLiteral("A %1 picture, not a JPEG")
                                              .arg(QString::fromLatin1(format.toUpper()));
        return plan;
    }

    // The segments are walked before Qt's reader reads the header, which
    // assembles the colour profile: one too large for any camera is kept
    // from it, and the picture is shown without colour conversion.
    JpegSegments segments;
    if (plan.format == PictureFormat::Jpeg) {
        segments = readJpegSegments(file);
        plan.exifOffset = segments.exifOffset;
        plan.exifSize = segments.exifSize;
        plan.exif = segments.exif;
        plan.profileBytes = segments.profileBytes;
        if (segments.profileBytes > MaxColourProfileBytes) {
            plan.unconverted =
                QStringLiteral("its colour profile takes %1 bytes, more than the %2 MB the "
                               "loader allows")
                    .arg(segments.profileBytes)
                    .arg(MaxColourProfileBytes >> 20);
            source->hidden = segments.profileSegments;
            source->fileSize = fileSize;
            source->rewind();
        }
    }

    plan.stored = reader.size();
    if (!saneSize(plan.stored)) {
        plan.refusal = plan.stored.isValid()
                           ? QStringLiteral("claims a size of %1 pixels").arg(sizeText(plan.stored))
                           : QStringLiteral("%1 header cut short or damaged")
                                 .arg(QString::fromLatin1(format.toUpper()));
        plan.problem = plan.stored.isValid() ? tooLarge(plan.stored) : damaged(plan.format);
        return plan;
    }
    const QImageIOHandler::Transformations turn = reader.transformation();
    plan.turn = turn;
    plan.upright =
        turn & QImageIOHandler::TransformationRotate90 ? plan.stored.transposed() : plan.stored;

    const QString overBudget =
        QStringLiteral("decoding %1 pixels would take %2 MB, more than the loader allows");
    if (plan.format == PictureFormat::Gif) {
        // A GIF is decoded whole, then shrunk by the same rule as a JPEG's
        // reduced decode, so that what is kept is no larger than the largest
        // view needs.
        plan.scale = reducedScale(plan.stored, largestView, devicePixelRatio);
        const QSize kept = scaledBy(plan.stored, plan.scale);
        const qint64 bytes = gifDecodeBytes(file, plan.stored);
        if (bytes < 0) {
            plan.refusal = QStringLiteral("GIF header cut short or damaged");
            plan.problem = damaged(plan.format);
            return plan;
        }
        const qint64 cost = bytes + (plan.scale > 1 ? qint64(kept.width()) * kept.height() * 4 : 0);
        if (cost > DecodeBudget || !fitsDecodeLimit(plan.stored)) {
            plan.refusal = overBudget.arg(sizeText(plan.stored), megabytes(cost));
            plan.problem = tooLarge(plan.stored);
        } else
            plan.cost = cost;
        return plan;
    }

    if (!segments.readable) {
        plan.refusal = QStringLiteral("JPEG header cut short or damaged");
        plan.problem = damaged(plan.format);
        return plan;
    }
    const qint64 coefficients = jpegCoefficientBytes(segments, plan.stored);
    // The colour profile Qt reads with the header, unless it is kept from it.
    const qint64 profile = plan.unconverted.isEmpty() ? ProfileCopies * segments.profileBytes : 0;
    // The decoded picture, and room for a second one: the EXIF turn and the
    // final shrink to the size asked for each make a new image.
    auto costAt = [&](int scale) {
        const qint64 picture =
            ceilDiv(plan.stored.width(), scale) * ceilDiv(plan.stored.height(), scale) * 4;
        return coefficients + profile +
               picture * (turn == QImageIOHandler::TransformationNone ? 2 : 3);
    };
    auto fits = [&](int scale) {
        return (scale > 1 || fitsDecodeLimit(plan.stored)) && costAt(scale) <= DecodeBudget &&
               fitsDecodeLimit(scaledBy(plan.stored, scale));
    };
    // Qt applies the scaled size before the EXIF turn, so it is asked in the
    // stored orientation.
    plan.scale = reducedScale(plan.stored, largestView, devicePixelRatio);
    while (plan.scale < 8 && !fits(plan.scale))
        plan.scale *= 2;
    if (!fits(plan.scale)) {
        plan.refusal = overBudget.arg(sizeText(plan.stored), megabytes(costAt(plan.scale)));
        plan.problem = tooLarge(plan.stored);
        return plan;
    }
    plan.fullAfter = plan.scale > 1 && fits(1);
    plan.cost = std::max(costAt(plan.scale), plan.fullAfter ? costAt(1) : 0);
    return plan;
}

namespace {

QImage readImage(DecodePlan::Source &source, QSize scaledSize)
{
    if (source.used)
        source.rewind();
    source.used = true;
    if (scaledSize.isValid())
        source.reader.setScaledSize(scaledSize);
    return source.reader.read();
}

// Pictures that carry a colour profile are shown in sRGB, the screen's
// assumed space; the others are left exactly as decoded.
void convertToScreenColours(QImage &image)
{
    const QColorSpace space = image.colorSpace();
    if (!space.isValid() || space == QColorSpace::SRgb)
        return;
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
        return;
    image.convertToColorSpace(QColorSpace::SRgb);
}

} // namespace

// Qt's own quarter turns drop the colour space; this keeps it.
QImage turned(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    const QColorSpace space = image.colorSpace();
    if (turn == QImageIOHandler::TransformationRotate270) {
        image = image.transformed(QTransform().rotate(270));
    } else {
        image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                          turn & QImageIOHandler::TransformationFlip);
        if (turn & QImageIOHandler::TransformationRotate90)
            image = image.transformed(QTransform().rotate(90));
    }
    image.setColorSpace(space);
    return image;
}

Picture decodePicture(const DecodePlan &plan)
{
    return decodePicture(plan, JpegDecoder::Direct);
}

Picture decodePicture(const DecodePlan &plan, JpegDecoder decoder)
{
    if (!plan.willLoad() || !plan.source) {
        qCWarning(lcLoader).noquote()
            << "cannot show" << fs::displayName(fs::fromNative(plan.path)) << "-"
            << (plan.refusal.isEmpty() ? QStringLiteral("not planned") : plan.refusal);
        Picture refused;
        refused.problem = plan.problem.isEmpty() ? NotAPicture : plan.problem;
        refused.exif = plan.exif;
        refused.stamp = plan.stamp;
        return refused;
    }
    DecodePlan::Source &source = *plan.source;
    const bool jpeg = plan.format == PictureFormat::Jpeg;
    const bool heif = plan.format == PictureFormat::Heif && source.heif;
    const QSize scaledSize = jpeg && plan.scale > 1 ? scaledBy(plan.stored, plan.scale) : QSize();
    QImage image;
    QString error;
    DirectJpeg direct;
    if (heif) {
        image = decodeHeif(plan, *source.heif, &error);
        direct.taken = true;
    } else if (jpeg && decoder == JpegDecoder::Direct) {
        // Qt's reader lets go of the header it read (and the colour profile
        // it joined) before the decode reads its own.
        source.reader.setDevice(nullptr);
        source.used = true;
        // The profile is left out when Qt's reader would have been kept from it.
        const bool withProfile = plan.unconverted.isEmpty();
        constexpr qint64 limit = qint64(DecodeLimitMB) << 20;
        direct = decodeJpegDirect(source.fd.get(), scaledSize, withProfile, limit);
        if (direct.taken && direct.image.isNull() && plan.fullAfter)
            direct = decodeJpegDirect(source.fd.get(), QSize(), withProfile, limit);
        image = std::move(direct.image);
        error = direct.error;
    }
    if (!direct.taken) {
        image = readImage(source, scaledSize);
        error = image.isNull() ? source.reader.errorString() : QString();
        if (image.isNull() && plan.fullAfter) {
            image = readImage(source, QSize());
            if (image.isNull())
                error = source.reader.errorString();
        }
    }
    if (image.isNull()) {
        qCWarning(lcLoader).noquote()
            << "cannot show" << fs::displayName(fs::fromNative(plan.path)) << "- decoder:" << error;
        Picture failed;
        failed.problem = damaged(plan.format);
        failed.exif = plan.exif;
        failed.stamp = plan.stamp;
        return failed;
    }
    if (!jpeg && !heif && plan.scale > 1) {
        image = image.scaled(scaledBy(image.size(), plan.scale), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    if (plan.unconverted.isEmpty()) {
        convertToScreenColours(image);
    } else {
        qCInfo(lcLoader).noquote() << "showing" << fs::displayName(fs::fromNative(plan.path))
                                   << "without colour conversion -" << plan.unconverted;
    }
    image = turned(std::move(image), plan.turn);

    image.setDevicePixelRatio(plan.devicePixelRatio);
    Picture picture;
    picture.image = std::move(image);
    picture.widthHmm = pixelsToHmm(plan.upright.width());
    picture.heightHmm = pixelsToHmm(plan.upright.height());
    picture.exif = plan.exif;
    picture.stamp = plan.stamp;
    return picture;
}

QByteArray exifBytes(const DecodePlan &plan)
{
    if (plan.source && plan.source->heif && plan.source->heif->file)
        return plan.source->heif->file->exifPayload().mid(6);
    // A payload cut short by the file's end gives none.
    if (plan.exifSize <= 0 || plan.exif.size() != plan.exifSize + ExifSignature.size())
        return {};
    return plan.exif.mid(ExifSignature.size());
}

QString notAPictureReason(const QString &path)
{
    const fs::OpenedFile opened = fs::openRegular(path, O_RDONLY, fs::Links::Follow);
    if (!opened.ok())
        return unreadable(opened);
    switch (sniff(headOf(opened.fd.get(), 64))) {
    case Sniffed::Empty:
        return EmptyFile;
    case Sniffed::Other:
        return NotAPicture;
    case Sniffed::Jpeg:
    case Sniffed::Gif:
    case Sniffed::Heif:
        break;
    }
    return {};
}

Picture loadPicture(const QString &path, QSize largestView, qreal devicePixelRatio)
{
    return decodePicture(planPicture(path, largestView, devicePixelRatio));
}

int reducedScale(QSize storedSize, QSize largestView, qreal devicePixelRatio)
{
    if (!storedSize.isValid() || !largestView.isValid() || largestView.isEmpty())
        return 1;
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = 1;
    // The small epsilon keeps 547 * 1.0 from becoming 548 through rounding.
    auto needed = [devicePixelRatio](int side) {
        return qint64(std::ceil(side * devicePixelRatio - 1e-9));
    };
    const qint64 needLong = needed(std::max(largestView.width(), largestView.height()));
    const qint64 needShort = needed(std::min(largestView.width(), largestView.height()));
    const int longSide = std::max(storedSize.width(), storedSize.height());
    const int shortSide = std::min(storedSize.width(), storedSize.height());
    for (int scale : {8, 4, 2}) {
        if (longSide / scale >= needLong && shortSide / scale >= needShort)
            return scale;
    }
    return 1;
}

qint32 pixelsToHmm(qint64 px)
{
    const qint64 num = px * 2540;
    qint64 q = num / 96;
    const qint64 twiceRest = 2 * (num % 96);
    if (twiceRest > 96 || (twiceRest == 96 && (q & 1)))
        ++q;
    return qint32(q);
}

qint16 orientationOf(qint32 widthHmm, qint32 heightHmm)
{
    return qint16(std::clamp<qint64>(qint64(widthHmm) - heightHmm, -32768, 32767));
}

} // namespace pictures
