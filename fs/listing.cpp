// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs/listing.h"

#include "fs/fileio.h"
#include "fs/filenames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fs {

Q_LOGGING_CATEGORY(lcListing, "tarvo.listing", QtInfoMsg)

bool sortsBefore(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), sortsBefore);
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

// Calls take(fd, entry) for every name in `folder` but "." and "..", with the
// entry's type as readdir gives it (DT_UNKNOWN on some file systems). The
// system's reason when the folder cannot be opened or read to its end.
template <typename Take> QString eachEntry(const QString &folder, Take take)
{
    if (folder.isEmpty())
        return describeErrno(ENOENT);
    DIR *dir = ::opendir(toNative(folder).constData());
    if (!dir)
        return describeErrno(errno);
    const int fd = ::dirfd(dir);
    int failure = 0;
    for (;;) {
        errno = 0;
        const dirent *e = ::readdir(dir);
        if (!e) {
            failure = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        take(fd, e);
    }
    ::closedir(dir);
    return failure != 0 ? describeErrno(failure) : QString();
}

// The listing of `folder` through eachEntry(): the names that `name` gives
// (a null string leaves the entry out), sorted when `sorted`.
template <typename Name> Listing listing(const QString &folder, bool sorted, Name name)
{
    Listing out;
    out.error = eachEntry(folder, [&](int fd, const dirent *e) {
        if (QString n = name(fd, e); !n.isNull())
            out.names.append(std::move(n));
    });
    if (!out.ok())
        out.names.clear();
    else if (sorted)
        sortNames(out.names);
    return out;
}

} // namespace

QStringList picturePatterns()
{
    return JpegPatterns + HeifPatterns;
}

bool matchesAny(const QString &name, const QStringList &patterns)
{
    return std::any_of(patterns.cbegin(), patterns.cend(),
                       [&](const QString &p) { return matchesWildcard(name, p); });
}

bool isPictureName(const QString &name)
{
    return matchesAny(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1), picturePatterns());
}

Listing listFiles(const QString &folder, const QStringList &patterns)
{
    // One pass over the folder. Only regular files are listed, and a link only
    // when its target is one: FIFOs, sockets, devices, links to them and broken
    // links stay out, so that no reader ever blocks on a FIFO named *.jpg.
    return listing(folder, true, [&](int fd, const dirent *e) {
        if (e->d_name[0] == '.') // hidden entries
            return QString();
        const unsigned char type = e->d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            return QString();
        QString name = fromNative(e->d_name);
        if (!matchesAny(name, patterns))
            return QString();
        struct stat st;
        if (type != DT_REG && (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
            return QString();
        return name;
    });
}

Listing listSubfolders(const QString &folder)
{
    return listing(folder, true, [](int fd, const dirent *e) {
        if (e->d_name[0] == '.')
            return QString();
        // Links to folders are folders here too.
        struct stat st;
        if (e->d_type != DT_DIR && ((e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) ||
                                    ::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)))
            return QString();
        return fromNative(e->d_name);
    });
}

Listing listAllNames(const QString &folder)
{
    return listing(folder, false, [](int, const dirent *e) { return fromNative(e->d_name); });
}

bool Listing::containsIgnoringCase(const QString &name) const
{
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &n) {
        return QString::compare(n, name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace fs
