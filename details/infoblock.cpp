// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/infoblock.h"

#include <cstring>

#include "fs/fileio.h"
#include "fs/filenames.h"

namespace details {

namespace {

constexpr char Marker[] = "[picture";
constexpr int MarkerLength = 8;

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

qint32 findMarker(const char *data, qint64 size)
{
    const char *p = data;
    const char *const last = data + size - MarkerLength; // last possible start
    while (p <= last) {
        p = static_cast<const char *>(std::memchr(p, '[', size_t(last - p + 1)));
        if (!p)
            return 0;
        int i = 1;
        while (i < MarkerLength && foldAscii(p[i]) == Marker[i])
            ++i;
        if (i == MarkerLength)
            return qint32(p - data + 1);
        ++p;
    }
    return 0;
}

QList<QByteArray> splitInfoBlock(const QByteArray &block)
{
    QList<QByteArray> entries;
    const qsizetype end = qMin<qsizetype>(block.size(), SplitLength);
    qsizetype lineStart = 0; // the accumulator is block[lineStart, i)
    for (qsizetype i = 0; i < end; ++i) {
        if (block.at(i) != '\r')
            continue;
        // The line's first character (the "[" or the previous line feed) is
        // dropped whatever it is; the entry's text ends at a NUL.
        QByteArray entry;
        if (i - lineStart > 1)
            entry = block.mid(lineStart + 1, i - lineStart - 1);
        const qsizetype nul = entry.indexOf('\0');
        if (nul >= 0)
            entry.truncate(nul);
        entries.append(entry);
        lineStart = i + 1;
    }
    return entries;
}

bool hasDetails(const QList<QByteArray> &entries)
{
    return !entries.isEmpty() && entries.first().startsWith('p');
}

InfoBlock readInfoBlock(const QString &path)
{
    InfoBlock result;
    // A FIFO dressed up as a picture cannot hang us; a link to a picture is
    // read like the picture.
    const fs::OpenedFile file = fs::openRegular(path, O_RDONLY, fs::Links::Follow);
    if (!file.ok()) {
        result.fileReadable = false;
        return result;
    }
    const int fd = file.fd.get();
    fs::adviseSequential(fd);

    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const fs::ReadCount read = fs::readFully(fd, chunk.data(), ChunkSize);
        const qint64 got = read.size;
        if (!read.ok) {
            result.fileReadable = false;
            break;
        }
        if (got == 0)
            break;
        const qint32 offset = findMarker(chunk.constData(), got);
        if (offset > 0) {
            result.infoOffset = offset;
            const qint64 length = qMin<qint64>(BlockLength, got - (offset - 1));
            result.entries = splitInfoBlock(QByteArray(chunk.constData() + offset - 1, length));
            break;
        }
        if (got < ChunkSize)
            break; // that was the last chunk
    }
    return result;
}

} // namespace details
