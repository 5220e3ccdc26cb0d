// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A HEIC/HEIF file opened through libheif, read from an open descriptor
// through the file layer: only the parts libheif asks for are read (the
// boxes that describe the file, then the coded data of the image decoded).

#include <QByteArray>
#include <QString>

#include <memory>

#include "pictures/heiflibrary.h"

namespace pictures {

// Whether the first bytes of a file begin a HEIF file: an ISO media file
// type box that names a HEIF brand, as its major brand or a compatible one.
bool looksLikeHeif(const QByteArray &head);

class HeifFile
{
  public:
    // What opening the file came to; NoLibrary when `heif` is not loaded
    // (nothing is read then).
    enum class Outcome { Opened, Damaged, Unsupported, NoLibrary };

    // Reads the file's boxes from `fd` (its first `fileSize` bytes, at any
    // offset; the descriptor's position is not used) through `heif` and
    // finds the primary picture. The descriptor and the library must stay
    // as long as the HeifFile lives.
    HeifFile(int fd, qint64 fileSize, const HeifLibrary &heif = heifLibrary());
    ~HeifFile();
    HeifFile(const HeifFile &) = delete;
    HeifFile &operator=(const HeifFile &) = delete;

    Outcome outcome() const { return m_outcome; }
    // libheif's words for a failure, for the log.
    const QString &error() const { return m_error; }
    const HeifLibrary &library() const { return *m_heif; }
    heif_context *context() const { return m_context; }
    heif_image_handle *primary() const { return m_primary; }
    // Bytes read from the file so far.
    qint64 bytesRead() const { return m_bytesRead; }

    // The primary picture's Exif as a JPEG's APP1 payload ("Exif\0\0", then
    // the TIFF header and what follows); empty when it has none, or one
    // larger than `limit` bytes.
    QByteArray exifPayload(qint64 limit = 4 << 20) const;

  private:
    struct Reader;
    const HeifLibrary *m_heif;
    std::unique_ptr<Reader> m_reader;
    heif_context *m_context = nullptr;
    heif_image_handle *m_primary = nullptr;
    Outcome m_outcome = Outcome::Damaged;
    QString m_error;
    qint64 m_bytesRead = 0;
    friend struct Reader;
};

// The Exif payload of the HEIF file of `fileSize` bytes open at `fd`, as
// HeifFile::exifPayload(); empty when it is no HEIF file or has no Exif.
// `bytesRead` gets the bytes read.
QByteArray readHeifExif(int fd, qint64 fileSize, qint64 *bytesRead = nullptr);

} // namespace pictures
