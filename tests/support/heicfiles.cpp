// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/heicfiles.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <cstring>

namespace testing {

QImage quartersImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The split is at width / 2 and height / 2. With an odd width of 5, columns 0 and 1
            // are left and columns 2 to 4 are right.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const QColor c = !bottom ? (right ? QColor(0, 200, 0) : QColor(220, 0, 0))
                                     : (right ? QColor(230, 220, 0) : QColor(0, 0, 220));
            image.setPixel(x, y, c.rgb());
        }
    }
    return image;
}

QByteArray jpegOf(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The result of save is not checked; an image that cannot be encoded leaves the bytes empty.
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // The wait is 120000 ms, two minutes. It also returns false when the program could not start,
    // and errorString then tells why.
    if (!p.waitForFinished(120000))
        return program + QStringLiteral(" did not finish: ") + p.errorString();
    // A crash and a nonzero exit code are both reported together with the program's standard
    // error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

} // namespace

QString heifEnc(const QString &jpeg, const QString &heic, const QStringList &arguments)
{
    // The caller's options come first, then "-o heic", then the JPEG as the input file.
    return run(QStringLiteral("heif-enc"),
               arguments + QStringList{QStringLiteral("-o"), heic, jpeg});
}

QString exifTool(const QString &path, const QStringList &arguments)
{
    // -q quiets exiftool's messages, and -overwrite_original replaces the file without keeping a
    // backup copy.
    return run(QStringLiteral("exiftool"),
               QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} +
                   arguments + QStringList{path});
}

namespace {

heif_image *heifImageOf(const QImage &source)
{
    // RGB888 packs three bytes per pixel, the layout heif_chroma_interleaved_RGB expects.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
            .code != heif_error_Ok)
        return nullptr;
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied one at a time because the libheif stride and the QImage scanline length
    // (padded to four bytes) may both exceed width * 3.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return image;
}

} // namespace

QByteArray encodeHeic(const QImage &picture, const HeicOptions &options)
{
    // Every resource is made before any step runs, and each step runs only while ok holds. The
    // cleanup at the end therefore frees whatever exists after success or any failure.
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_encoding_options *encoding = heif_encoding_options_alloc();
    heif_image *image = heifImageOf(picture);
    heif_image *thumb = options.thumbnail.isNull() ? nullptr : heifImageOf(options.thumbnail);
    QByteArray bytes;
    QTemporaryDir dir;
    // libheif writes to a file, read back below; the temporary folder deletes it when the function
    // returns.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("made.heic")));
    heif_image_handle *handle = nullptr;
    bool ok = image &&
              heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
                  heif_error_Ok;
    heif_color_profile_nclx *nclx = nullptr;
    // When nclxPrimaries is 0, no profile is made and the encoder keeps its defaults.
    if (ok && options.nclxPrimaries != 0) {
        nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(options.nclxPrimaries));
        heif_nclx_color_profile_set_transfer_characteristics(nclx, 13);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, 6);
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image, nclx);
        // Clearing the macOS workaround flag keeps libheif from leaving the nclx box out of the
        // output.
        encoding->output_nclx_profile = nclx;
        encoding->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, options.quality);
        // The Exif value is cast straight to heif_orientation, whose values follow the Exif
        // numbering 1 to 8.
        encoding->image_orientation = heif_orientation(options.orientation);
        ok = heif_context_encode_image(context, image, encoder, encoding, &handle).code ==
             heif_error_Ok;
    }
    // The Exif block is attached to the primary image's handle.
    if (ok && !options.exif.isEmpty())
        ok = heif_context_add_exif_metadata(context, handle, options.exif.constData(),
                                            int(options.exif.size()))
                 .code == heif_error_Ok;
    if (ok && thumb) {
        heif_image_handle *thumbHandle = nullptr;
        // libheif scales the thumbnail so that its larger side fits thumbnailBox.
        ok = heif_context_encode_thumbnail(context, thumb, handle, encoder, encoding,
                                           options.thumbnailBox, &thumbHandle)
                 .code == heif_error_Ok;
        // Only the context needs the thumbnail after encoding, so its handle is released at once.
        if (thumbHandle)
            heif_image_handle_release(thumbHandle);
    }
    if (ok)
        ok = heif_context_write_to_file(context, path.constData()).code == heif_error_Ok;
    if (ok) {
        QFile file(QFile::decodeName(path));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (handle)
        heif_image_handle_release(handle);
    if (thumb)
        heif_image_release(thumb);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_encoding_options_free(encoding);
    // The profile is freed after the encoding options, which only pointed at it.
    if (nclx)
        heif_nclx_color_profile_free(nclx);
    heif_context_free(context);
    return bytes;
}

QColor colourAt(const QImage &image, double fx, double fy)
{
    // Clamping keeps fractions of 1.0 or more inside the image. For example, width 100 and fx 1.0
    // give 100, which becomes 99.
    const int x = std::clamp(int(fx * image.width()), 0, image.width() - 1);
    const int y = std::clamp(int(fy * image.height()), 0, image.height() - 1);
    return image.pixelColor(x, y);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QList<QColor> quarterColours(const QImage &image)
{
    // For a 100 x 80 image, the points are (25, 20), (75, 20), (25, 60) and (75, 60).
    return {colourAt(image, 0.25, 0.25), colourAt(image, 0.75, 0.25), colourAt(image, 0.25, 0.75),
            colourAt(image, 0.75, 0.75)};
}

} // namespace testing
