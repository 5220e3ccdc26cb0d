// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/heif.h"

#include <QColorSpace>
#include <QPointF>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pictures/heiffile.h"
#include "pictures/heifgrid.h"
#include "pictures/heiflibrary.h"

namespace pictures {

namespace {

QString tooLarge(QSize size)
{
    return QStringLiteral("Too large to show: %1 \u00D7 %2").arg(size.width()).arg(size.height());
}

const QString Damaged = QStringLiteral("HEIC picture is damaged");

// The most threads libheif decodes a grid's tiles on.
constexpr int MaxDecodingThreads = 4;

bool saneSize(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide &&
           qint64(size.width()) * size.height() <= MaxPicturePixels;
}

qint64 pixels(QSize size)
{
    return qint64(size.width()) * size.height();
}

// Whether a picture of `size` covers `view` at `ratio`, long side against
// long side, as the JPEG's reduced decode must.
bool covers(QSize size, QSize view, qreal ratio)
{
    auto needed = [ratio](int side) { return qint64(std::ceil(side * ratio - 1e-9)); };
    return std::max(size.width(), size.height()) >= needed(std::max(view.width(), view.height())) &&
           std::min(size.width(), size.height()) >= needed(std::min(view.width(), view.height()));
}

// Whether two sizes have the same proportions, within a pixel of rounding.
bool sameShape(QSize a, QSize b)
{
    const qint64 cross = std::abs(qint64(a.width()) * b.height() - qint64(a.height()) * b.width());
    return cross <=
           std::max<qint64>(a.width(), a.height()) + std::max<qint64>(b.width(), b.height());
}

QSize scaledBy(QSize size, int scale)
{
    return QSize(std::max(1, size.width() / scale), std::max(1, size.height() / scale));
}

// The colour space an nclx box describes; invalid when Qt cannot convert
// from it (the transfer curves of HDR video), and `why` says so.
QColorSpace spaceOfNclx(const heif_color_profile_nclx &nclx, QString *why)
{
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (int(nclx.transfer_characteristics)) {
    case 1:  // BT.709
    case 2:  // unspecified
    case 6:  // BT.601
    case 13: // sRGB
    case 14: // BT.2020, 10 bits
    case 15: // BT.2020, 12 bits
        break;
    case 4:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case 5:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    case 8:
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    default:
        *why = QStringLiteral("its colour profile has a transfer curve (%1) that cannot be "
                              "converted")
                   .arg(int(nclx.transfer_characteristics));
        return {};
    }
    switch (int(nclx.color_primaries)) {
    case 1:
    case 2:
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    case 12:
        return QColorSpace(QColorSpace::Primaries::DciP3D65, transfer, gamma);
    default:
        break;
    }
    const QPointF white(nclx.color_primary_white_x, nclx.color_primary_white_y);
    const QPointF red(nclx.color_primary_red_x, nclx.color_primary_red_y);
    const QPointF green(nclx.color_primary_green_x, nclx.color_primary_green_y);
    const QPointF blue(nclx.color_primary_blue_x, nclx.color_primary_blue_y);
    QColorSpace space(white, red, green, blue, transfer, gamma);
    if (!space.isValid())
        *why = QStringLiteral("its colour primaries (%1) cannot be converted")
                   .arg(int(nclx.color_primaries));
    return space;
}

// The colour space of a picture's profile; invalid when it has none (it is
// then shown as decoded) or one that cannot be converted (`why` says why).
QColorSpace colourSpaceOf(const HeifLibrary &heif, const heif_image_handle *handle,
                          qint64 *profileBytes, QString *why)
{
    switch (heif.image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        const size_t size = heif.image_handle_get_raw_color_profile_size(handle);
        *profileBytes = qint64(size);
        if (qint64(size) > MaxColourProfileBytes) {
            *why = QStringLiteral("its colour profile takes %1 bytes, more than the %2 MB the "
                                  "loader allows")
                       .arg(size)
                       .arg(MaxColourProfileBytes >> 20);
            return {};
        }
        QByteArray icc(qsizetype(size), Qt::Uninitialized);
        if (size == 0 ||
            heif.image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            return {};
        return QColorSpace::fromIccProfile(icc);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx *nclx = nullptr;
        if (heif.image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
            return {};
        const QColorSpace space = spaceOfNclx(*nclx, why);
        heif.nclx_color_profile_free(nclx);
        return space;
    }
    default:
        return {};
    }
}

// The smallest thumbnail of the primary picture that covers the view and has
// its shape; 0 when none does.
heif_item_id coveringThumbnail(const HeifLibrary &heif, const heif_image_handle *primary,
                               QSize upright, QSize view, qreal ratio, QSize *size)
{
    const int count = heif.image_handle_get_number_of_thumbnails(primary);
    if (count <= 0)
        return 0;
    std::vector<heif_item_id> ids(size_t(std::min(count, 16)));
    const int listed =
        heif.image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size()));
    heif_item_id best = 0;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle *thumb = nullptr;
        if (heif.image_handle_get_thumbnail(primary, ids[size_t(i)], &thumb).code !=
                heif_error_Ok ||
            !thumb)
            continue;
        const QSize s(heif.image_handle_get_width(thumb), heif.image_handle_get_height(thumb));
        heif.image_handle_release(thumb);
        if (saneSize(s) && pixels(s) < pixels(upright) && sameShape(s, upright) &&
            covers(s, view, ratio) && (best == 0 || pixels(s) < pixels(*size))) {
            best = ids[size_t(i)];
            *size = s;
        }
    }
    return best;
}

struct ImageDeleter {
    const HeifLibrary *heif;
    void operator()(const heif_image *image) const { heif->image_release(image); }
};
struct HandleDeleter {
    const HeifLibrary *heif;
    void operator()(heif_image_handle *handle) const { heif->image_handle_release(handle); }
};
struct OptionsDeleter {
    const HeifLibrary *heif;
    void operator()(heif_decoding_options *options) const { heif->decoding_options_free(options); }
};

} // namespace

std::unique_ptr<HeifSource> planHeif(DecodePlan &plan, int fd, qint64 fileSize, QSize largestView,
                                     const HeifLibrary &heif)
{
    plan.format = PictureFormat::Heif;
    auto source = std::make_unique<HeifSource>();
    source->file = std::make_unique<HeifFile>(fd, fileSize, heif);
    const HeifFile &file = *source->file;
    if (file.outcome() == HeifFile::Outcome::NoLibrary) {
        plan.refusal = QStringLiteral("libheif could not be loaded: ") + file.error();
        plan.problem = heif.state == HeifLibrary::State::Incomplete
                           ? QStringLiteral("HEIC pictures cannot be shown: libheif is too old")
                           : QStringLiteral("HEIC pictures cannot be shown: libheif is not "
                                            "installed");
        return source;
    }
    if (file.outcome() == HeifFile::Outcome::Unsupported) {
        plan.refusal =
            QStringLiteral("a HEIF file of a kind the decoder does not know: ") + file.error();
        plan.problem = QStringLiteral("HEIC picture of an unknown kind");
        return source;
    }
    if (file.outcome() != HeifFile::Outcome::Opened) {
        plan.refusal = QStringLiteral("HEIF file damaged: ") + file.error();
        plan.problem = Damaged;
        return source;
    }
    heif_image_handle *primary = file.primary();
    // libheif gives the size after the file's transforms: upright.
    plan.stored =
        QSize(heif.image_handle_get_width(primary), heif.image_handle_get_height(primary));
    plan.upright = plan.stored;
    plan.turn = QImageIOHandler::TransformationNone;
    if (!saneSize(plan.stored)) {
        plan.refusal = plan.stored.isEmpty() || !plan.stored.isValid()
                           ? QStringLiteral("HEIF picture without a size")
                           : QStringLiteral("claims a size of %1 x %2 pixels")
                                 .arg(plan.stored.width())
                                 .arg(plan.stored.height());
        plan.problem =
            plan.stored.isEmpty() || !plan.stored.isValid() ? Damaged : tooLarge(plan.stored);
        return source;
    }
    // The file's own boxes are checked before libheif decodes it: it would
    // make a picture of whatever size a grid's descriptor or a picture's
    // coding says, and show memory where a grid's tiles leave gaps. One too
    // large for its stated size says so first.
    const HeifGrid grid = readHeifGrid(fd, fileSize);

    QSize thumbSize;
    const heif_item_id thumb = coveringThumbnail(heif, primary, plan.upright, largestView,
                                                 plan.devicePixelRatio, &thumbSize);
    source->thumbnail = thumb != 0;
    source->decoded = source->thumbnail ? thumbSize : plan.upright;
    plan.scale = reducedScale(source->decoded, largestView, plan.devicePixelRatio);
    source->kept = plan.scale > 1 ? scaledBy(source->decoded, plan.scale) : source->decoded;

    QString why;
    qint64 profileBytes = 0;
    const QColorSpace space = colourSpaceOf(heif, primary, &profileBytes, &why);
    plan.profileBytes = profileBytes;
    plan.unconverted = why;

    // What the decode holds at its peak: the coded data read from the file
    // (and its copy on the way), the decoder's planes (luma and two chroma
    // planes, at most full size, two bytes a sample above 8 bits, and an
    // alpha plane), the RGBA picture (and a 16-bit one on the way from more
    // than 8 bits), the shrunk picture and its colour conversion.
    const int bits = std::max(8, heif.image_handle_get_luma_bits_per_pixel(primary));
    const qint64 sampleBytes = bits > 8 ? 2 : 1;
    const qint64 decodedPixels = pixels(source->decoded);
    const qint64 planes =
        decodedPixels * sampleBytes * (heif.image_handle_has_alpha_channel(primary) ? 4 : 3);
    const qint64 rgba = decodedPixels * 4 + (bits > 8 ? decodedPixels * 8 : 0);
    const qint64 kept = pixels(source->kept) * 4 * (plan.scale > 1 ? 2 : 1);
    // A grid's tiles are decoded a few at a time (one a thread), each into
    // its own planes and then into RGB planes before it is put in place.
    const qint64 tiles = grid.state == HeifGrid::State::Sound && !source->thumbnail
                             ? MaxDecodingThreads * pixels(grid.tile) * sampleBytes * 6
                             : 0;
    const qint64 cost =
        2 * (source->thumbnail ? std::min<qint64>(fileSize, decodedPixels * 4) : fileSize) +
        planes + rgba + kept + tiles + 4 * profileBytes;
    if (cost > (qint64(DecodeBudgetMB) << 20) ||
        decodedPixels * 4 > (qint64(DecodeLimitMB) << 20)) {
        plan.refusal = QStringLiteral("decoding %1 x %2 pixels would take %3 MB, more than the "
                                      "loader allows")
                           .arg(source->decoded.width())
                           .arg(source->decoded.height())
                           .arg((cost + (1 << 20) - 1) >> 20);
        plan.problem = tooLarge(plan.stored);
        return source;
    }
    if (grid.state == HeifGrid::State::Damaged) {
        plan.refusal = QStringLiteral("HEIF picture damaged: ") + grid.why;
        plan.problem = Damaged;
        return source;
    }
    plan.cost = cost;
    if (source->thumbnail)
        source->thumbnailId = thumb;
    source->space = space;
    return source;
}

QImage decodeHeif(const DecodePlan &plan, HeifSource &source, QString *error)
{
    const HeifLibrary &heif = source.file->library();
    heif_image_handle *primary = source.file->primary();
    std::unique_ptr<heif_image_handle, HandleDeleter> thumb(nullptr, HandleDeleter{&heif});
    const heif_image_handle *handle = primary;
    if (source.thumbnail) {
        heif_image_handle *t = nullptr;
        if (heif.image_handle_get_thumbnail(primary, source.thumbnailId, &t).code ==
                heif_error_Ok &&
            t) {
            thumb.reset(t);
            handle = t;
        }
    }
    heif.context_set_max_decoding_threads(
        source.file->context(), std::clamp(QThread::idealThreadCount(), 1, MaxDecodingThreads));
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif.decoding_options_alloc(),
                                                                   OptionsDeleter{&heif});
    options->convert_hdr_to_8bit = 1;
    options->ignore_transformations = 0;
    heif_image *decoded = nullptr;
    const heif_error result = heif.decode_image(handle, &decoded, heif_colorspace_RGB,
                                                heif_chroma_interleaved_RGBA, options.get());
    std::unique_ptr<const heif_image, ImageDeleter> owned(decoded, ImageDeleter{&heif});
    if (result.code != heif_error_Ok || !decoded) {
        *error = QString::fromUtf8(result.message ? result.message : "no picture");
        return {};
    }
    int stride = 0;
    const uint8_t *data = heif.image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int width = heif.image_get_width(decoded, heif_channel_interleaved);
    const int height = heif.image_get_height(decoded, heif_channel_interleaved);
    if (!data || width <= 0 || height <= 0 || stride < width * 4) {
        *error = QStringLiteral("the decoder gave no picture");
        return {};
    }
    // Looked at in place; what is kept is a picture of its own.
    const bool alpha = heif.image_handle_has_alpha_channel(handle);
    const QImage view(data, width, height, stride,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    const QSize kept = plan.scale > 1 ? scaledBy(view.size(), plan.scale) : view.size();
    QImage image = kept == view.size()
                       ? view.copy()
                       : view.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) {
        *error = QStringLiteral("no memory for the picture");
        return {};
    }
    if (source.space.isValid())
        image.setColorSpace(source.space);
    return image;
}

} // namespace pictures
