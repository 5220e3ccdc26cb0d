// SPDX-License-Identifier: GPL-3.0-or-later
// File names that are not UTF-8 (and names with line breaks): each listed
// name gives back the exact bytes of its entry, so that every file operation
// acts on the file that was listed and on no twin that Qt's own conversion
// shows alike; names are shown and written into memo lines so that no two of
// them can be taken for one another.

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "details/infoblock.h"
#include "details/memofile.h"
#include "files/download.h"
#include "files/picturenames.h"
#include "fs/filenames.h"
#include "fs/fileops.h"
#include "fs/listing.h"
#include "pictures/cache.h"
#include "pictures/loader.h"
#include "platform/trash.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/rawnames.h"
#include "tools/cameragen/cameragen.h"

using namespace testing;
using Contents = QMap<QByteArray, QByteArray>;

namespace {

// A camera picture whose width and info block tell it from its twins.
QByteArray twinPicture(int i)
{
    // The twins differ in width and in the model row of their info block, so a read can show which
    // twin's bytes came back. For example, i = 2 gives a width of 64 + 8 * 2 = 80 and the model
    // "TWN2".
    cameragen::CameraJpegOptions o;
    o.width = 64 + 8 * i;
    o.height = 48;
    cameragen::InfoRows rows;
    rows.model = "TWN" + QByteArray::number(i);
    o.infoBlock = cameragen::infoBlockText(rows);
    return cameragen::makeCameraJpeg(o);
}

// A folder with the three twins, each a different picture.
struct TwinFolder {
    QTemporaryDir tmp;
    // The member is declared after tmp, so it is destroyed before tmp when a TwinFolder goes out
    // of scope.
    RemovedBelow cleanup{tmp.path()};
    // This holds the folder's raw contents as make() left them. The tests compare against it to
    // show that no twin other than the one acted on has changed.
    Contents before;
    bool make()
    {
        // Each twin is written under its exact name bytes, and make() stops at the first write
        // that fails.
        for (int i = 0; i < Twins.size(); ++i) {
            if (!writeRaw(rawPath(tmp.path(), Twins[i]), twinPicture(i)))
                return false;
        }
        // The folder is read back by raw bytes. If two twin names had landed on one entry, the map
        // would hold fewer keys than Twins, and the size check would fail.
        before = rawContents(tmp.path());
        return before.size() == Twins.size();
    }
    // The path of the entry whose name is the bytes `name`, as the lists
    // hold it.
    QString entry(const QByteArray &name) const
    {
        // The name bytes go through fromNative, the same conversion a listing uses, so the tests
        // reach the file the way the program's own lists do.
        return fs::joinPath(tmp.path(), fs::fromNative(name));
    }
};

} // namespace

class TestFileNames : public QObject
{
    Q_OBJECT

  private slots:
    // Each row pairs the name bytes with whether they are valid UTF-8. Every row, valid or not,
    // must come back unchanged.
    void bytesComeBackExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ASCII") << QByteArray("PIC00001.JPG") << true;
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa4\xe2\x82\xac\xf0\x9f\x93\xb7.jpg") << true;
        // A literal U+FFFD is valid UTF-8. It must stay apart from any character that stands for
        // an undecodable byte.
        QTest::newRow("real U+FFFD") << QByteArray("A\xef\xbf\xbd.JPG") << true;
        QTest::newRow("0xff") << QByteArray("A\xff.JPG") << false;
        QTest::newRow("Latin-1 umlaut") << QByteArray("B\xe4r.jpg") << false;
        QTest::newRow("lone continuation") << QByteArray("\x80x") << false;
        QTest::newRow("cut sequence at the end") << QByteArray("x\xe2\x82") << false;
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\xbf.jpg") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("two bytes that make no character") << QByteArray("\xc3\x28\xa9") << false;
    }
    void bytesComeBackExactly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        // The round trip must hold for every row: toNative(fromNative(b)) gives b again.
        const QString held = fs::fromNative(bytes);
        QCOMPARE(fs::toNative(held), bytes);
        // hasRawBytes must be true exactly for the rows that are not UTF-8.
        QCOMPARE(fs::hasRawBytes(held), !utf8);
        // For valid UTF-8, the held string must be the plain Qt decoding, so ordinary names look
        // as they always did.
        if (utf8)
            QCOMPARE(held, QString::fromUtf8(bytes));
    }

    void namesAreShownReadablyAndApart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("PIC00001.JPG") << "PIC00001.JPG";
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa4.jpg") << QString::fromUtf8("\xc3\xa4.jpg");
        QTest::newRow("0xfe") << Twins[0] << "A\\xFE.JPG";
        QTest::newRow("0xff") << Twins[1] << "A\\xFF.JPG";
        // The real U+FFFD is shown as itself, while its look-alikes are shown with escapes.
        QTest::newRow("real U+FFFD") << Twins[2] << QString::fromUtf8(Twins[2]);
        QTest::newRow("newline") << QByteArray("A\nB.JPG") << "A\\nB.JPG";
        QTest::newRow("CR") << QByteArray("A\rB.JPG") << "A\\rB.JPG";
        QTest::newRow("tab and escape") << QByteArray("A\t\x1b.JPG") << "A\\t\\x1B.JPG";
        QTest::newRow("C1 control") << QByteArray("A\xc2\x85.JPG") << "A\\u0085.JPG";
        // The name here is the typed text A\xFF.JPG. Because its backslash is shown doubled, it
        // cannot look the same as the 0xff twin, which is shown as A\xFF.JPG.
        QTest::newRow("backslash") << QByteArray("A\\xFF.JPG") << "A\\\\xFF.JPG";
    }
    void namesAreShownReadablyAndApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(fs::displayName(fs::fromNative(bytes)), shown);
    }

    // Valid UTF-8 names keep their form in memo lines. Raw bytes and line breaks become /xHH, and
    // a slash cannot occur inside a file name, so no escape can equal another name's own text.
    void memoLinesOfDifferentNamesNeverMeet_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("memoName");
        QTest::newRow("plain, as before")
            << QByteArray("PIC00001.JPG") << QByteArray("PIC00001.JPG");
        QTest::newRow("UTF-8, as before")
            << QByteArray("\xc3\xbf.JPG") << QByteArray("\xc3\xbf.JPG");
        QTest::newRow("real U+FFFD") << Twins[2] << Twins[2];
        QTest::newRow("0xfe") << Twins[0] << QByteArray("A/xFE.JPG");
        QTest::newRow("0xff") << Twins[1] << QByteArray("A/xFF.JPG");
        QTest::newRow("newline") << QByteArray("A\nB.JPG") << QByteArray("A/x0AB.JPG");
        // CR LF gives two escapes, one for each byte.
        QTest::newRow("CR LF") << QByteArray("A\r\nB.JPG") << QByteArray("A/x0D/x0AB.JPG");
        QTest::newRow("blank") << QByteArray("A B.JPG") << QByteArray("A B.JPG");
        QTest::newRow("escape typed as text")
            << QByteArray("A\\xFF.JPG") << QByteArray("A\\xFF.JPG");
    }
    void memoLinesOfDifferentNamesNeverMeet()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, memoName);
        const QString name = fs::fromNative(bytes);
        QCOMPARE(fs::memoName(name), memoName);
        // A line break in a memo name would split its line in the memo file, so none may appear.
        QVERIFY(!memoName.contains('\n') && !memoName.contains('\r'));

        // In a memo file with a line for each of these names, the picture
        // finds its own line and no other, and its line ends where it should.
        const QList<QByteArray> all{"PIC00001.JPG", "\xc3\xbf.JPG", Twins[0],
                                    Twins[1],       Twins[2],       "A\nB.JPG",
                                    "A\r\nB.JPG",   "A B.JPG",      "A\\xFF.JPG"};
        QStringList folderNames;
        QList<QByteArray> memo;
        for (const QByteArray &other : all) {
            const QString otherName = fs::fromNative(other);
            folderNames << otherName;
            // Each line's payload is the hex of its own name bytes, which lets a match be traced
            // back to the name it came from.
            memo << details::memoLine(fs::memoName(otherName), {"picture|" + other.toHex()});
        }
        // own is this row's index in all, and findMemoLine must return exactly that index.
        const int own = int(all.indexOf(bytes));
        QCOMPARE(files::findMemoLine(memo, name, folderNames), own);
        QTemporaryDir tmp;
        const QString memoPath = tmp.filePath(details::MemoFileName);
        // Writing the memo file and loading it again must give back the same lines, so the
        // escaping survives a trip through the file.
        QVERIFY(writeMemoFile(memoPath, memo));
        QCOMPARE(details::loadMemoList(memoPath), memo);

        // A recall finds the line written under the name in capitals, and
        // no other.
        QList<QByteArray> capitals;
        // This second memo is written under the upper-case forms of the names. Upper-casing must
        // not merge any of them, for example the 0xfe and 0xff twins.
        for (const QByteArray &other : all) {
            const QString upper = fs::toUpperName(fs::fromNative(other));
            capitals << details::memoLine(fs::memoName(upper), {"picture|" + other.toHex()});
        }
        QVERIFY(writeMemoFile(memoPath, capitals));
        // The recall is keyed on the original name. It must hit one line only, and that line must
        // carry this name's hex.
        const details::RecallResult found =
            details::recallDetails(memoPath, details::recallKey(name));
        QCOMPARE(found.matchedLines, 1);
        QVERIFY(found.entries.contains(bytes.toHex()));
    }

    // Paths are worked out on the characters alone: a byte that is not
    // UTF-8 stays itself, and nothing is asked of the system.
    void pathsAreWorkedOutOnTheString_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // raw is the expected path for the rows that hold the 0xff byte, built from bytes so that
        // no decoding can change it.
        const QString raw = fs::fromNative("/x/A\xff.JPG");
        QTest::newRow("join at the root") << "join"
                                          << "/"
                                          << "a.jpg"
                                          << "/a.jpg";
        QTest::newRow("join") << "join"
                              << "/x"
                              << "a"
                              << "/x/a";
        QTest::newRow("join after a slash") << "join"
                                            << "/x/"
                                            << "a"
                                            << "/x/a";
        QTest::newRow("join with spaces") << "join"
                                          << "/media/MY CARD"
                                          << "PIC 1.JPG"
                                          << "/media/MY CARD/PIC 1.JPG";
        QTest::newRow("join a raw byte") << "join"
                                         << "/x" << fs::fromNative("A\xff.JPG") << raw;
        QTest::newRow("clean") << "clean"
                               << "/a/./b/../c//"
                               << ""
                               << "/a/c";
        QTest::newRow("clean a raw byte")
            << "clean" << fs::fromNative("/x/./A\xff.JPG") << "" << raw;
        // The root cleans to "/" and not to an empty path.
        QTest::newRow("clean the root") << "clean"
                                        << "//"
                                        << ""
                                        << "/";
        QTest::newRow("file name") << "fileName" << raw << "" << fs::fromNative("A\xff.JPG");
        QTest::newRow("file name alone") << "fileName"
                                         << "a.jpg"
                                         << ""
                                         << "a.jpg";
        QTest::newRow("parent") << "parent" << raw << ""
                                << "/x";
        QTest::newRow("parent is the root") << "parent"
                                            << "/x"
                                            << ""
                                            << "/";
        // A bare name has "." as its parent.
        QTest::newRow("parent of a bare name") << "parent"
                                               << "a.jpg"
                                               << ""
                                               << ".";
        QTest::newRow("absolute stays") << "absolute"
                                        << "/x/../y"
                                        << ""
                                        << "/y";
        // A leading ':' is a name like any other, not one of Qt's resources.
        QTest::newRow("colon is relative") << "absolute"
                                           << ":a.jpg"
                                           << "" << fs::joinPath(fs::currentFolder(), ":a.jpg");
        // The path is cleaned and then joined to the current folder, so a/../b.jpg becomes the
        // current folder plus b.jpg.
        QTest::newRow("relative") << "absolute"
                                  << "a/../b.jpg"
                                  << "" << fs::joinPath(fs::currentFolder(), "b.jpg");
    }
    void pathsAreWorkedOutOnTheString()
    {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QString got;
        // Any op other than the four named ones falls through to absolutePath, which the
        // "absolute" rows use.
        if (op == QLatin1String("join"))
            got = fs::joinPath(path, name);
        else if (op == QLatin1String("clean"))
            got = fs::cleanPath(path);
        else if (op == QLatin1String("fileName"))
            got = fs::fileNameOf(path);
        else if (op == QLatin1String("parent"))
            got = fs::parentPath(path);
        else
            got = fs::absolutePath(path);
        // The comparison is made on the native bytes, which is the form the system would receive.
        QCOMPARE(fs::toNative(got), fs::toNative(expected));
    }

    void twinsAreListedApart()
    {
        QTemporaryDir tmp;
        const RemovedBelow cleanup{tmp.path()};
        const QList<QByteArray> names{Twins[0], Twins[1], Twins[2], "A\nB.JPG", "A B.JPG"};
        // Each file holds its own name as its content.
        for (const QByteArray &name : names)
            QVERIFY(writeRaw(rawPath(tmp.path(), name), name));
        // Two folders, one named with the 0xff byte and one with a real U+FFFD, must also stay
        // apart.
        QVERIFY(::mkdir(rawPath(tmp.path(), "D\xff").constData(), 0755) == 0);
        QVERIFY(::mkdir(rawPath(tmp.path(), "D\xef\xbf\xbd").constData(), 0755) == 0);

        // Only the five files are listed; neither folder matches the pattern.
        const QStringList listed = fs::listFiles(tmp.path(), QStringLiteral("*.JPG")).names;
        QCOMPARE(listed.size(), names.size());
        QList<QByteArray> listedBytes;
        QStringList shown;
        for (const QString &name : listed) {
            listedBytes << fs::toNative(name);
            shown << fs::displayName(name);
        }
        // The listing gives back each entry's exact bytes, in this order.
        QCOMPARE(listedBytes,
                 (QList<QByteArray>{"A\nB.JPG", "A B.JPG", Twins[0], Twins[1], Twins[2]}));
        // No two names may be shown alike: the set of shown names must be as large as the list.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());

        const QStringList folders = fs::listSubfolders(tmp.path()).names;
        QCOMPARE(folders.size(), 2);
        // The first folder listed is the one with the 0xff byte, and it can be opened through the
        // string the listing gives.
        QCOMPARE(fs::toNative(folders[0]), QByteArray("D\xff"));
        QVERIFY(fs::isReadableFolder(fs::joinPath(tmp.path(), folders[0])));

        // A lookup that ignores case finds A\xff.JPG from its lower-case form, while a\xfd.jpg,
        // which matches no entry, is not found.
        QVERIFY(fs::listAllNames(tmp.path()).containsIgnoringCase(fs::fromNative("a\xff.jpg")));
        QVERIFY(!fs::listAllNames(tmp.path()).containsIgnoringCase(fs::fromNative("a\xfd.jpg")));
    }

    // Every operation on a listed twin reads or changes that twin, and the
    // other two keep their bytes.
    void operationsActOnTheListedTwin_data()
    {
        QTest::addColumn<int>("twin");
        // There is one row for each twin.
        for (int i = 0; i < Twins.size(); ++i)
            QTest::addRow("twin %d", i) << i;
    }
    void operationsActOnTheListedTwin()
    {
        QFETCH(int, twin);
        TwinFolder f;
        QVERIFY(f.make());
        const QString path = f.entry(Twins[twin]);
        QVERIFY(!path.isEmpty());
        // bytes is the content this twin was written with, as taken from the folder snapshot.
        const QByteArray bytes = f.before.value(Twins[twin]);

        // Reading: the picture, its cost, its stamp, its info block.
        const pictures::Picture picture = pictures::loadPicture(path, QSize(640, 480), 1);
        // The width tells the twins apart, 64 + 8 * twin, so the loader read the listed twin.
        QCOMPARE(picture.image.width(), 64 + 8 * twin);
        QVERIFY(pictures::planPicture(path, QSize(640, 480), 1).cost > 0);
        struct stat st;
        // The twin is checked with stat through its raw path, and fileStamp's inode must match it,
        // which shows the stamp came from the same entry.
        QVERIFY(::stat(rawPath(f.tmp.path(), Twins[twin]).constData(), &st) == 0);
        QCOMPARE(fs::fileStamp(path).inode, st.st_ino);
        const details::InfoBlock block = details::readInfoBlock(path);
        QVERIFY(block.fileReadable);
        // The info block must name this twin's model, TWN followed by its index.
        QVERIFY(block.entries.join('|').contains("TWN" + QByteArray::number(twin)));

        // Copying.
        const QString copy = fs::joinPath(f.tmp.path(), QStringLiteral("copy.bin"));
        QCOMPARE(fs::copyNoReplace(path, copy).result, fs::CopyResult::Copied);
        QCOMPARE(readBytes(copy), bytes);
        QVERIFY(QFile::remove(copy));
        // Once the copy is removed, the folder equals the snapshot, so the copy changed no twin.
        QCOMPARE(rawContents(f.tmp.path()), f.before);

        // Renaming, to a name that is not UTF-8 either and back.
        const QString renamed = fs::joinPath(f.tmp.path(), fs::fromNative("R\xfb.JPG"));
        const fs::RenameOutcome there = fs::renameNoReplace(path, renamed);
        QVERIFY2(there.ok, qPrintable(there.error));
        // After the rename, only this twin has moved to R\xfb.JPG, and the other twins keep their
        // names and bytes.
        Contents expected = f.before;
        expected.remove(Twins[twin]);
        expected.insert("R\xfb.JPG", bytes);
        QCOMPARE(rawContents(f.tmp.path()), expected);
        const fs::RenameOutcome back = fs::renameNoReplace(renamed, path);
        QVERIFY2(back.ok, qPrintable(back.error));
        // Renaming back restores the exact snapshot.
        QCOMPARE(rawContents(f.tmp.path()), f.before);
    }

    void trashTakesTheListedTwin()
    {
        TwinFolder f;
        QVERIFY(f.make());
        // The home trash in the temporary folder, on the same file system.
        QVERIFY(QDir(f.tmp.path()).mkpath(QStringLiteral("home/data")));
        // The environment is pointed at the temporary home so the trash move stays inside tmp.
        const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(f.tmp.filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(f.tmp.filePath(QStringLiteral("home/data"))));
        // The scope guard puts the old values back even when a check ends the test early.
        auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_DATA_HOME", oldData);
        });

        const platform::TrashMove moved = platform::moveFileToTrash(f.entry(Twins[0]));
        QVERIFY2(moved.ok, qPrintable(moved.error));
        Contents expected = f.before;
        expected.remove(Twins[0]);
        // The home folder made above now appears in the folder as an entry of its own.
        expected.insert("home", "other");
        QCOMPARE(rawContents(f.tmp.path()), expected);
        const QString trash = f.tmp.filePath(QStringLiteral("home/data/Trash"));
        const Contents trashed = rawContents(trash + QStringLiteral("/files"));
        // Exactly one file is in the trash, and it holds the content of twin 0.
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(trashed.first(), f.before.value(Twins[0]));
        // The info file gives the whole path back, byte for byte.
        const QByteArray info =
            readRaw(QFile::encodeName(trash) + "/info/" + trashed.firstKey() + ".trashinfo");
        // The Path= value is percent-encoded. The text after its five characters, up to the line
        // break, must decode to the raw path of twin 0.
        const qsizetype at = info.indexOf("Path=");
        QVERIFY(at >= 0);
        QCOMPARE(QByteArray::fromPercentEncoding(info.mid(at + 5).split('\n').first()),
                 rawPath(f.tmp.path(), Twins[0]));
    }

    void cardDownloadCopiesEveryTwin()
    {
        QTemporaryDir tmp;
        const RemovedBelow cleanup{tmp.path()};
        const QString card = tmp.filePath(QStringLiteral("card"));
        const QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(card) && QDir().mkpath(target));
        // A twin without its look-alike, then the other two, then a plain name.
        const QList<QByteArray> names{"PIC00001\xfe.JPG", "PIC00002\xff.JPG",
                                      "PIC00003\xef\xbf\xbd.JPG", "PIC00004.JPG"};
        for (const QByteArray &name : names)
            QVERIFY(writeRaw(rawPath(card, name), "card " + name));

        // The names come from the card listing, so the download gets the same strings the program
        // would use.
        const files::DownloadOutcome outcome = files::downloadPictures(
            card, fs::listFiles(card, files::CardPatterns).names, target, 0);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        // No file may be skipped, even though the names differ only after the number.
        QVERIFY(outcome.skipped.isEmpty());
        // Each target is the plain PICnnnnn.JPG name and holds the bytes of its own card file.
        QCOMPARE(rawContents(target), (Contents{{"PIC00001.JPG", "card " + names[0]},
                                                {"PIC00002.JPG", "card " + names[1]},
                                                {"PIC00003.JPG", "card " + names[2]},
                                                {"PIC00004.JPG", "card " + names[3]}}));
    }
};

// Each private slot runs as a test, and each _data slot feeds rows to the slot of the same name.
QTEST_MAIN(TestFileNames)

#include "test_filenames.moc"
