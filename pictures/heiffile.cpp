// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/heiffile.h"

#include <QList>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>

#include "fs/fileio.h"

namespace pictures {

// Needs the 12 bytes that hold the box size, the 'ftyp' type and the major brand; brands are
// looked for only inside both `head` and the box's stated size.
bool looksLikeHeif(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    // Big-endian, widened to 64 bits before the shift so a first byte of 0x80 or more stays
    // positive; a box under 16 bytes has no room past its minor version.
    const qint64 boxSize = (qint64(uchar(head[0])) << 24) | (uchar(head[1]) << 16) |
                           (uchar(head[2]) << 8) | uchar(head[3]);
    if (boxSize < 16)
        return false;
    static const QList<QByteArray> brands = {"heic", "heix", "heim", "heis", "hevc",
                                             "hevx", "hevm", "hevs", "mif1", "msf1"};
    const qsizetype end = std::min<qsizetype>(head.size(), boxSize);
    // The step of 8 after the major brand skips the 4-byte minor version: with 64 bytes read and a
    // box of 24, brands at 8, 16 and 20 are looked at.
    for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        if (brands.contains(head.mid(at, 4)))
            return true;
    }
    return false;
}

// libheif's reader over the open file: reads at a position of its own.
struct HeifFile::Reader {
    // Lets each successful read be counted in the file's m_bytesRead.
    HeifFile *owner = nullptr;
    int fd = -1;
    qint64 size = 0;
    // libheif's cursor, kept here since reads go to readAt at an explicit offset, not through the
    // descriptor's position.
    qint64 position = 0;

    static Reader &of(void *userdata) { return *static_cast<Reader *>(userdata); }

    static int64_t getPosition(void *userdata) { return of(userdata).position; }

    // 0 when all `size` bytes were read.
    static int read(void *data, size_t size, void *userdata)
    {
        Reader &r = of(userdata);
        // A read past the stated size or from a negative position fails as a whole with 1, leaving
        // the position as it was; a short read from the file fails the same way.
        if (qint64(size) > r.size - r.position || r.position < 0)
            return 1;
        const fs::ReadResult got = fs::readAt(r.fd, r.position, qint64(size));
        if (!got.ok || got.data.size() != qsizetype(size))
            return 1;
        std::memcpy(data, got.data.constData(), size);
        r.position += qint64(size);
        r.owner->m_bytesRead += qint64(size);
        return 0;
    }

    static int seek(int64_t position, void *userdata)
    {
        Reader &r = of(userdata);
        // Seeking to exactly `size`, the end, is allowed; anything beyond is refused.
        if (position < 0 || position > r.size)
            return 1;
        r.position = position;
        return 0;
    }

    static heif_reader_grow_status waitForFileSize(int64_t target, void *userdata)
    {
        // The whole file is there from the start, so libheif never waits: a target within the size
        // is reached, any other is past the end.
        return target <= of(userdata).size ? heif_reader_grow_status_size_reached
                                           : heif_reader_grow_status_size_beyond_eof;
    }

    static const heif_reader &api()
    {
        // Interface version 1 with its four callbacks, built once and shared; each reader's own
        // state arrives through the userdata pointer.
        static const heif_reader reader = {1, &getPosition, &read, &seek, &waitForFileSize};
        return reader;
    }
};

namespace {

// Errors of file type, feature or decoder plugin count as unsupported; every other error, failed
// reads included, as damaged.
HeifFile::Outcome outcomeOf(const heif_error &error)
{
    switch (error.code) {
    case heif_error_Ok:
        return HeifFile::Outcome::Opened;
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
    case heif_error_Decoder_plugin_error:
        return HeifFile::Outcome::Unsupported;
    default:
        return HeifFile::Outcome::Damaged;
    }
}

} // namespace

HeifFile::HeifFile(int fd, qint64 fileSize, const HeifLibrary &heif)
    : m_heif(&heif), m_reader(std::make_unique<Reader>())
{
    m_reader->owner = this;
    m_reader->fd = fd;
    m_reader->size = fileSize;
    if (!heif.loaded()) {
        m_outcome = Outcome::NoLibrary;
        m_error = heif.error;
        return;
    }
    // A failed allocation leaves the outcome at its initial Damaged.
    m_context = heif.context_alloc();
    if (!m_context) {
        m_error = QStringLiteral("no memory for the decoder");
        return;
    }
    // Sizes above the loader's own limits are read, to be refused with
    // their figures; none of them is ever decoded.
    heif.context_set_maximum_image_size_limit(m_context, 1 << 20);
    heif_error error =
        heif.context_read_from_reader(m_context, &Reader::api(), m_reader.get(), nullptr);
    // The primary handle is asked for only once the boxes were read.
    if (error.code == heif_error_Ok)
        error = heif.context_get_primary_image_handle(m_context, &m_primary);
    m_outcome = outcomeOf(error);
    if (m_outcome != Outcome::Opened) {
        m_error = QString::fromUtf8(error.message ? error.message : "");
        // Letting the handle go here keeps primary() null whenever the outcome is not Opened.
        if (m_primary) {
            heif.image_handle_release(m_primary);
            m_primary = nullptr;
        }
    }
}

HeifFile::~HeifFile()
{
    // The handle is released before the context it came from.
    if (m_primary)
        m_heif->image_handle_release(m_primary);
    if (m_context)
        m_heif->context_free(m_context);
}

QByteArray HeifFile::exifPayload(qint64 limit) const
{
    if (!m_primary)
        return {};
    const HeifLibrary &heif = *m_heif;
    heif_item_id id = 0;
    // Only the first Exif block of the primary picture is looked at.
    if (heif.image_handle_get_list_of_metadata_block_IDs(m_primary, "Exif", &id, 1) < 1)
        return {};
    const size_t size = heif.image_handle_get_metadata_size(m_primary, id);
    // Under 4 bytes there is no room for the offset; the limit is checked before any memory is
    // taken.
    if (size < 4 || qint64(size) > limit)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif.image_handle_get_metadata(m_primary, id, block.data()).code != heif_error_Ok)
        return {};
    // The block begins with the offset of the TIFF header from the end of
    // these four bytes (mostly 6: past an "Exif\0\0" of its own).
    const quint32 offset = (quint32(uchar(block[0])) << 24) | (uchar(block[1]) << 16) |
                           (uchar(block[2]) << 8) | uchar(block[3]);
    // With size at least 4 the subtraction cannot wrap. Example: an offset of 6 in a 100-byte
    // block keeps bytes 10 to 99 behind a fresh header.
    if (offset > quint32(size - 4))
        return {};
    // The length 6 is given because the header holds NUL bytes.
    return QByteArray("Exif\0\0", 6) + block.mid(4 + qsizetype(offset));
}

QByteArray readHeifExif(int fd, qint64 fileSize, qint64 *bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    // The first 64 bytes test the file type before libheif is started at all.
    const fs::ReadResult head = fs::readAt(fd, 0, 64);
    if (!head.ok || !looksLikeHeif(head.data))
        return {};
    const HeifFile file(fd, fileSize);
    QByteArray payload = file.exifPayload();
    // The count includes the probe's bytes as well as libheif's.
    if (bytesRead)
        *bytesRead = head.data.size() + file.bytesRead();
    return payload;
}

} // namespace pictures
