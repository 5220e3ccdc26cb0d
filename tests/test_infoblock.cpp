// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and splitting the info block, byte by byte, on small files.

#include "details/blocksearch.h"
#include "details/infoblock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "support/folderstate.h"

using details::InfoBlock;

namespace {

// Bytes that never hold a '[' so that only the planted marker is found.
QByteArray filler(qsizetype size)
{
    // Byte i is 0xC0 plus i mod 40, so every byte lies between 0xC0 and 0xE7 and none is '[', CR,
    // LF or NUL.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(0xC0 + i % 40); // JPEG-like high bytes
    return bytes;
}

// A block of `lines` lines "rN=vN" after the marker line, CR LF ends.
QByteArray cameraBlock(int lines)
{
    // For example, cameraBlock(2) is "[picture\r\nr1=v1\r\nr2=v2\r\n", 24 bytes.
    QByteArray block = "[picture\r\n";
    for (int i = 1; i <= lines; ++i)
        block += "r" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
    return block;
}

QList<QByteArray> cameraEntries(int lines)
{
    // The entries expected from cameraBlock(lines): the marker word without its '[', then each
    // line without its CR LF.
    QList<QByteArray> entries{"picture"};
    for (int i = 1; i <= lines; ++i)
        entries << "r" + QByteArray::number(i) + "=v" + QByteArray::number(i);
    return entries;
}

// The entries of the lines that end within the first `limit` characters.
QList<QByteArray> entriesWithin(const QByteArray &block, int limit)
{
    QList<QByteArray> entries;
    // After a split at CR, each later piece starts with the LF of the line end before it, so
    // mid(1) drops that LF, and the '[' of the first piece; the last piece is skipped because no
    // CR ends it within limit. For "[picture\r\nab\r\ncd" the pieces are "[picture", "\nab" and
    // "\ncd", which give picture and ab.
    const QList<QByteArray> lines = block.left(limit).split('\r');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        entries << lines[i].mid(1);
    return entries;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A picture that has lain in its folder for a while; its change time (now)
// is let fall a little behind.
bool ageFile(const QString &path)
{
    const bool aged = testing::backdate(path);
    // The pause lets the clock move on past the change time that the backdating leaves behind.
    QThread::msleep(100);
    return aged;
}

// Compares the three fields a search yields, so that a block taken from the search ahead can be
// matched against a fresh readInfoBlock.
void compareBlocks(const InfoBlock &actual, const InfoBlock &expected)
{
    QCOMPARE(actual.fileReadable, expected.fileReadable);
    QCOMPARE(actual.infoOffset, expected.infoOffset);
    QCOMPARE(actual.entries, expected.entries);
}

} // namespace

class TestInfoBlock : public QObject
{
    Q_OBJECT

  private slots:
    void readsBlock_data();
    void readsBlock();
    void unreadableFile_data();
    void unreadableFile();
    void splitStopsAtPosition721();
    void searchedAhead_data() { readsBlock_data(); }
    void searchedAhead();
    void searchAheadNeverOutlivesItsFile_data();
    void searchAheadNeverOutlivesItsFile();
};

void TestInfoBlock::readsBlock_data()
{
    // Rows give the file content, the 1-based offset of the marker within the chunk that holds it,
    // the entries, and what hasDetails should say; searchedAhead reuses these rows.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("infoOffset");
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<bool>("details");

    const QByteArray block = cameraBlock(100); // longer than 724 characters
    QTest::newRow("marker at byte 1")
        << block + filler(5000) << 1 << entriesWithin(block, 721) << true;
    QTest::newRow("worked block entries")
        << cameraBlock(3) + filler(10) << 1 << cameraEntries(3) << true;
    // The marker starts at byte 32,100 of the file, the 100th byte of the third 16,000-byte chunk,
    // and infoOffset is 100 because it counts from the start of that chunk.
    QTest::newRow("marker in a later chunk")
        << filler(2 * 16000 + 99) + cameraBlock(3) + filler(900) << 100 << cameraEntries(3) << true;
    // Only the first marker counts: the second block, more than 20,000 bytes later, is ignored and
    // its entries never appear.
    QTest::newRow("first marker wins, even in capitals")
        << filler(50) + "[PICTURE\r\nr1\r\n" + filler(20000) + cameraBlock(3) << 51
        << QList<QByteArray>{"PICTURE", "r1"} << false;
    // With "[[" at the start, the marker is found at the second '[', byte 2, the one followed by
    // the word.
    QTest::newRow("lone [ before the marker")
        << QByteArray("[[picture\r\nab\r\n") << 2 << QList<QByteArray>{"picture", "ab"} << true;

    // A marker that runs into the next chunk is not found, and the rest of it
    // in the next chunk is no marker either.
    QTest::newRow("marker in the chunk's last 7 bytes")
        << filler(15993) + cameraBlock(3) + filler(100) << 0 << QList<QByteArray>() << false;
    // One byte earlier the marker ends exactly at byte 16,000 and is found at 15,993, but no CR
    // follows it within the chunk, so not even the marker word becomes an entry.
    QTest::newRow("marker fills the chunk's last 8 bytes")
        << filler(15992) + cameraBlock(3) + filler(100) << 15993 << QList<QByteArray>() << false;
    // From byte 15,501 only 500 bytes remain in the chunk, so only the lines ending within the
    // first 500 bytes of the block are expected.
    QTest::newRow("marker within the chunk's last 723 bytes")
        << filler(15500) + block + filler(1000) << 15501 << entriesWithin(block, 500) << true;
    // "cd" has no CR after it before the file ends, so it is not an entry.
    QTest::newRow("marker within the file's last 723 bytes")
        << filler(300) + QByteArray("[picture\r\nab\r\ncd") << 301
        << QList<QByteArray>{"picture", "ab"} << true;

    // 15,989 + 11 bytes make exactly 16,000, so the trailing CR is read and ends an empty entry.
    QTest::newRow("file of 16000 bytes is one chunk")
        << filler(15989) + "[picture\r\n\r" << 15990 << QList<QByteArray>{"picture", ""} << true;
    // One more byte of filler pushes that CR into a second chunk, which is not read for entries.
    QTest::newRow("file of 16001 bytes, the last byte in a second chunk")
        << filler(15990) + "[picture\r\n\r" << 15991 << QList<QByteArray>{"picture"} << true;

    QTest::newRow("capital P is read but fails the final test")
        << QByteArray("[Picture\r\nr1=a\r\n") << 1 << QList<QByteArray>{"Picture", "r1=a"} << false;
    QTest::newRow("mixed-case marker")
        << QByteArray("xx[pIcTuRe\r\n") << 3 << QList<QByteArray>{"pIcTuRe"} << true;
    // The second CR has no LF after it to drop, so the 'a' is dropped as that line's first
    // character, leaving "b".
    QTest::newRow("CR CR gives an empty entry")
        << QByteArray("[picture\r\rab\r\n") << 1 << QList<QByteArray>{"picture", "", "b"} << true;
    QTest::newRow("CR LF CR gives an empty entry")
        << QByteArray("[picture\r\n\r\nab\r\n") << 1 << QList<QByteArray>{"picture", "", "ab"}
        << true;
    // The literal is given its length, 21, because the NUL would otherwise end it.
    QTest::newRow("NUL ends an entry's text") << QByteArray("[picture\r\nab\0cd\r\nef\r\n", 21) << 1
                                              << QList<QByteArray>{"picture", "ab", "ef"} << true;
    QTest::newRow("first character dropped whatever it is")
        << QByteArray("[picture\rXab\r\n") << 1 << QList<QByteArray>{"picture", "ab"} << true;

    // "[picture\r\n" puts the next line's first character at position 11.
    const QByteArray crAt721 = "[picture\r\n" + QByteArray(710, 'a') + "\r\n";
    const QByteArray crAt722 = "[picture\r\n" + QByteArray(711, 'a') + "\r\n";
    // Ten marker bytes plus 710 'a' put the CR at 721, inside what is split, so the long entry is
    // kept; with 711 'a' the CR moves to 722 and the line is dropped.
    QTest::newRow("CR at block position 721 ends an entry")
        << crAt721 + filler(100) << 1 << QList<QByteArray>{"picture", QByteArray(710, 'a')} << true;
    QTest::newRow("CR at block position 722 does not")
        << crAt722 + filler(100) << 1 << QList<QByteArray>{"picture"} << true;

    // 40,000 bytes of filler span three chunks without a '[', so nothing is found and infoOffset
    // stays 0.
    QTest::newRow("file without a block") << filler(40000) << 0 << QList<QByteArray>() << false;
    QTest::newRow("lower-case text without [")
        << QByteArray("picture\r\n") + filler(10) << 0 << QList<QByteArray>() << false;
    // An empty file is still readable; only its offset and entries are empty.
    QTest::newRow("empty file") << QByteArray() << 0 << QList<QByteArray>() << false;
}

void TestInfoBlock::readsBlock()
{
    QFETCH(QByteArray, content);
    QFETCH(int, infoOffset);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(bool, details);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("PIC00001.JPG");
    QVERIFY(writeFile(path, content));

    const InfoBlock block = details::readInfoBlock(path);
    // Every row names a regular file, so fileReadable must hold even when no block is found.
    QVERIFY(block.fileReadable);
    QCOMPARE(block.infoOffset, infoOffset);
    QCOMPARE(block.entries, entries);
    QCOMPARE(details::hasDetails(block.entries), details);
}

void TestInfoBlock::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder named like a picture") << "folder";
    QTest::newRow("FIFO named like a picture") << "fifo"; // must not block
}

void TestInfoBlock::unreadableFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("PIC00001.JPG");
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("PIC00001.JPG"));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);

    // A missing file, a folder and a FIFO must all come back unreadable, with offset 0 and no
    // entries.
    const InfoBlock block = details::readInfoBlock(path);
    QVERIFY(!block.fileReadable);
    QCOMPARE(block.infoOffset, 0);
    QVERIFY(block.entries.isEmpty());
    QVERIFY(!details::hasDetails(block.entries));
}

void TestInfoBlock::splitStopsAtPosition721()
{
    // Handed more than a block, the splitter still looks at 721 characters.
    const QByteArray longLine = "[picture\r\n" + QByteArray(800, 'z') + "\r\n";
    // The 800-character line puts its CR far past position 721, so only the marker word is
    // returned.
    QCOMPARE(details::splitInfoBlock(longLine), QList<QByteArray>{"picture"});
    QCOMPARE(details::splitInfoBlock(QByteArray()), QList<QByteArray>());
    // A lone CR gives one empty entry, because the piece before it is empty and has no first
    // character to drop.
    QCOMPARE(details::splitInfoBlock("\r"), QList<QByteArray>{""});
}

void TestInfoBlock::searchedAhead()
{
    QFETCH(QByteArray, content);
    QFETCH(int, infoOffset);
    QFETCH(QList<QByteArray>, entries);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("PIC00001.JPG");
    QVERIFY(writeFile(path, content));
    // The file is aged before the search; the "fresh" row below expects an unaged file not to be
    // taken over.
    QVERIFY(ageFile(path));

    details::BlockSearchAhead ahead;
    ahead.start(path);
    // waitForDone lets the search finish before take, so the block must come from it, and
    // takenOver counts 1.
    ahead.waitForDone();
    const InfoBlock block = ahead.take(path);
    QCOMPARE(ahead.takenOver(), 1);
    QVERIFY(block.fileReadable);
    QCOMPARE(block.infoOffset, infoOffset);
    QCOMPARE(block.entries, entries);
    // A second press on the same picture takes it over as well.
    compareBlocks(ahead.take(path), block);
    QCOMPARE(ahead.takenOver(), 2);
}

void TestInfoBlock::searchAheadNeverOutlivesItsFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten in place: same size, same modification time") << "rewrite";
    QTest::newRow("replaced by another file under its name") << "replace";
    QTest::newRow("removed") << "remove";
    QTest::newRow("a folder under its name") << "folder";
    QTest::newRow("written just before the search") << "fresh";
    QTest::newRow("the press is on another picture") << "other";
    QTest::newRow("larger than what is searched ahead") << "large";
}

void TestInfoBlock::searchAheadNeverOutlivesItsFile()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("PIC00001.JPG");
    const QString other = dir.filePath("PIC00002.JPG");
    // Both the same length, so that only the content tells them apart.
    const QByteArray without = filler(20000) + QByteArray(cameraBlock(2).size(), 'x');
    const QByteArray with = filler(20000) + cameraBlock(2);
    QVERIFY(writeFile(path, without));
    QVERIFY(writeFile(other, with));
    QVERIFY(ageFile(other));
    // "fresh" skips ageing the searched file, so it counts as written just before the search.
    if (change != "fresh")
        QVERIFY(ageFile(path));

    // The "large" row caps the search ahead at 10,000 bytes for a file of over 20,000; the others
    // use details::LargestSearchedAhead.
    details::BlockSearchAhead ahead(change == "large" ? 10000 : details::LargestSearchedAhead);
    ahead.start(path);
    ahead.waitForDone();
    QString pressed = path;
    if (change == "rewrite") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The old modification time is put back after writing, so the size and time both match
        // what was searched and only the content differs.
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        QVERIFY(file.write(with) == with.size());
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    } else if (change == "replace") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(other, path));
        QVERIFY(ageFile(path));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(path));
    } else if (change == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(dir.path()).mkdir("PIC00001.JPG"));
    } else if (change == "other") {
        pressed = other;
    }

    // Whatever changed, take must not hand over the earlier search: takenOver stays 0, and the
    // block must equal a fresh read of the pressed path.
    const InfoBlock block = ahead.take(pressed);
    QCOMPARE(ahead.takenOver(), 0);
    compareBlocks(block, details::readInfoBlock(pressed));
    // In these three cases the pressed path now holds the block, so a stale result without details
    // would fail here.
    if (change == "rewrite" || change == "replace" || change == "other")
        QVERIFY(details::hasDetails(block.entries));
}

QTEST_GUILESS_MAIN(TestInfoBlock)
#include "test_infoblock.moc"
