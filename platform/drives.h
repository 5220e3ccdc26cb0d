// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drives of a Linux machine: the mounted file systems a user would
// recognise, and the memory card among them.

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/platform.h"

namespace platform {

struct MountEntry {
    QString mountPoint;
    QString source; // e.g. "/dev/sdb1"
    QString fsType;
    bool operator==(const MountEntry &) const = default;
};

// Every entry of a /proc/<pid>/mountinfo text, in its order, with the
// octal escapes (\040 for a space ...) undone. Malformed lines are skipped.
QList<MountEntry> parseMountinfo(const QByteArray &text);

// The mount points a drive list shows: "/" and every mount point below
// /media, /run/media and /mnt; sorted, each once.
QList<QString> mountPointsFromMountinfo(const QByteArray &text);

// The drives of this machine, from /proc/self/mountinfo; at least "/".
QList<Drive> systemDrives();

// The card drive among `mounts`: the first of /media/floppy0, /media/floppy
// and /mnt/floppy that is mounted, else the first drive-list mount point
// (in drive-list order, "/" excepted) whose disk is removable or sits on USB
// or MMC, as `sysRoot` (normally "/sys") tells. Empty when there is none.
QString cardDriveFrom(const QList<MountEntry> &mounts, const QString &sysRoot);

// The card drive of this machine, or empty.
QString systemCardDrive();

// True when `root` is a folder that can be listed.
bool driveReadable(const QString &root);

} // namespace platform
