// SPDX-License-Identifier: GPL-3.0-or-later
// Drives: reading the mount table, the drive that holds a path, path joins,
// finding the memory card in a fake /sys tree, and readable roots.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "platform/drives.h"

using platform::Drive;
using platform::MountEntry;

namespace {

// Tests the platform drive helpers against handmade input. Mountinfo text built by mountLine is
// parsed into mount points and entries, and paths are matched to the drive that holds them. The
// card drive is picked from mount entries checked against a fake sysfs tree, which makeFakeSys
// builds in a temporary folder for each row, and root folders are probed for readability. Each
// `_data` slot is run by QtTest first to fill rows, then the slot of the same name fetches the
// columns and compares the result of one call. Only systemDrivesHoldRoot reads the real machine's
// mounts.
QByteArray mountLine(int id, const QByteArray &point, const QByteArray &type,
                     const QByteArray &source, const QByteArray &optional = "shared:1")
{
    // Starts a mountinfo line: mount id, parent id 1, device 8:1, root "/", the mount point and
    // the mount options. `point`, `type` and `source` go in as given, so callers write the
    // kernel's octal escapes themselves, such as \040 for a space.
    QByteArray line = QByteArray::number(id) + " 1 8:1 / " + point + " rw,relatime";
    // An empty `optional` puts no optional field before the " - " separator, which the "no or
    // several optional fields" row relies on.
    if (!optional.isEmpty())
        line += ' ' + optional;
    // After the separator come the filesystem type, the source and the super options. For example,
    // mountLine(22, "/", "ext4", "/dev/sda2") gives "22 1 8:1 / / rw,relatime shared:1 - ext4
    // /dev/sda2 rw\n".
    return line + " - " + type + ' ' + source + " rw\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written; a short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDrives : public QObject
{
    Q_OBJECT

  private slots:
    void mountPoints_data();
    void mountPoints();
    void mountEntryFields();
    void driveOf_data();
    void driveOf();
    void cardDrive_data();
    void cardDrive();
    void driveReadable_data();
    void driveReadable();
    void systemDrivesHoldRoot();

  private:
    bool makeFakeSys(const QString &root);
};

void TestDrives::mountPoints_data()
{
    QTest::addColumn<QByteArray>("mountinfo");
    QTest::addColumn<QStringList>("points");

    // Every row but the last two starts with this root line, so "/" heads each expected list.
    const QByteArray rootLine = mountLine(22, "/", "ext4", "/dev/sda2");
    QTest::newRow("root alone") << rootLine << QStringList{"/"};
    // The mounts are given in id order 41, 40, 42 but come back sorted by path, and an nfs mount
    // under /mnt counts as a drive folder.
    QTest::newRow("drive folders, sorted")
        << rootLine + mountLine(41, "/run/media/bob/disk", "ext4", "/dev/sdc1") +
               mountLine(40, "/media/card", "vfat", "/dev/sdb1") +
               mountLine(42, "/mnt/backup", "nfs", "srv:/x")
        << QStringList{"/", "/media/card", "/mnt/backup", "/run/media/bob/disk"};
    // The octal escapes are undone after the split into fields: \040 gives a space, \011 a tab and
    // \134 a backslash, and the bytes of \303\251 are read as UTF-8. The unescaped names are what
    // get sorted.
    QTest::newRow("escapes undone")
        << rootLine + mountLine(40, "/media/user/MY\\040CARD", "vfat", "/dev/sdb1") +
               mountLine(41, "/mnt/tab\\011and\\134slash", "ext4", "/dev/sdc1") +
               mountLine(42, "/media/caf\\303\\251", "ext4", "/dev/sdd1")
        << QStringList{"/", QString::fromUtf8("/media/caf\xc3\xa9"), "/media/user/MY CARD",
                       "/mnt/tab\tand\\slash"};
    // Only "/" and a mount below /media survive here. /proc, /home and /run/user are dropped, and
    // so are the bare /media and /mnt folders. /mediax/y shows that a prefix only counts when it
    // ends at a slash.
    QTest::newRow("other mounts left out")
        << rootLine + mountLine(30, "/proc", "proc", "proc") +
               mountLine(31, "/home", "ext4", "/dev/sda3") +
               mountLine(32, "/media", "tmpfs", "tmpfs") + mountLine(33, "/mnt", "tmpfs", "tmpfs") +
               mountLine(34, "/mediax/y", "ext4", "/dev/sdd1") +
               mountLine(35, "/run/user/1000", "tmpfs", "tmpfs") +
               mountLine(36, "/media/ok", "ext4", "/dev/sde1")
        << QStringList{"/", "/media/ok"};
    // Two mounts stacked on one point, from different sources, give one entry.
    QTest::newRow("stacked mounts listed once")
        << rootLine + mountLine(40, "/media/card", "vfat", "/dev/sdb1") +
               mountLine(47, "/media/card", "vfat", "/dev/sdc1")
        << QStringList{"/", "/media/card"};
    // The separator is found whether there are no optional fields or three of them.
    QTest::newRow("no or several optional fields")
        << mountLine(22, "/", "ext4", "/dev/sda2", "") +
               mountLine(40, "/mnt/a", "ext4", "/dev/sdb1", "shared:3 master:1 propagate_from:2")
        << QStringList{"/", "/mnt/a"};
    // A line of junk, a blank line, a line that ends before the separator and a line with no " - "
    // are all skipped, while the valid root line between them is kept.
    QTest::newRow("malformed lines skipped")
        << QByteArray("garbage\n\n22 1 8:1 / /media/short rw\n") + rootLine +
               "23 1 8:1 / /media/nodash rw shared:1 ext4 /dev/sdb1 rw\n"
        << QStringList{"/"};
    // Empty input gives an empty list, not a lone "/".
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestDrives::mountPoints()
{
    QFETCH(QByteArray, mountinfo);
    QFETCH(QStringList, points);
    QCOMPARE(platform::mountPointsFromMountinfo(mountinfo), points);
}

void TestDrives::mountEntryFields()
{
    // The escapes are undone in the source field too, not only in the mount point.
    const QList<MountEntry> entries = platform::parseMountinfo(
        mountLine(22, "/", "ext4", "/dev/sda2") +
        mountLine(40, "/media/MY\\040CARD", "vfat", "/dev/disk/by-label/MY\\040CARD"));
    // The fields are braced in the order mount point, source, filesystem type, the same order
    // cardDrive uses to build entries.
    const QList<MountEntry> expected{
        {"/", "/dev/sda2", "ext4"},
        {"/media/MY CARD", "/dev/disk/by-label/MY CARD", "vfat"},
    };
    QCOMPARE(entries, expected);
}

void TestDrives::driveOf_data()
{
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");

    // The roots include a look-alike ("/media/cardx") and one written with a trailing slash
    // ("/mnt/usb/").
    const QStringList roots{"/", "/media/card", "/media/cardx", "/mnt/usb/"};
    QTest::newRow("root holds the rest") << roots << "/home/a/PIC00001.JPG"
                                         << "/";
    QTest::newRow("the root itself") << roots << "/"
                                     << "/";
    QTest::newRow("mount point itself") << roots << "/media/card"
                                        << "/media/card";
    QTest::newRow("inside a mount") << roots << "/media/card/DCIM/PIC00001.JPG"
                                    << "/media/card";
    // The longest root that holds the path wins, and /media/card does not claim /media/cardx
    // because the match has to end at a slash.
    QTest::newRow("longer name with the same start") << roots << "/media/cardx/PIC00001.JPG"
                                                     << "/media/cardx";
    // "/media/cardy" begins with the text "/media/card" but is not inside it, so the path falls
    // back to "/".
    QTest::newRow("a prefix that is no folder") << roots << "/media/cardy/a.jpg"
                                                << "/";
    // The root comes back exactly as it was listed, trailing slash included, even when the path
    // has none.
    QTest::newRow("root written with a slash") << roots << "/mnt/usb"
                                               << "/mnt/usb/";
    QTest::newRow("doubled slash") << roots << "/media/card//PIC00001.JPG"
                                   << "/media/card";
    // Relative and empty paths match no drive, even though "/" is listed.
    QTest::newRow("relative path") << roots << "media/card/a.jpg"
                                   << "";
    QTest::newRow("empty path") << roots << ""
                                << "";
    // Without "/" among the drives, a path outside every mount has no drive.
    QTest::newRow("no root drive") << QStringList{"/media/card"} << "/home/a.jpg"
                                   << "";
    QTest::newRow("no drives") << QStringList{} << "/home/a.jpg"
                               << "";
}

void TestDrives::driveOf()
{
    QFETCH(QStringList, roots);
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QList<Drive> drives;
    for (const QString &r : roots)
        drives.append(Drive{r});
    // Only `.root` of the result is compared; an empty root means no drive was found.
    QCOMPARE(platform::driveOf(drives, path).root, drive);
}

// A sysfs of four disks: sda on SATA (fixed), sdb a USB stick that says it
// is not removable (as many do), mmcblk0 an SD card slot, sr0 a removable
// drive on SATA that is mounted whole.
bool TestDrives::makeFakeSys(const QString &root)
{
    // One disk of the fake tree: the folder under `devices/` whose path names its bus (ata, usb or
    // mmc), its kernel name, the contents of its `removable` file, and its partitions.
    struct Disk {
        QString devicePath;
        QString name;
        QByteArray removable;
        QStringList partitions;
    };
    const QList<Disk> disks{
        {"devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block",
         "sda",
         "0",
         {"sda1", "sda2"}},
        {"devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block",
         "sdb",
         "0",
         {"sdb1"}},
        {"devices/platform/soc/mmc_host/mmc0/mmc0:0001/block", "mmcblk0", "0", {"mmcblk0p1"}},
        {"devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block", "sr0", "1", {}},
    };
    QDir dir(root);
    // class/block is made first so that each symlink has a folder to go in.
    if (!dir.mkpath(QStringLiteral("class/block")))
        return false;
    for (const Disk &disk : disks) {
        // The disk's real folder sits deep under devices/, and class/block/<name> links to it, the
        // way sysfs lays out block devices.
        const QString diskDir = root + u'/' + disk.devicePath + u'/' + disk.name;
        if (!dir.mkpath(diskDir) ||
            !writeFile(diskDir + QStringLiteral("/removable"), disk.removable + '\n'))
            return false;
        if (!QFile::link(diskDir, root + QStringLiteral("/class/block/") + disk.name))
            return false;
        for (const QString &part : disk.partitions) {
            const QString partDir = diskDir + u'/' + part;
            // Each partition is a subfolder of its disk with a `partition` file, linked from
            // class/block in the same way. From a partition's real path, its disk's folder and
            // `removable` file are therefore one level up.
            if (!dir.mkpath(partDir) || !writeFile(partDir + QStringLiteral("/partition"), "1\n") ||
                !QFile::link(partDir, root + QStringLiteral("/class/block/") + part))
                return false;
        }
    }
    return true;
}

void TestDrives::cardDrive_data()
{
    QTest::addColumn<QStringList>("mounts"); // "mount point|source"
    QTest::addColumn<QString>("card");

    // Each mount is written as "mount point|source" and split in cardDrive. sda1 and sda2 sit on
    // the fixed SATA disk.
    const QString root = "/|/dev/sda2";
    const QString data = "/media/data|/dev/sda1";
    QTest::newRow("fixed disks only") << QStringList{root, data} << "";
    // sdb1 is picked even though the fake tree gives sdb a `removable` of 0.
    QTest::newRow("USB stick") << QStringList{root, data, "/media/user/STICK|/dev/sdb1"}
                               << "/media/user/STICK";
    QTest::newRow("SD card") << QStringList{root, "/run/media/bob/SD|/dev/mmcblk0p1"}
                             << "/run/media/bob/SD";
    // sr0 has no partitions and is flagged removable, and it is mounted whole.
    QTest::newRow("removable flag, whole disk")
        << QStringList{root, "/mnt/cdrom|/dev/sr0"} << "/mnt/cdrom";
    // The entries list /media/b first, yet /media/a is expected, so the order that counts is the
    // sorted order of the mount points, not the order of the entries.
    QTest::newRow("first in drive-list order")
        << QStringList{root, "/media/b|/dev/sdb1", "/media/a|/dev/mmcblk0p1"} << "/media/a";
    // /dev/fd0 has no entry in the fake tree at all, so the floppy mount point is chosen by its
    // name and beats the USB stick.
    QTest::newRow("floppy mount point wins")
        << QStringList{root, "/media/a|/dev/sdb1", "/media/floppy|/dev/fd0"} << "/media/floppy";
    // floppy0 wins even though it is listed after /mnt/floppy.
    QTest::newRow("floppy0 before floppy")
        << QStringList{root, "/mnt/floppy|/dev/fd0", "/media/floppy0|/dev/fd1"} << "/media/floppy0";
    QTest::newRow("root on USB is no card") << QStringList{"/|/dev/sdb1"} << "";
    QTest::newRow("USB outside the drive folders")
        << QStringList{root, "/srv/stick|/dev/sdb1"} << "";
    // sdz has no folder in the fake tree, so it cannot be matched.
    QTest::newRow("unknown device") << QStringList{root, "/media/x|/dev/sdz9"} << "";
    // A source that is not under /dev is never taken as a card.
    QTest::newRow("network share") << QStringList{root, "/mnt/share|server:/share"} << "";
    QTest::newRow("nothing mounted") << QStringList{} << "";
}

void TestDrives::cardDrive()
{
    QFETCH(QStringList, mounts);
    QFETCH(QString, card);

    // Each row gets a fresh tree, which is removed when the row ends.
    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    QVERIFY(makeFakeSys(sys.path()));

    QList<MountEntry> entries;
    for (const QString &m : mounts)
        entries.append(MountEntry{m.section(u'|', 0, 0), m.section(u'|', 1), "ext4"});
    QCOMPARE(platform::cardDriveFrom(entries, sys.path()), card);
}

void TestDrives::driveReadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");

    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("folder without permission") << "locked" << false;
}

void TestDrives::driveReadable()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString root;
    if (kind == u"folder") {
        root = dir.path();
    } else if (kind == u"missing") {
        // "gone" is never created.
        root = dir.filePath("gone");
    } else if (kind == u"file") {
        root = dir.filePath("file");
        QVERIFY(writeFile(root, "x"));
    } else if (kind == u"locked") {
        // The superuser ignores permission bits, so this row would read the folder anyway.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        root = dir.filePath("locked");
        QVERIFY(QDir().mkdir(root));
        // An empty permission set takes away read and search rights from everyone.
        QVERIFY(QFile::setPermissions(root, QFileDevice::Permissions()));
    }
    QCOMPARE(platform::driveReadable(root), readable);
    // Owner rights are restored so that QTemporaryDir can delete the folder.
    if (kind == u"locked")
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
}

void TestDrives::systemDrivesHoldRoot()
{
    // This reads the machine the test runs on; the first drive has to be "/" and readable.
    const QList<Drive> drives = platform::systemDrives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first().root, QStringLiteral("/"));
    QVERIFY(platform::driveReadable(drives.first().root));
}

QTEST_GUILESS_MAIN(TestDrives)
#include "test_drives.moc"
