// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/helpfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

#include "fs/fileio.h"

#ifndef TARVO_DATA_FROM_BIN
// Taken relative to the program's own folder: helpFolders joins it to that folder and cleans the
// result, so "/opt/tarvo/bin" gives "/opt/tarvo/share/tarvo".
#define TARVO_DATA_FROM_BIN "../share/tarvo"
#endif

namespace platform {

namespace {

QString megabytes(qint64 bytes)
{
    // Rounded to one decimal in binary megabytes: 1572864 bytes gives "1.5 MB".
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

bool entryExists(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a broken link still counts as present; the search stops
    // there and readHelpFile reports why it cannot be read.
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
    // removeDuplicates keeps the first occurrence, so when the program runs from its own folder
    // the current folder stays first in the search order.
    folders.removeDuplicates();
    return folders;
}

namespace {

// Reads the regular file `path`, of at most `maxBytes`, through the file
// layer: a pipe or a device is never opened, and the type of what was opened
// settles it.
QByteArray readRegular(const QString &path, fs::Links links, qint64 maxBytes, QString *problem)
{
    const fs::OpenedFile file = fs::openRegular(path, O_RDONLY, links);
    if (!file.ok()) {
        *problem = file.error;
        return {};
    }
    // The size the opened file had settles the limit before any byte is read.
    if (file.info.size > maxBytes) {
        *problem = QStringLiteral("it is too large (%1; files of up to %2 are shown)")
                       .arg(megabytes(file.info.size), megabytes(maxBytes));
        return {};
    }
    // One byte more than allowed tells a file that grew after it was opened.
    const fs::ReadResult read = fs::readAll(file.fd.get(), maxBytes + 1);
    if (!read.ok) {
        *problem = read.error;
        return {};
    }
    // Only reachable when the file grew past its opened size, since readAll was allowed one byte
    // over the limit.
    if (read.data.size() > maxBytes) {
        *problem = QStringLiteral("it is too large (files of up to %1 are shown)")
                       .arg(megabytes(maxBytes));
        return {};
    }
    return read.data;
}

QString realPath(const QString &path)
{
    // With a null buffer realpath allocates the result, which must be released with free; a
    // missing entry or an unresolvable link yields an empty string.
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return {};
    QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

// The payload of a data: URL ("data:[type][;base64],payload").
QByteArray dataUrlBytes(const QUrl &url)
{
    const QByteArray whole = url.toEncoded(QUrl::RemoveScheme);
    // Example: "data:text/plain,a%20b" without its scheme is "text/plain,a%20b"; the head is
    // "text/plain" and the payload, percent-decoded, is "a b".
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
    const QByteArray bytes = readRegular(path, fs::Links::Follow, MaxHelpFileBytes, &h.problem);
    if (h.ok())
        h.html = QString::fromUtf8(bytes);
    return h;
}

QString helpResourcePath(const QString &folder, const QUrl &url)
{
    QString path;
    // A bare name or path uses its path; a file: URL only when it has no host; any other scheme
    // leaves the path empty and is refused.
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
    // The trailing slash keeps "/help" from admitting "/helpers/x"; the folder itself does not
    // start with the prefix and is refused too.
    const QString prefix = inside.endsWith(QLatin1Char('/')) ? inside : inside + QLatin1Char('/');
    return real.startsWith(prefix) ? real : QString();
}

QByteArray readHelpResource(const QString &folder, const QUrl &url, QString *problem)
{
    QString why;
    QByteArray bytes;
    // A data: URL carries its bytes in itself, so no folder check or file read applies.
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        bytes = dataUrlBytes(url);
    } else if (const QString path = helpResourcePath(folder, url); path.isEmpty()) {
        why = QStringLiteral("it is not a file in the help file's folder");
    } else {
        // The real path has no links left; one put in its place meanwhile is
        // not followed.
        bytes = readRegular(path, fs::Links::Refuse, MaxHelpResourceBytes, &why);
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
    // The size comes from the image header without decoding; the product is taken in 64 bits so
    // that large sides cannot overflow int. 4096 by 4096 is exactly the limit and passes.
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxHelpImagePixels)
        return {};
    return reader.read();
}

HelpFile loadHelpFile(const QString &name, const QStringList &folders)
{
    // A path with a slash, or an empty folder list, skips the search.
    if (name.contains(QLatin1Char('/')) || folders.isEmpty())
        return readHelpFile(name);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(name);
        // The first folder holding an entry of that name wins even when that entry then cannot be
        // read.
        if (entryExists(path))
            return readHelpFile(path);
    }
    HelpFile h;
    h.path = name;
    // The first folder stands in the message as where the file was expected.
    h.folder = folders.first();
    h.problem =
        QStringLiteral("it is in none of the folders %1").arg(folders.join(QStringLiteral(", ")));
    return h;
}

} // namespace platform
