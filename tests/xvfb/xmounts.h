// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File systems of a test's own: a user and mount namespace mapped to the
// user we are, in which file systems in memory stand for a memory card or a
// second disk. Only a single-threaded process may enter a user namespace:
// enter it in main() before Qt starts any thread.

#include <QFile>
#include <QString>

#include <cerrno>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xtest {

inline bool writeProcFile(const char *path, const QByteArray &text)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Enters the namespace and makes its mounts private; empty when done, else
// why not.
inline QString enterOwnMounts()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return QStringLiteral("no namespaces here: %1").arg(qt_error_string(errno));
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map",
                       QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map",
                       QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
        return QStringLiteral("cannot map the user into the namespace");
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("cannot make the mounts private: %1").arg(qt_error_string(errno));
    return QString();
}

// Mounts a fresh file system of `type` ("tmpfs", "ramfs") named `name` on
// `folder`, first making `folder` when asked (its parent must then be a file
// system of the namespace's own, or writable).
inline QString mountFileSystem(const char *type, const char *name, const char *folder,
                               bool makeFolder)
{
    if ((makeFolder && mkdir(folder, 0755) != 0) || mount(name, folder, type, 0, "mode=0755") != 0)
        return QStringLiteral("cannot mount a file system on %1: %2")
            .arg(QString::fromLatin1(folder), qt_error_string(errno));
    return QString();
}

} // namespace xtest
