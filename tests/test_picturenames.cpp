// SPDX-License-Identifier: GPL-3.0-or-later
// Picture numbers, new names, typed names, and which memo line and title line
// a rename or delete may touch.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "files/picturenames.h"
#include "files/rename.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/immutablefolder.h"

using namespace files;

namespace {

// Checks the picture-name rules of the files module against tables of names: reading the number in
// a name like PIC00013.JPG, finding the last number of a folder, forming new PIC names and padded
// typed names, and deciding which memo line and title line a rename touches. Most slots are fed
// row by row from a _data twin through QFETCH, with one call checked per row. The download rows
// chain lastPictureNumber, pictureNumber and newPictureName in the order that card files are
// numbered. The rename rows chain paddedNewName, renamedFileName, renameMemoEntry and
// renamedTitleLine so that file, memo line and title stay in step. The disk tests write each file
// with its own name as content, so a moved file can be traced back to the name it had.
QByteArray lineOf(const char *utf8)
{
    // Copies the bytes up to the terminating NUL with no text conversion, so a row's UTF-8 and
    // Latin-1 spellings stay distinct byte sequences.
    return QByteArray(utf8);
}

} // namespace

// Qt Test fixture: each private slot runs as a test, and a slot with a _data twin runs once per
// row added there.
class TestPictureNames : public QObject
{
    Q_OBJECT

  private slots:
    // Reading and choosing picture numbers, and turning them back into names.
    void pictureNumbers_data();
    void pictureNumbers();
    void lastNumberFromNames_data();
    void lastNumberFromNames();
    void lastNumberOfFolder();
    void newNames_data();
    void newNames();
    void downloadNumbering_data();
    void downloadNumbering();

    // Typed names: padding, acceptance, and the file name they produce.
    void paddedNames_data();
    void paddedNames();
    void typedNames_data();
    void typedNames();
    void renamedFileNames_data();
    void renamedFileNames();

    // Memo lines and title lines that a rename may touch.
    void memoOwnership_data();
    void memoOwnership();
    void findsFirstOwnedLine();
    void renamedMemoLines_data();
    void renamedMemoLines();
    void renameMemoEntryChangesOnlyTheFirstOwnedLine();
    void renamedTitleLines_data();
    void renamedTitleLines();
    void renameKeepsFileMemoAndTitleTogether_data();
    void renameKeepsFileMemoAndTitleTogether();

    // Renames on disk.
    void renamePictureFile_data();
    void renamePictureFile();
    void renameInReadOnlyFolderChangesNothing();
};

void TestPictureNames::pictureNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    // The number is read from up to five characters starting at the fourth, stopping at the first
    // character that is not an ASCII digit; a name that yields no digit gives 0.
    QTest::newRow("camera name") << "PIC00013.JPG" << 13;
    QTest::newRow("short number") << "PIC1.JPG" << 1;
    QTest::newRow("no number") << "IMG_0001.JPG" << 0;
    QTest::newRow("largest") << "PIC99999.JPG" << 99999;
    QTest::newRow("zero") << "PIC00000.JPG" << 0;
    // Six digits in the name: only 12345 is read, and the sixth digit is ignored.
    QTest::newRow("only five characters read") << "PIC123456.JPG" << 12345;
    QTest::newRow("lower case") << "pic00007.jpg" << 7;
    QTest::newRow("number stops at dot") << "PIC1.5.JPG" << 1;
    // A blank, a sign or a non-ASCII digit in the fourth place gives 0 rather than being skipped
    // over.
    QTest::newRow("blank first") << "PIC 12.JPG" << 0;
    QTest::newRow("sign first") << "PIC-0001.JPG" << 0;
    QTest::newRow("non-ASCII digit") << QStringLiteral("PIC\u0663.JPG") << 0;
    // Too short to reach a fourth character, so the result is 0.
    QTest::newRow("shorter than four") << "PIC" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestPictureNames::pictureNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(pictureNumber(name), number);
}

void TestPictureNames::lastNumberFromNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("fits");
    // An empty list gives number 0, which fits; fromName is then a null QString, as checked below.
    QTest::newRow("none") << QStringList() << 0 << true;
    QTest::newRow("twelve") << QStringList{"PIC00001.JPG", "PIC00002.JPG", "PIC00012.JPG"} << 12
                            << true;
    // The list is taken in the order given and only its last entry counts: PIC9 after PIC00012
    // gives 9, not 12.
    QTest::newRow("last by name, not by number")
        << QStringList{"PIC00012.JPG", "PIC9.JPG"} << 9 << true;
    // A last name without a number gives 0, even when an earlier name had one.
    QTest::newRow("last name has no number")
        << QStringList{"PIC00012.JPG", "PICTURE.JPG"} << 0 << true;
    // fits() holds up to 32767, the largest signed 16-bit value; 32768 already fails.
    QTest::newRow("16-bit limit") << QStringList{"PIC32767.JPG"} << 32767 << true;
    QTest::newRow("one past 16 bits") << QStringList{"PIC32768.JPG"} << 32768 << false;
    QTest::newRow("far past 16 bits") << QStringList{"PIC40000.JPG"} << 40000 << false;
}

void TestPictureNames::lastNumberFromNames()
{
    QFETCH(QStringList, names);
    QFETCH(int, number);
    QFETCH(bool, fits);
    const LastNumber last = lastPictureNumber(names);
    QCOMPARE(last.number, number);
    QCOMPARE(last.fits(), fits);
    // fromName must be the very entry the number came from, which is the last of the list.
    QCOMPARE(last.fromName, names.isEmpty() ? QString() : names.constLast());
}

void TestPictureNames::lastNumberOfFolder()
{
    // Only visible regular files matching PIC*.JPG in any letter case count,
    // in name order ignoring case.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Sorted ignoring case, pic00011 < PIC00012 < PIC9, so PIC9.JPG comes last and gives 9
    // although 12 is larger; IMG_9999 does not match the pattern.
    for (const char *name : {"PIC00012.JPG", "pic00011.jpg", "PIC9.JPG", "IMG_9999.JPG"})
        QVERIFY(testing::writeBytes(tmp.filePath(name), "x"));
    // A hidden file and a folder with PIC names carry higher numbers; the expected 9 shows that
    // both are skipped.
    QVERIFY(testing::writeBytes(tmp.filePath(".PIC99999.JPG"), "hidden"));
    QVERIFY(QDir(tmp.path()).mkdir("PIC99998.JPG"));
    const LastNumber last = lastPictureNumberOf(tmp.path());
    QCOMPARE(last.fromName, QStringLiteral("PIC9.JPG"));
    QCOMPARE(last.number, 9);

    QTemporaryDir empty;
    // An empty folder and a folder that does not exist both give 0.
    QCOMPARE(lastPictureNumberOf(empty.path()).number, 0);
    QCOMPARE(lastPictureNumberOf(empty.filePath("missing")).number, 0);
}

void TestPictureNames::newNames_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("name");
    // Whole numbers from 0 to 99999 are zero-padded into PIC#####.JPG; outside that range, or with
    // a fraction, the result is an empty string.
    QTest::newRow("13") << 13.0 << "PIC00013.JPG";
    QTest::newRow("0") << 0.0 << "PIC00000.JPG";
    QTest::newRow("five digits") << 12345.0 << "PIC12345.JPG";
    QTest::newRow("largest") << 99999.0 << "PIC99999.JPG";
    // 100000 would need six digits, so no name is formed.
    QTest::newRow("six digits") << 100000.0 << "";
    QTest::newRow("negative") << -1.0 << "";
    QTest::newRow("fraction") << 12.5 << "";
}

void TestPictureNames::newNames()
{
    QFETCH(double, number);
    QFETCH(QString, name);
    QCOMPARE(newPictureName(number), name);
}

void TestPictureNames::downloadNumbering_data()
{
    // The examples of the download: the new names each card file gets from
    // the target folder's names; empty where the download fails.
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QStringList>("newNames");
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
    // Card numbers are added to the target's last number: 12+1, 12+2 and 12+3 give 13 to 15.
    QTest::newRow("twelve and three")
        << twelve << QStringList{"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG"}
        << QStringList{"PIC00013.JPG", "PIC00014.JPG", "PIC00015.JPG"};
    // With no PIC file in the target, the last number is 0, so a card file keeps its own number.
    QTest::newRow("no PIC file") << QStringList() << QStringList{"PIC00007.JPG"}
                                 << QStringList{"PIC00007.JPG"};
    // PIC1.JPG reads as 1, and 12+1 gives PIC00013.JPG, padded back to five digits.
    QTest::newRow("short card name")
        << QStringList{"PIC00012.JPG"} << QStringList{"PIC1.JPG"} << QStringList{"PIC00013.JPG"};
    // PIC9.JPG is last by name, so 9+1 gives PIC00010.JPG rather than 13.
    QTest::newRow("last by name") << QStringList{"PIC00012.JPG", "PIC9.JPG"}
                                  << QStringList{"PIC00001.JPG"} << QStringList{"PIC00010.JPG"};
    // 30000+69999 = 99999 still fits; 30000+70000 = 100000 needs six digits, so the second name is
    // empty while the first is kept.
    QTest::newRow("six digits at the second")
        << QStringList{"PIC30000.JPG"} << QStringList{"PIC69999.JPG", "PIC70000.JPG"}
        << QStringList{"PIC99999.JPG", ""};
}

void TestPictureNames::downloadNumbering()
{
    QFETCH(QStringList, target);
    QFETCH(QStringList, card);
    QFETCH(QStringList, newNames);
    const LastNumber last = lastPictureNumber(target);
    QStringList got;
    for (const QString &name : card)
        got << newPictureName(double(last.number) + pictureNumber(name));
    QCOMPARE(got, newNames);
}

void TestPictureNames::paddedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("padded");
    // Underscores fill the name up to eight characters and the typed case is kept; an
    // eight-character name gets none.
    QTest::newRow("three") << "ABC"
                           << "ABC_____";
    QTest::newRow("one") << "a"
                         << "a_______";
    QTest::newRow("eight, no underscore") << "ABCDEFGH"
                                          << "ABCDEFGH";
    QTest::newRow("case kept") << "aBc"
                               << "aBc_____";
    // Ä counts as one character, so six underscores follow it.
    QTest::newRow("non-ASCII") << QStringLiteral("\u00C4b") << QStringLiteral("\u00C4b______");
}

void TestPictureNames::paddedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, padded);
    QCOMPARE(paddedNewName(typed), padded);
}

void TestPictureNames::typedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("acceptable");
    // Accepted: one to eight characters made of letters (non-ASCII included), digits, underscore
    // and hyphen.
    QTest::newRow("letters") << "ABC" << true;
    QTest::newRow("eight") << "ABCDEFGH" << true;
    QTest::newRow("underscore and digits") << "a_1-2" << true;
    QTest::newRow("non-ASCII") << QStringLiteral("\u00C4pfel") << true;
    QTest::newRow("empty") << "" << false;
    // Rejected: empty, any dot, any slash, any blank or whitespace including no-break space, ASCII
    // and C1 control characters, DEL, NUL, the memo separator '|', and more than eight characters.
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot inside") << "a.b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("only slash") << "/" << false;
    QTest::newRow("blank") << "a b" << false;
    QTest::newRow("leading blank") << " ab" << false;
    QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("newline") << "a\nb" << false;
    QTest::newRow("escape") << "a\x1b" << false;
    QTest::newRow("delete") << "a\x7f" << false;
    QTest::newRow("C1 control") << QStringLiteral("a\u0085") << false;
    // Built with an explicit length so the NUL stays inside the string instead of ending it.
    QTest::newRow("NUL") << QString::fromUtf8("a\0b", 3) << false;
    QTest::newRow("memo separator") << "a|b" << false;
    // Nine characters are more than the eight a padded name holds.
    QTest::newRow("nine characters") << "ABCDEFGHI" << false;
}

void TestPictureNames::typedNames()
{
    QFETCH(QString, typed);
    QFETCH(bool, acceptable);
    QString why;
    // The reason text is filled exactly when the name is refused, so a caller can test either the
    // result or the text.
    QCOMPARE(isAcceptableTypedName(typed, &why), acceptable);
    QCOMPARE(why.isEmpty(), acceptable);
}

void TestPictureNames::renamedFileNames_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    // Whatever the old base, the new base replaces the text before the first dot, and the final
    // extension is written as lower-case .jpg.
    QTest::newRow("camera name") << "PIC00012.JPG"
                                 << "ABC_____.jpg";
    QTest::newRow("lower case") << "pic00012.jpg"
                                << "ABC_____.jpg";
    QTest::newRow("mixed extension") << "PIC00012.Jpg"
                                     << "ABC_____.jpg";
    QTest::newRow("short base") << "P1.JPG"
                                << "ABC_____.jpg";
    QTest::newRow("blank in base") << "my pic.JPG"
                                   << "ABC_____.jpg";
    // Only the text before the first dot is replaced; the inner parts .B.c keep their case.
    QTest::newRow("several dots") << "a.B.c.JPG"
                                  << "ABC_____.B.c.jpg";
    // A name without a dot still gets .jpg appended.
    QTest::newRow("no dot") << "NOEXT"
                            << "ABC_____.jpg";
}

void TestPictureNames::renamedFileNames()
{
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QCOMPARE(renamedFileName(oldName, QStringLiteral("ABC_____")), newName);
}

void TestPictureNames::memoOwnership_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("belongs");
    // A line belongs to a picture when it starts with the picture's UTF-8 name, compared byte for
    // byte up to the extension, with the extension matched in either case.
    QTest::newRow("own line") << lineOf("PIC00012.JPGpicture info|Shutter=1/60|") << "PIC00012.JPG"
                              << true;
    QTest::newRow("extension case of the line")
        << lineOf("PIC00012.jpgpicture|") << "PIC00012.JPG" << true;
    // The renamed file's lower-case .jpg matches a line that still spells .JPG.
    QTest::newRow("extension case of the file after a rename")
        << lineOf("ABC_____.JPGpicture|") << "ABC_____.jpg" << true;
    // The name alone, with nothing after it, still belongs.
    QTest::newRow("line of the name alone") << lineOf("PIC00012.JPG") << "PIC00012.JPG" << true;
    // Only the extension folds case, so pic00012 is another base.
    QTest::newRow("base name case differs")
        << lineOf("pic00012.JPGpicture|") << "PIC00012.JPG" << false;
    // The name must start the line; a longer name that ends in it belongs to another picture.
    QTest::newRow("another picture's name ends in it")
        << lineOf("XPIC00012.JPGpicture|") << "PIC00012.JPG" << false;
    // A name inside the details after the separator does not make the line belong to that picture.
    QTest::newRow("details hold the name")
        << lineOf("PIC00001.JPGpicture|PIC00012.JPG|") << "PIC00012.JPG" << false;
    QTest::newRow("details hold the base name")
        << lineOf("PIC00001.JPGpicture|PIC00012|") << "PIC00012.JPG" << false;
    // P12.JPG starts with P1, but a dot must follow the base, so P1.JPG does not own that line.
    QTest::newRow("short base, longer picture's line")
        << lineOf("P12.JPGpicture|") << "P1.JPG" << false;
    QTest::newRow("short base, own line") << lineOf("P1.JPGpicture|") << "P1.JPG" << true;
    // A line that ends before the full extension does not belong.
    QTest::newRow("line cut short") << lineOf("PIC00012.JP") << "PIC00012.JPG" << false;
    QTest::newRow("blank in base") << lineOf("my pic.JPGpicture|") << "my pic.jpg" << true;
    QTest::newRow("blank in base, other picture")
        << lineOf("my pic.JPGpicture|") << "my.jpg" << false;
    QTest::newRow("several dots") << lineOf("a.b.c.JPGpicture|") << "a.b.c.jpg" << true;
    // With several dots, the inner parts compare exactly; only the last extension folds case.
    QTest::newRow("several dots, middle case differs")
        << lineOf("a.B.c.JPGpicture|") << "a.b.c.jpg" << false;
    // a.jpg does not own a.b.c.JPG, because the dot after a is followed by b.c rather than the
    // extension.
    QTest::newRow("several dots, shorter picture")
        << lineOf("a.b.c.JPGpicture|") << "a.jpg" << false;
    // The picture name is compared as UTF-8, so the two-byte UTF-8 spelling matches while the
    // single Latin-1 byte in the next row does not.
    QTest::newRow("UTF-8 name") << lineOf("\xC3\x84pfel.JPGpicture|")
                                << QStringLiteral("\u00C4pfel.jpg") << true;
    QTest::newRow("Latin-1 bytes are another name")
        << lineOf("\xC4pfel.JPGpicture|") << QStringLiteral("\u00C4pfel.jpg") << false;
    // The line ends in ã and the picture in Ã; only ASCII letters fold in the extension, so the
    // line is refused.
    QTest::newRow("only ASCII letters fold in the extension")
        << lineOf("x.jp\xC3\xA3picture|") << QStringLiteral("x.jp\u00C3") << false;
    // An empty line, or an empty picture name, never matches.
    QTest::newRow("empty line") << QByteArray() << "PIC00012.JPG" << false;
    QTest::newRow("empty picture name") << lineOf("PIC00012.JPGpicture|") << "" << false;
}

void TestPictureNames::memoOwnership()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, picture);
    QFETCH(bool, belongs);
    QCOMPARE(memoLineBelongsTo(line, picture), belongs);
}

void TestPictureNames::findsFirstOwnedLine()
{
    // Entry 0 has a longer name ending in the picture's and entry 1 mentions it only in the
    // details; the first owned entry is 2, whose lower-case extension still matches, and entry 3
    // is a later duplicate.
    const QList<QByteArray> memo{
        "XPIC00012.JPGpicture|",
        "PIC00001.JPGpicture|PIC00012.JPG|",
        "PIC00012.jpgpicture|first|",
        "PIC00012.JPGpicture|second|",
    };
    QCOMPARE(findMemoLine(memo, "PIC00012.JPG"), 2);
    // PIC00001.JPG owns entry 1 even though that entry's details name another picture.
    QCOMPARE(findMemoLine(memo, "PIC00001.JPG"), 1);
    // No owner, or an empty memo, gives -1.
    QCOMPARE(findMemoLine(memo, "PIC00002.JPG"), -1);
    QCOMPARE(findMemoLine({}, "PIC00012.JPG"), -1);
}

void TestPictureNames::renamedMemoLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("oldBase");
    QTest::addColumn<QString>("newBase");
    QTest::addColumn<QByteArray>("renamed");
    // The leading old base is swapped for the new one, while the extension as written and
    // everything after it are kept.
    QTest::newRow("camera name") << lineOf("PIC00012.JPGpicture|x|") << "PIC00012"
                                 << "ABC_____" << lineOf("ABC_____.JPGpicture|x|");
    QTest::newRow("extension case kept") << lineOf("PIC00012.jpgpicture|") << "PIC00012"
                                         << "abc_____" << lineOf("abc_____.jpgpicture|");
    QTest::newRow("short base") << lineOf("P1.JPGpicture|") << "P1"
                                << "ABC_____" << lineOf("ABC_____.JPGpicture|");
    // Bases of any length are replaced whole: ten characters give way to eight.
    QTest::newRow("long base") << lineOf("LONGNAME12.JPGpicture|") << "LONGNAME12"
                               << "AB______" << lineOf("AB______.JPGpicture|");
    QTest::newRow("blank in base") << lineOf("my pic.JPGpicture|") << "my pic"
                                   << "NEW_____" << lineOf("NEW_____.JPGpicture|");
    // The old base is the text before the first dot, so only a is replaced and .b.JPG stays.
    QTest::newRow("several dots") << lineOf("a.b.JPGpicture|") << "a"
                                  << "ABC_____" << lineOf("ABC_____.b.JPGpicture|");
    // The new base is written into the line as UTF-8.
    QTest::newRow("non-ASCII") << lineOf("\xC3\x84pfel.JPGp|") << QStringLiteral("\u00C4pfel")
                               << QStringLiteral("Birne\u00DF__")
                               << lineOf("Birne\xC3\x9F__.JPGp|");
    // A line that the old base does not own comes back unchanged: P12 is not P1 followed by a dot.
    QTest::newRow("other picture's line unchanged") << lineOf("P12.JPGpicture|") << "P1"
                                                    << "ABC_____" << lineOf("P12.JPGpicture|");
    // The old base followed by a dot inside the details does not count; only the start of the line
    // is matched.
    QTest::newRow("name only in the details unchanged")
        << lineOf("PIC00001.JPGpicture|PIC00012.|") << "PIC00012"
        << "ABC_____" << lineOf("PIC00001.JPGpicture|PIC00012.|");
}

void TestPictureNames::renamedMemoLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, oldBase);
    QFETCH(QString, newBase);
    QFETCH(QByteArray, renamed);
    QCOMPARE(renamedMemoLine(line, oldBase, newBase), renamed);
}

void TestPictureNames::renameMemoEntryChangesOnlyTheFirstOwnedLine()
{
    details::MemoList memo{
        "XPIC00012.JPGpicture|",
        "PIC00001.JPGpicture|PIC00012.JPG|",
        "PIC00012.JPGpicture|first|",
        "PIC00012.JPGpicture|second|",
    };
    const QList<QByteArray> before = memo.lines();
    // Only the first owned entry, 2, is rewritten; the look-alike entries before it and the
    // duplicate after it keep their bytes.
    QVERIFY(renameMemoEntry(memo, "PIC00012.JPG", "ABC_____"));
    QCOMPARE(memo.size(), before.size());
    QCOMPARE(memo.at(0), before.at(0));
    QCOMPARE(memo.at(1), before.at(1));
    QCOMPARE(memo.at(2), QByteArray("ABC_____.JPGpicture|first|"));
    QCOMPARE(memo.at(3), before.at(3));

    // Renaming again follows the first rename's line.
    QVERIFY(renameMemoEntry(memo, "ABC_____.jpg", "XYZ"));
    // The new base need not be padded: XYZ replaces ABC_____ as given, and the line keeps its .JPG
    // spelling while the file is named .jpg.
    QCOMPARE(memo.at(2), QByteArray("XYZ.JPGpicture|first|"));

    details::MemoList none{"PIC00001.JPGpicture|"};
    // With no owned line the call returns false and leaves the memo unchanged.
    QVERIFY(!renameMemoEntry(none, "PIC00012.JPG", "ABC_____"));
    QCOMPARE(none.lines(), QList<QByteArray>{"PIC00001.JPGpicture|"});
}

void TestPictureNames::renamedTitleLines_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("oldBase");
    QTest::addColumn<QString>("renamed");
    // The name at the start of the title is replaced, and the date and time stamp after it are
    // kept.
    QTest::newRow("camera name") << "PIC00012 10/29/98 2:05:09 PM"
                                 << "PIC00012"
                                 << "ABC_____ 10/29/98 2:05:09 PM";
    QTest::newRow("short base") << "P1 10/29/98"
                                << "P1"
                                << "ABC_____ 10/29/98";
    QTest::newRow("long base") << "LONGNAME12 10/29/98"
                               << "LONGNAME12"
                               << "ABC_____ 10/29/98";
    QTest::newRow("blank in base") << "my pic 10/29/98 2:05:09 PM"
                                   << "my pic"
                                   << "ABC_____ 10/29/98 2:05:09 PM";
    // A title without a stamp becomes the new base alone.
    QTest::newRow("no stamp") << "PIC00012"
                              << "PIC00012"
                              << "ABC_____";
    // Unlike memo lines, a title that starts with another base is still renamed: P12 becomes
    // ABC_____ and the stamp is kept.
    QTest::newRow("title of another base") << "P12 10/29/98"
                                           << "P1"
                                           << "ABC_____ 10/29/98";
}

void TestPictureNames::renamedTitleLines()
{
    QFETCH(QString, title);
    QFETCH(QString, oldBase);
    QFETCH(QString, renamed);
    QCOMPARE(renamedTitleLine(title, oldBase, QStringLiteral("ABC_____")), renamed);
}

void TestPictureNames::renameKeepsFileMemoAndTitleTogether_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("typed");
    QTest::newRow("camera name") << "PIC00012.JPG"
                                 << "ABC";
    QTest::newRow("eight typed") << "PIC00012.JPG"
                                 << "Holiday1";
    QTest::newRow("lower case") << "pic00012.jpg"
                                << "abc";
    QTest::newRow("short base") << "P1.JPG"
                                << "ABC";
    QTest::newRow("long base") << "LONGERNAME.Jpg"
                               << "ABC";
    QTest::newRow("blank in base") << "my pic.jpg"
                                   << "ABC";
    QTest::newRow("several dots") << "a.b.c.JPG"
                                  << "ABC";
    QTest::newRow("non-ASCII") << QStringLiteral("\u00C4pfel.JPG") << QStringLiteral("Birne\u00DF");
}

void TestPictureNames::renameKeepsFileMemoAndTitleTogether()
{
    QFETCH(QString, oldName);
    QFETCH(QString, typed);
    // The steps of a rename, chained as the program needs them: old base, padded new base, new
    // file name, then the memo entry and the title.
    const QString oldBase = baseName(oldName);
    const QString newBase = paddedNewName(typed);
    const QString newName = renamedFileName(oldName, newBase);
    // The memo line starts with the UTF-8 old name; a second picture's line follows it to show
    // that it is left alone.
    details::MemoList memo{oldName.toUtf8() + "picture|a|", "OTHER.JPGpicture|"};
    QVERIFY(renameMemoEntry(memo, oldName, newBase));
    const QString title = renamedTitleLine(oldBase + QStringLiteral(" 10/29/98"), oldBase, newBase);

    // The new file name's base is the padded name, so title, memo line and file spell the same
    // base.
    QCOMPARE(baseName(newName), newBase);
    QCOMPARE(title, newBase + QStringLiteral(" 10/29/98"));
    // After the rename, the line belongs to the new file name and no longer to the old one.
    QVERIFY(memoLineBelongsTo(memo.at(0), newName));
    QVERIFY(!memoLineBelongsTo(memo.at(0), oldName));
    QCOMPARE(findMemoLine(memo.lines(), newName), 0);
    QCOMPARE(memo.at(1), QByteArray("OTHER.JPGpicture|"));
}

void TestPictureNames::renamePictureFile_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newBase");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("newName");
    // The enum is carried as int, the type of the data column.
    const int renamed = int(RenameResult::Renamed);
    const int taken = int(RenameResult::NameTaken);
    const int failed = int(RenameResult::Failed);
    QTest::newRow("free name") << QStringList{"PIC00012.JPG"} << "PIC00012.JPG"
                               << "ABC_____" << renamed << "ABC_____.jpg";
    QTest::newRow("several dots") << QStringList{"a.b.JPG"} << "a.b.JPG"
                                  << "ABC_____" << renamed << "ABC_____.b.jpg";
    // NameTaken is reported when a file of the new name exists, compared without regard to case.
    QTest::newRow("name taken") << QStringList{"PIC00012.JPG", "ABC_____.jpg"} << "PIC00012.JPG"
                                << "ABC_____" << taken << "";
    QTest::newRow("name taken in another case")
        << QStringList{"PIC00012.JPG", "abc_____.JPG"} << "PIC00012.JPG"
        << "ABC_____" << taken << "";
    // Renaming a file to its own base also reports NameTaken, in either case.
    QTest::newRow("own name") << QStringList{"PIC00012.JPG"} << "PIC00012.JPG"
                              << "PIC00012" << taken << "";
    QTest::newRow("own name in another case") << QStringList{"PIC00012.JPG"} << "PIC00012.JPG"
                                              << "pic00012" << taken << "";
    // A folder with the new name blocks the rename too; a trailing slash in present marks a folder
    // to create.
    QTest::newRow("folder of the new name")
        << QStringList{"PIC00012.JPG", "ABC_____.jpg/"} << "PIC00012.JPG"
        << "ABC_____" << taken << "";
    // Failed is reported when the old file is missing, or when the new base holds a slash or is
    // '..'.
    QTest::newRow("file gone") << QStringList{"PIC00013.JPG"} << "PIC00012.JPG"
                               << "ABC_____" << failed << "";
    QTest::newRow("slash in name") << QStringList{"PIC00012.JPG"} << "PIC00012.JPG"
                                   << "a/b_____" << failed << "";
    QTest::newRow("dot dot") << QStringList{"PIC00012.JPG"} << "PIC00012.JPG"
                             << ".." << failed << "";
}

void TestPictureNames::renamePictureFile()
{
    QFETCH(QStringList, present);
    QFETCH(QString, oldName);
    QFETCH(QString, newBase);
    QFETCH(int, result);
    QFETCH(QString, newName);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (const QString &name : present) {
        // Entries ending in '/' become folders; each file holds its own name as content, so after
        // a rename the new file can be traced back to the old one.
        if (name.endsWith('/'))
            QVERIFY(QDir(tmp.path()).mkdir(name.chopped(1)));
        else
            QVERIFY(testing::writeBytes(tmp.filePath(name), name.toUtf8()));
    }
    // The listing before the call, to compare with the listing after it.
    QStringList before = testing::entryNames(tmp.path());

    const files::PictureRename renamed = files::renamePictureFile(tmp.path(), oldName, newBase);
    const QString &gotName = renamed.newFileName;
    const QString &error = renamed.error;
    QCOMPARE(int(renamed.result), result);
    QCOMPARE(gotName, newName);
    if (result == int(RenameResult::Renamed)) {
        QVERIFY(error.isEmpty());
        QVERIFY(!QFileInfo::exists(tmp.filePath(oldName)));
        // The new file holds the old name's bytes, which shows the file was moved, not recreated.
        QCOMPARE(testing::readBytes(tmp.filePath(newName)), oldName.toUtf8());
        before.removeOne(oldName);
        before.append(newName);
        // Sorted so that it compares with entryNames' listing of the folder.
        before.sort();
        QCOMPARE(testing::entryNames(tmp.path()), before);
    } else {
        QVERIFY(!error.isEmpty());
        // Only NameTaken has a fixed message; Failed just needs some text.
        if (result == int(RenameResult::NameTaken))
            QCOMPARE(error, RenameExistsText);
        // On any failure, the folder listing and every file's content stay as they were.
        QCOMPARE(testing::entryNames(tmp.path()), before);
        for (const QString &name : present) {
            if (!name.endsWith('/'))
                QCOMPARE(testing::readBytes(tmp.filePath(name)), name.toUtf8());
        }
    }
}

void TestPictureNames::renameInReadOnlyFolderChangesNothing()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(testing::writeBytes(tmp.filePath("PIC00012.JPG"), "picture"));
    // Declared outside the block so that the result can be checked after the read-only guard is
    // gone.
    files::PictureRename renamed;
    {
        testing::ImmutableFolder readOnly(tmp.path());
        // Where the folder cannot be made read-only, the test is skipped rather than passed.
        if (!readOnly.isActive())
            QSKIP("cannot make a read-only folder here");
        renamed = files::renamePictureFile(tmp.path(), "PIC00012.JPG", "ABC_____");
        QCOMPARE(renamed.result, RenameResult::Failed);
    }
    QVERIFY(!renamed.error.isEmpty());
    // A failed rename gives no new file name and leaves the only file under its old name.
    QVERIFY(renamed.newFileName.isEmpty());
    QCOMPARE(testing::entryNames(tmp.path()), QStringList{"PIC00012.JPG"});
}

// Runs under a QCoreApplication; none of these slots uses widgets.
QTEST_GUILESS_MAIN(TestPictureNames)
#include "test_picturenames.moc"
