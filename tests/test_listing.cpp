// SPDX-License-Identifier: GPL-3.0-or-later
// The picture list's folder listing: only regular files, and links only when
// they lead to one, so that nothing in the list can block a reader; a folder
// that cannot be read gives no names and the reason.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <sys/syscall.h>

#include "fs/listing.h"
#include "support/child.h"
#include "support/harness.h"
#include "support/unreadablefolder.h"

// Tests fs::listFiles, fs::listSubfolders, fs::listAllNames and fs::isPictureName against real
// entries made in a temporary folder. One test builds a regular file, a fifo, a subfolder and
// links to each, including links to links, and expects only the file and the links that end at a
// regular file. A data-driven test writes eleven names and checks which of them each pattern set
// keeps, without regard to case, and that isPictureName agrees with the picture patterns. The last
// test makes every listing fail in one way at a time, expects no names and the error text for the
// matching errno, then checks that the readable folder still lists.
class TestListing : public QObject
{
    Q_OBJECT

  private slots:
    void linksAreListedOnlyWhenTheyLeadToARegularFile()
    {
        QTemporaryDir tmp;
        auto at = [&](const char *name) { return tmp.filePath(QString::fromLatin1(name)); };
        QVERIFY(testing::writeBytes(at("real.JPG"), "x"));
        // A fifo: opening it for reading waits for a writer, so neither it nor a link to it may be
        // listed.
        QVERIFY(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0644) == 0);
        QVERIFY(QDir(tmp.path()).mkdir("sub"));
        QVERIFY(QFile::link(at("pipe"), at("to-fifo.jpg")));
        // A character device that never ends, so a link to it is left out too.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), at("to-device.jpg")));
        QVERIFY(QFile::link(at("sub"), at("to-folder.jpg")));
        // A two-step chain to the fifo: the listing must judge a link by where the whole chain
        // ends, not by its first step.
        QVERIFY(QFile::link(at("to-fifo.jpg"), at("to-link-to-fifo.jpg")));
        QVERIFY(QFile::link(at("real.JPG"), at("to-file.jpg")));
        QVERIFY(QFile::link(at("to-file.jpg"), at("to-link-to-file.Jpg")));

        // The pattern is lower case, yet "real.JPG" and "to-link-to-file.Jpg" are kept, and the
        // links to the folder, device and fifo are dropped.
        QCOMPARE(fs::listFiles(tmp.path(), QStringLiteral("*.jpg")).names,
                 (QStringList{"real.JPG", "to-file.jpg", "to-link-to-file.Jpg"}));
    }

    void wildcardsMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("*.jpg") << QStringList{"*.jpg"}
                               << QStringList{"a.b.JPG", "PIC00001.JPG", "x.jpg.jpg", "ä.jpg",
                                              "Ä2.jpg"};
        QTest::newRow("PIC*.JPG") << QStringList{"PIC*.JPG"} << QStringList{"PIC00001.JPG"};
        // "?" stands for one character, and "ä" counts as one though UTF-8 spends two bytes on it,
        // so "ä.jpg" matches and "Ä2.jpg" does not.
        QTest::newRow("?.jpg") << QStringList{"?.jpg"} << QStringList{"ä.jpg"};
        QTest::newRow("*") << QStringList{"*"}
                           << QStringList{"a.b.JPG", "b.JPEG", "c.jpeg.txt",   "d.jpe",
                                          "e.Jpeg",  "jpg",    "PIC00001.JPG", "x.jpg.jpg",
                                          "x.jpgx",  "ä.jpg",  "Ä2.jpg"};
        // The picture patterns keep .jpg and .jpeg in any case, but not "d.jpe", "x.jpgx",
        // "c.jpeg.txt" or the bare "jpg".
        QTest::newRow("the pictures")
            << fs::picturePatterns() << QStringList{"a.b.JPG",   "b.JPEG", "e.Jpeg", "PIC00001.JPG",
                                                    "x.jpg.jpg", "ä.jpg",  "Ä2.jpg"};
        // No patterns select no names rather than every name.
        QTest::newRow("none") << QStringList() << QStringList();
    }
    void wildcardsMatchWithoutRegardToCase()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QStringList, names);
        QTemporaryDir tmp;
        const char *const all[] = {"a.b.JPG",    "ä.jpg",  "Ä2.jpg", "PIC00001.JPG",
                                   "x.jpg.jpg",  "x.jpgx", "jpg",    "b.JPEG",
                                   "c.jpeg.txt", "d.jpe",  "e.Jpeg"};
        for (const char *name : all)
            QVERIFY(testing::writeBytes(tmp.filePath(QString::fromUtf8(name)), "x"));
        QCOMPARE(fs::listFiles(tmp.path(), patterns).names, names);
        // A name alone, or with its folder, is a picture exactly when the
        // file list lists it.
        if (patterns == fs::picturePatterns()) {
            for (const char *name : all) {
                const QString n = QString::fromUtf8(name);
                QCOMPARE(fs::isPictureName(n), names.contains(n));
                QCOMPARE(fs::isPictureName(tmp.filePath(n)), names.contains(n));
            }
        }
    }

    void folderThatCannotBeListedGivesTheReason_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::newRow("no permission") << "no permission" << EACCES;
        QTest::newRow("read error of a damaged card") << "read error" << EIO;
        QTest::newRow("gone") << "gone" << ENOENT;
        QTest::newRow("a file") << "a file" << ENOTDIR;
        // An empty path must not be read as the current folder; it fails like a missing one, with
        // ENOENT.
        QTest::newRow("no folder named") << "empty" << ENOENT;
    }
    void folderThatCannotBeListedGivesTheReason()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("DCIM"));
        QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("100CANON"))));
        QVERIFY(testing::writeBytes(QDir(folder).filePath(QStringLiteral("PIC00001.JPG")), "x"));
        QString path = folder;
        if (fault == QLatin1String("gone"))
            path = tmp.filePath(QStringLiteral("gone"));
        else if (fault == QLatin1String("a file"))
            path = QDir(folder).filePath(QStringLiteral("PIC00001.JPG"));
        else if (fault == QLatin1String("empty"))
            path.clear();

        // Every listing, each in its own way, fails the same.
        auto check = [&]() -> QString {
            QStringList wrong;
            const fs::Listing listings[] = {fs::listFiles(path, QStringLiteral("*.jpg")),
                                            fs::listSubfolders(path), fs::listAllNames(path)};
            for (const fs::Listing &l : listings) {
                // A listing is wrong if it reports success, returns any name, or gives other words
                // than qt_error_string for the expected code; each wrong one is described so one
                // message shows all three.
                if (l.ok() || !l.names.isEmpty() || l.error != qt_error_string(code))
                    wrong << QStringLiteral("%1 name(s), error \"%2\"")
                                 .arg(l.names.size())
                                 .arg(l.error);
            }
            return wrong.join(QStringLiteral("; "));
        };
        if (fault == QLatin1String("read error")) {
            // The folder opens, but reading its entries fails, as on a card
            // with a damaged directory block. The kernel's refusal is set in
            // a child, for a filter holds for the whole process.
            const int exitCode = testing::exitCodeOfChild([&] {
                // Exit code 2 means the filter could not be set, and the parent skips; 1 means a
                // listing did not fail as expected.
                if (!testing::refuseSystemCall(__NR_getdents64, EIO))
                    return 2;
                return check().isEmpty() ? 0 : 1;
            });
            if (exitCode == 2)
                QSKIP("no seccomp filter can be set here");
            QCOMPARE(exitCode, 0);
        } else if (fault == QLatin1String("no permission")) {
            testing::UnreadableFolder unreadable(folder);
            // When the folder cannot be made unreadable here, why() gives the reason for the skip.
            if (!unreadable.isActive())
                QSKIP(qPrintable(unreadable.why()));
            QCOMPARE(check(), QString());
        } else {
            QCOMPARE(check(), QString());
        }
        // The same folder, readable, lists as ever.
        QCOMPARE(fs::listFiles(folder, QStringLiteral("*.jpg")).names, QStringList{"PIC00001.JPG"});
        QCOMPARE(fs::listSubfolders(folder).names, QStringList{"100CANON"});
    }
};

QTEST_MAIN(TestListing)

#include "test_listing.moc"
