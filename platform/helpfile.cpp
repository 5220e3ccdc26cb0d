#include "platform/helpfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

HelpFile readHelpFile(const QString &path)
{
    HelpFile h;
    h.path = path;
    h.folder = QFileInfo(path).absolutePath();
    // Non-blocking, so that opening a FIFO returns at once; the type is then
    // judged on what was opened, not on a name that may change meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        h.problem = systemError(errno);
        return h;
    }
    struct stat st;
    QByteArray bytes;
    if (::fstat(fd, &st) != 0) {
        h.problem = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        h.problem = kindOf(st.st_mode);
    } else if (st.st_size > MaxHelpFileBytes) {
        h.problem = QStringLiteral("it is too large (%1; help files of up to %2 are shown)")
                        .arg(megabytes(st.st_size), megabytes(MaxHelpFileBytes));
    } else {
        // One byte more than allowed tells a file that grew after fstat.
        bytes.resize(MaxHelpFileBytes + 1);
        qint64 got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                h.problem = systemError(errno);
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (h.problem.isEmpty() && got > MaxHelpFileBytes)
            h.problem = QStringLiteral("it is too large (help files of up to %1 are shown)")
                            .arg(megabytes(MaxHelpFileBytes));
        bytes.truncate(got);
    }
    ::close(fd);
    if (h.ok())
        h.html = QString::fromUtf8(bytes);
    return h;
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
