#include "platform/helpfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TARVO_DATA_FROM_BIN
#define TARVO_DATA_FROM_BIN "../share/tarvo"
#endif

namespace platform {

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QStringList helpFolders()
{
    QStringList folders{QDir::currentPath()};
    const QString programDir = QCoreApplication::applicationDirPath();
    if (!programDir.isEmpty()) {
        folders << QDir::cleanPath(programDir + QLatin1Char('/') +
                                   QStringLiteral(TARVO_DATA_FROM_BIN));
        folders << programDir;
    }
    folders.removeDuplicates();
    return folders;
}

namespace {

// Reads the regular file `path` opened with `flags` (besides read-only,
// non-blocking and close-on-exec), of at most `maxBytes`. Non-blocking, so
// that opening a FIFO returns at once; the type is then judged on what was
// opened, not on a name that may change meanwhile.
QByteArray readRegular(const QString &path, int flags, qint64 maxBytes, QString *problem)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) {
        *problem = systemError(errno);
        return {};
    }
    struct stat st;
    QByteArray bytes;
    if (::fstat(fd, &st) != 0) {
        *problem = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *problem = kindOf(st.st_mode);
    } else if (st.st_size > maxBytes) {
        *problem = QStringLiteral("it is too large (%1; files of up to %2 are shown)")
                       .arg(megabytes(st.st_size), megabytes(maxBytes));
    } else {
        // One byte more than allowed tells a file that grew after fstat.
        bytes.resize(maxBytes + 1);
        qint64 got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *problem = systemError(errno);
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (problem->isEmpty() && got > maxBytes)
            *problem = QStringLiteral("it is too large (files of up to %1 are shown)")
                           .arg(megabytes(maxBytes));
        bytes.truncate(got);
    }
    ::close(fd);
    if (!problem->isEmpty())
        return {};
    return bytes;
}

QString realPath(const QString &path)
{
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return {};
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

// The payload of a data: URL ("data:[type][;base64],payload").
QByteArray dataUrlBytes(const QUrl &url)
{
    const QByteArray whole = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = whole.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray head = whole.left(comma);
    const QByteArray payload = QByteArray::fromPercentEncoding(whole.mid(comma + 1));
    return head.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
}

} // namespace

HelpFile readHelpFile(const QString &path)
{
    HelpFile h;
    h.path = path;
    h.folder = QFileInfo(path).absolutePath();
    const QByteArray bytes = readRegular(path, 0, MaxHelpFileBytes, &h.problem);
    if (h.ok())
        h.html = QString::fromUtf8(bytes);
    return h;
}

QString helpResourcePath(const QString &folder, const QUrl &url)
{
    QString path;
    if (url.scheme().isEmpty())
        path = url.path();
    else if (url.isLocalFile() && url.host().isEmpty())
        path = url.toLocalFile();
    if (path.isEmpty())
        return {};
    if (QDir::isRelativePath(path))
        path = folder + QLatin1Char('/') + path;
    const QString inside = realPath(folder);
    const QString real = realPath(path);
    if (inside.isEmpty() || real.isEmpty())
        return {};
    const QString prefix = inside.endsWith(QLatin1Char('/')) ? inside : inside + QLatin1Char('/');
    return real.startsWith(prefix) ? real : QString();
}

QByteArray readHelpResource(const QString &folder, const QUrl &url, QString *problem)
{
    QString why;
    QByteArray bytes;
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        bytes = dataUrlBytes(url);
    } else if (const QString path = helpResourcePath(folder, url); path.isEmpty()) {
        why = QStringLiteral("it is not a file in the help file's folder");
    } else {
        // The real path has no links left; one put in its place meanwhile is
        // not followed.
        bytes = readRegular(path, O_NOFOLLOW, MaxHelpResourceBytes, &why);
    }
    if (problem)
        *problem = why;
    return bytes;
}

QImage decodeHelpImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxHelpImagePixels)
        return {};
    return reader.read();
}

HelpFile loadHelpFile(const QString &name, const QStringList &folders)
{
    if (name.contains(QLatin1Char('/')) || folders.isEmpty())
        return readHelpFile(name);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (entryExists(path))
            return readHelpFile(path);
    }
    HelpFile h;
    h.path = name;
    h.folder = folders.first();
    h.problem = QStringLiteral("it is in none of the folders %1").arg(folders.join(QStringLiteral(", ")));
    return h;
}

} // namespace platform
