#include "details/infoblock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace details {

namespace {

constexpr char Marker[] = "[picture";
constexpr int MarkerLength = 8;

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Reads up to `size` bytes, going on after short reads; -1 on a read error.
qint64 readFully(int fd, char *buffer, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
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
    // Non-blocking open so that a FIFO dressed up as a picture cannot hang us.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.fileReadable = false;
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.fileReadable = false;
        return result;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = readFully(fd, chunk.data(), ChunkSize);
        if (got < 0) {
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
    ::close(fd);
    return result;
}

} // namespace details
