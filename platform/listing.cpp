// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/listing.h"

#include "platform/filenames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace platform {

void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

namespace {

// Case-insensitive wildcard match: '*' is any run of characters, '?' any one
// character; everything else stands for itself. Letters are compared by their
// case-folded forms, as the name filters of the lists always did.
bool matchesWildcard(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0;
    qsizetype starP = -1, starN = 0;
    auto same = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

QStringList listFiles(const QString &folder, const QString &pattern)
{
    if (folder.isEmpty())
        return {};
    // One pass over the folder. Only regular files are listed, and a link only
    // when its target is one: FIFOs, sockets, devices, links to them and broken
    // links stay out, so that no reader ever blocks on a FIFO named *.jpg.
    DIR *dir = ::opendir(toNative(folder).constData());
    if (!dir)
        return {};
    const int fd = ::dirfd(dir);
    QStringList names;
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.') // hidden entries, "." and ".."
            continue;
        const unsigned char type = e->d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        const QString name = fromNative(e->d_name);
        if (!matchesWildcard(name, pattern))
            continue;
        if (type != DT_REG) {
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.append(name);
    }
    ::closedir(dir);
    sortNames(names);
    return names;
}

namespace {

// Every name in `folder` but "." and "..", with the entry's type as readdir
// gives it (DT_UNKNOWN on some file systems). Empty when it cannot be read.
template <typename Take> void eachEntry(const QString &folder, Take take)
{
    DIR *dir = ::opendir(toNative(folder).constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        take(fd, e);
    }
    ::closedir(dir);
}

} // namespace

QStringList listSubfolders(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QStringList names;
    eachEntry(folder, [&](int fd, const dirent *e) {
        if (e->d_name[0] == '.')
            return;
        if (e->d_type != DT_DIR) {
            // Links to folders are folders here too.
            struct stat st;
            if ((e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) ||
                ::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
                return;
        }
        names.append(fromNative(e->d_name));
    });
    sortNames(names);
    return names;
}

QStringList listAllNames(const QString &folder)
{
    QStringList names;
    if (!folder.isEmpty())
        eachEntry(folder, [&](int, const dirent *e) { names.append(fromNative(e->d_name)); });
    return names;
}

bool containsNameIgnoringCase(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return false;
    const QStringList names = listAllNames(folder);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &n) {
        return QString::compare(n, name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace platform
