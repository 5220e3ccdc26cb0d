// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/jpegdecode.h"

#include <QByteArray>
#include <QColorSpace>

#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "fs/fileio.h"

namespace pictures {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRX bytes are Format_RGB32 on little-endian");

// libjpeg reports a fatal error by calling error_exit, which must not
// return. It jumps back to the guarded() call that started the libjpeg
// call; the frames it skips (libjpeg's own and the lambda's) hold nothing
// that needs destroying.
struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (a file that ends early, stray bytes) are not errors: the
// picture shows what could be decoded, as with Qt's reader.
void ignoreMessage(j_common_ptr) {}

// Runs `call`, which calls libjpeg and holds nothing with a destructor;
// false when libjpeg gave up.
template <typename Call> bool guarded(ErrorManager &errors, const Call &call)
{
    if (setjmp(errors.jump) != 0)
        return false;
    call();
    return true;
}

// The file, read in pieces from its start through the file layer. When it
// ends (or cannot be read any further) libjpeg is given an end-of-picture
// marker, as Qt's reader gives it: what was read so far is decoded.
struct FileSource {
    jpeg_source_mgr mgr{}; // first, so that libjpeg's pointer is ours
    int fd = -1;
    qint64 offset = 0;
    QByteArray piece;
    static constexpr qint64 PieceBytes = 256 * 1024;
};

const JOCTET EndOfPicture[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<FileSource *>(info->src);
    if (source->fd < 0) {
        source->mgr.next_input_byte = EndOfPicture;
        source->mgr.bytes_in_buffer = sizeof EndOfPicture;
        return TRUE;
    }
    fs::ReadResult read = fs::readAt(source->fd, source->offset, FileSource::PieceBytes);
    if (!read.ok || read.data.isEmpty()) {
        source->mgr.next_input_byte = EndOfPicture;
        source->mgr.bytes_in_buffer = sizeof EndOfPicture;
        return TRUE;
    }
    source->piece = std::move(read.data);
    source->offset += source->piece.size();
    source->mgr.next_input_byte = reinterpret_cast<const JOCTET *>(source->piece.constData());
    source->mgr.bytes_in_buffer = size_t(source->piece.size());
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    auto *source = reinterpret_cast<FileSource *>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->mgr.bytes_in_buffer) {
        source->mgr.next_input_byte += count;
        source->mgr.bytes_in_buffer -= size_t(count);
        return;
    }
    // Past what is held: go on reading after the skipped bytes (bytes in
    // memory are all held: the next read gives the end).
    source->offset += qint64(count) - qint64(source->mgr.bytes_in_buffer);
    source->mgr.bytes_in_buffer = 0;
    source->mgr.next_input_byte = nullptr;
}

void termSource(j_decompress_ptr) {}

// The colour profile in the APP2 "ICC_PROFILE" segments, joined as Qt's
// reader joins them: every such segment of more than 146 bytes, in file
// order.
QByteArray colourProfile(const jpeg_decompress_struct &info)
{
    QByteArray profile;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 2 && m->data_length > 128 + 4 + 14 &&
            std::memcmp(m->data, "ICC_PROFILE\0", 12) == 0)
            profile.append(reinterpret_cast<const char *>(m->data) + 14, m->data_length - 14);
    }
    return profile;
}

// The decode of a file (`fd`) or of bytes in memory. `strict`: any warning
// from libjpeg (bytes that are not what they should be, an end before the
// end-of-picture marker) fails the decode.
DirectJpeg decode(int fd, const QByteArray &bytes, QSize scaledSize, bool withProfile,
                  qint64 limitBytes, bool strict)
{
    DirectJpeg result;
    ErrorManager errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = errorExit;
    errors.mgr.output_message = ignoreMessage;
    FileSource source;
    source.fd = fd;
    if (fd < 0) {
        source.piece = bytes;
        source.mgr.next_input_byte = reinterpret_cast<const JOCTET *>(source.piece.constData());
        source.mgr.bytes_in_buffer = size_t(source.piece.size());
    }
    source.mgr.init_source = initSource;
    source.mgr.fill_input_buffer = fillInput;
    source.mgr.skip_input_data = skipInput;
    source.mgr.resync_to_restart = jpeg_resync_to_restart;
    source.mgr.term_source = termSource;
    struct Release {
        jpeg_decompress_struct &info;
        ~Release() { jpeg_destroy_decompress(&info); }
    } release{info};

    auto failed = [&] {
        result.taken = true;
        result.error = QString::fromLocal8Bit(errors.message);
        return result;
    };
    if (!guarded(errors, [&] {
            jpeg_create_decompress(&info);
            info.src = &source.mgr;
            if (withProfile)
                jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
            jpeg_read_header(&info, TRUE);
        }))
        return failed();
    // The saved segments go with the decode's end.
    const QByteArray profile = withProfile ? colourProfile(info) : QByteArray();
    if (info.num_components != 3 ||
        (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB))
        return result;

    // Qt's choice of scale: the smallest M/8 whose result covers the size
    // asked for, however the rounding falls.
    if (scaledSize.isValid() && !scaledSize.isEmpty() && info.image_width && info.image_height) {
        const double f = std::min(double(info.image_width) / scaledSize.width(),
                                  double(info.image_height) / scaledSize.height());
        info.scale_num = std::clamp(int(std::ceil(8 / f)), 1, 8);
        info.scale_denom = 8;
    }
    info.out_color_space = JCS_EXT_BGRX;
    if (!guarded(errors, [&] { jpeg_calc_output_dimensions(&info); }))
        return failed();
    const QSize decoded(int(info.output_width), int(info.output_height));
    if (qint64(decoded.width()) * decoded.height() * 4 > limitBytes) {
        std::snprintf(errors.message, sizeof errors.message, "%dx%d is over the decode limit",
                      decoded.width(), decoded.height());
        return failed();
    }
    QImage image(decoded, QImage::Format_RGB32);
    if (image.isNull()) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory for %dx%d",
                      decoded.width(), decoded.height());
        return failed();
    }
    std::vector<JSAMPROW> rows(size_t(decoded.height()));
    for (int y = 0; y < decoded.height(); ++y)
        rows[size_t(y)] = image.scanLine(y);
    if (!guarded(errors, [&] {
            jpeg_start_decompress(&info);
            while (info.output_scanline < info.output_height) {
                jpeg_read_scanlines(&info, rows.data() + info.output_scanline,
                                    info.output_height - info.output_scanline);
            }
            jpeg_finish_decompress(&info);
        }))
        return failed();
    if (strict && errors.mgr.num_warnings > 0) {
        (*errors.mgr.format_message)(reinterpret_cast<j_common_ptr>(&info), errors.message);
        return failed();
    }

    if (info.density_unit == 1) {
        image.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        image.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        image.setDotsPerMeterX(int(100. * info.X_density));
        image.setDotsPerMeterY(int(100. * info.Y_density));
    }
    if (scaledSize.isValid() && !scaledSize.isEmpty() && scaledSize != decoded)
        image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!profile.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(profile));
    result.taken = true;
    result.image = std::move(image);
    return result;
}

} // namespace

DirectJpeg decodeJpegDirect(int fd, QSize scaledSize, bool withProfile, qint64 limitBytes)
{
    return decode(fd, {}, scaledSize, withProfile, limitBytes, false);
}

DirectJpeg decodeJpegBytesStrictly(const QByteArray &jpeg, qint64 limitBytes)
{
    return decode(-1, jpeg, QSize(), false, limitBytes, true);
}

} // namespace pictures
