// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

#include "fs/filenames.h"

namespace platform {

namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
QString unescapeField(const QByteArray &field)
{
    // Undoes mountinfo's octal escapes byte by byte: "my\040card" becomes "my card". A backslash
    // not followed by three octal digits is kept as it is.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // The test on i + 3 makes sure the three digit bytes at i+1, i+2 and i+3 exist before they
        // are read.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            const bool octal = std::all_of(digits.begin(), digits.end(),
                                           [](char d) { return d >= '0' && d <= '7'; });
            if (octal) {
                out += char(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return fs::fromNative(out);
}

bool shownAsDrive(const QString &mountPoint)
{
    // The prefixes end in a slash, so "/media" itself and a point such as "/mediax" are not shown
    // as drives.
    return mountPoint == u"/" || mountPoint.startsWith(u"/media/") ||
           mountPoint.startsWith(u"/run/media/") || mountPoint.startsWith(u"/mnt/");
}

QList<QString> driveMountPoints(const QList<MountEntry> &mounts)
{
    QList<QString> points;
    for (const MountEntry &m : mounts) {
        if (shownAsDrive(m.mountPoint))
            points.append(m.mountPoint);
    }
    // Sorting and then unique() drops repeats, such as a point that is mounted twice, so each
    // point appears once.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

QByteArray readMountinfo()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable file gives empty text, which parses to no entries; systemDrives() still adds
    // "/".
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// True when the block device `source` names is (on) a removable disk, or one
// that sits on a USB or MMC bus.
bool removableSource(const QString &source, const QString &sysRoot)
{
    if (!source.startsWith(u"/dev/"))
        return false;
    // /dev/disk/by-uuid/... and the like are links to the device itself.
    const QFileInfo device(source);
    // A link such as /dev/disk/by-uuid/... resolves to the real device, giving a name like "sdb1".
    // A path that does not exist keeps its own last part.
    const QString name =
        device.exists() ? QFileInfo(device.canonicalFilePath()).fileName() : device.fileName();
    if (name.isEmpty())
        return false;

    // The sysfs class entry is a link into the device tree. Only a partition's folder holds a
    // "partition" file, and its parent folder is the whole disk (sdb1 leads to sdb).
    const QFileInfo classEntry(sysRoot + QStringLiteral("/class/block/") + name);
    QString disk = classEntry.canonicalFilePath();
    if (disk.isEmpty())
        return false;
    if (QFileInfo::exists(disk + QStringLiteral("/partition")))
        disk = QFileInfo(disk).path();

    QFile removable(disk + QStringLiteral("/removable"));
    if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
        return true;

    // The bus shows in the device's path below the sysfs root.
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    // Both paths are made canonical, so the prefix cut also works when sysRoot is itself a link.
    // Any part such as "usb1" or "mmc0" marks the bus.
    const QString below = disk.startsWith(root) ? disk.mid(root.size()) : disk;
    const QList<QString> parts = below.split(u'/', Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(), [](const QString &part) {
        return part.startsWith(u"usb") || part.startsWith(u"mmc");
    });
}

} // namespace

QList<MountEntry> parseMountinfo(const QByteArray &text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 10 || dash < 0 || dash + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.mountPoint = unescapeField(fields.at(4));
        entry.fsType = unescapeField(fields.at(dash + 1));
        entry.source = unescapeField(fields.at(dash + 2));
        // Entries whose mount point is not an absolute path are dropped.
        if (!entry.mountPoint.startsWith(u'/'))
            continue;
        mounts.append(entry);
    }
    return mounts;
}

QList<QString> mountPointsFromMountinfo(const QByteArray &text)
{
    return driveMountPoints(parseMountinfo(text));
}

QList<Drive> systemDrives()
{
    QList<QString> points = mountPointsFromMountinfo(readMountinfo());
    // "/" sorts before every other absolute path, so prepending it keeps the list sorted.
    if (!points.contains(QStringLiteral("/")))
        points.prepend(QStringLiteral("/"));
    QList<Drive> drives;
    for (const QString &p : points)
        drives.append(Drive{p});
    return drives;
}

QString cardDriveFrom(const QList<MountEntry> &mounts, const QString &sysRoot)
{
    QHash<QString, QString> sourceOf; // a later mount on the same point hides the earlier
    for (const MountEntry &m : mounts)
        sourceOf.insert(m.mountPoint, m.source);

    // The floppy points are checked in this fixed order, and before any test for a removable disk.
    for (const char *floppy : {"/media/floppy0", "/media/floppy", "/mnt/floppy"}) {
        if (sourceOf.contains(QLatin1String(floppy)))
            return QLatin1String(floppy);
    }
    for (const QString &point : driveMountPoints(mounts)) {
        // A point with no source looks up an empty string, which removableSource() rejects.
        if (point != u"/" && removableSource(sourceOf.value(point), sysRoot))
            return point;
    }
    return {};
}

QString systemCardDrive()
{
    return cardDriveFrom(parseMountinfo(readMountinfo()), QStringLiteral("/sys"));
}

bool driveReadable(const QString &root)
{
    if (root.isEmpty())
        return false;
    return fs::isReadableFolder(root);
}

Drive driveOf(const QList<Drive> &drives, const QString &path)
{
    // The longest root that holds the path wins. With drives "/" and "/media/card", the path
    // "/media/card/a.jpg" is held by both, and "/media/card" (11 characters against 1) is chosen.
    // If no drive holds the path, a default Drive is returned.
    const QString clean = QDir::cleanPath(path);
    Drive best;
    qsizetype bestLength = -1;
    for (const Drive &drive : drives) {
        if (drive.root.isEmpty())
            continue;
        const QString root = QDir::cleanPath(drive.root);
        // "/media/card" holds "/media/card/x" but not "/media/cardx".
        const bool holds =
            root == u"/" ? clean.startsWith(u'/') : clean == root || clean.startsWith(root + u'/');
        if (holds && root.size() > bestLength) {
            best = drive;
            bestLength = root.size();
        }
    }
    return best;
}

} // namespace platform
