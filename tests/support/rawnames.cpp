// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/rawnames.h"

#include <QFile>

#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing {

QByteArray rawPath(const QString &folder, const QByteArray &name)
{
    return QFile::encodeName(folder) + '/' + name;
}

bool writeRaw(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray readRaw(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

QMap<QByteArray, QByteArray> rawContents(const QString &folder)
{
    QMap<QByteArray, QByteArray> contents;
    const QByteArray native = QFile::encodeName(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return contents;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        const QByteArray path = native + '/' + name;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            contents.insert(name, readRaw(path));
        else
            contents.insert(name, "other");
    }
    ::closedir(dir);
    return contents;
}

void removeBelow(const QString &folder)
{
    const QByteArray top = QFile::encodeName(folder);
    if (top.isEmpty())
        return;
    ::nftw(
        top.constData(),
        [](const char *path, const struct stat *, int, struct FTW *at) {
            if (at->level > 0)
                ::remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace testing
