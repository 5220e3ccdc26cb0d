// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming the shown picture from the transfer panel: the file, its memo
// line, the title line and the file list follow the typed name together, or
// nothing changes at all.

#include <QLineEdit>
#include <QTest>

#include "browse/lists.h"
#include "details/memofile.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/immutablefolder.h"

using namespace testing;
using app::Roriruv1;
using Contents = QMap<QString, QByteArray>;

namespace {

// The memo file's name comes from the details module, so these tests follow it if it changes.
const QString Memo = details::MemoFileName;
// Compared word for word with the message the rename shows for a taken name, so this text must
// match that message exactly.
const QString Exists = QStringLiteral("File with new name still exist. Unable to rename");

// Writes the pictures (each with bytes of its own), shows `shown`, opens the
// panel in rename mode and types `typed`.
Roriruv1 &startRename(Harness &h, const QStringList &pictures, const QString &shown,
                      const QString &typed)
{
    // Each picture is one pixel wider than the one before, so every file's bytes differ and a byte
    // comparison shows which file ended up under which name.
    for (int i = 0; i < pictures.size(); ++i)
        writeJpeg(h.picture(pictures[i]), 40 + i, 30);
    Roriruv1 &w = h.start();
    // qFatal stops the whole test run, not just this row, if the shown name was not listed.
    const int index = int(w.File1->entries().indexOf(shown));
    if (index < 0)
        qFatal("picture not listed");
    // Set one before the shown entry so that the plus press moves onto it. For example, a shown
    // entry at index 1 leaves CurrentIndex at 0, and the press shows entry 1.
    w.state.CurrentIndex = qint16(index - 1);
    w.pressPlus();
    // The double click on the title opens the transfer panel in rename mode. The typed text is set
    // only after that, so the panel's opening cannot overwrite it.
    w.Label3_DblClick();
    w.Text1->setText(typed);
    return w;
}

// Everything a rename may change.
struct Snapshot {
    // File name to bytes for every file in the pictures folder, the memo file included.
    Contents folder;
    QByteArray memo;
    // Kept apart from the memo bytes, because the no-memo-file row expects a missing file to read
    // the same as an empty memo.
    bool memoExists;
    QString title;
    QStringList entries;
    // The list position, so a refused rename that moves the selection still counts as a change.
    qint32 index;
    // Defaulted equality compares every field, so any single difference makes snapshot(h, w) ==
    // before fail.
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(Harness &h, Roriruv1 &w)
{
    return {folderContents(h.pictures()),
            readBytes(h.picture(Memo)),
            QFileInfo::exists(h.picture(Memo)),
            w.Label3->caption(),
            w.File1->entries(),
            w.state.CurrentIndex};
}

void press(Roriruv1 &w)
{
    // A real mouse click on the button, unlike the tests that call Command3_Click directly.
    QTest::mouseClick(w.Command3, Qt::LeftButton);
}

} // namespace

class TestRename : public QObject
{
    Q_OBJECT

  private slots:
    void renameCarriesEverythingAlong_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("renamed");

        const QStringList three{"PIC00011.JPG", "PIC00012.JPG", "PIC00013.JPG"};
        // A short name is padded with underscores to eight characters and gets a lower-case
        // ".jpg", whatever the old extension was. For example, "ABC" gives "ABC_____.jpg".
        QTest::newRow("three letters") << three << "PIC00012.JPG"
                                       << "ABC"
                                       << "ABC_____.jpg";
        // Eight characters need no padding, and the typed case is kept.
        QTest::newRow("eight characters, case kept") << three << "PIC00012.JPG"
                                                     << "HolidaY1"
                                                     << "HolidaY1.jpg";
        // "zoo" sorts after every "PIC" name, so the renamed entry changes its place in the list.
        // The check on CurrentIndex below must follow it there.
        QTest::newRow("sorts last") << three << "PIC00011.JPG"
                                    << "zoo"
                                    << "zoo_____.jpg";
        QTest::newRow("lower-case file") << QStringList{"pic00012.jpg"} << "pic00012.jpg"
                                         << "Ab"
                                         << "Ab______.jpg";
        // "P1" is a prefix of "P10", so finding lines by the old name must not stop at a shared
        // beginning.
        QTest::newRow("short base name") << QStringList{"P1.jpg", "P10.jpg"} << "P1.jpg"
                                         << "ABC"
                                         << "ABC_____.jpg";
        // A nine-character base shows that the old base is not assumed to be eight characters
        // long.
        QTest::newRow("long base name")
            << QStringList{"PIC00012.JPG", "PIC000123.JPG"} << "PIC000123.JPG"
            << "X"
            << "X_______.jpg";
        // "Öland" is five characters but six UTF-8 bytes. This row catches a memo rewrite that
        // cuts by characters instead of bytes.
        QTest::newRow("non-ASCII name") << QStringList{"Öland.JPG"} << "Öland.JPG"
                                        << "Åre"
                                        << "Åre_____.jpg";
    }
    void renameCarriesEverythingAlong()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, renamed);
        Harness h;
        const QString oldBase = shown.section('.', 0, 0);
        const QString newBase = renamed.section('.', 0, 0);
        // Another picture's line mentions the old name in its details, the
        // picture has two lines, and another picture's name begins the same.
        const QByteArray own = shown.toUtf8() + "picture info]|F5.6|";
        const QList<QByteArray> memo{"PIC00099.JPGnote " + shown.toUtf8() + "|", own,
                                     "X" + shown.toUtf8() + "|", own};
        QVERIFY(writeMemoFile(h.picture(Memo), memo));
        Roriruv1 &w = startRename(h, pictures, shown, typed);
        const QByteArray bytes = readBytes(h.picture(shown));
        const QString title = w.Label3->caption();
        QVERIFY(title.startsWith(oldBase + ' '));
        // The path the OK button would have left. It must follow the rename, as checked further
        // down.
        w.state.InfoPicturePath = h.picture(shown); // as after the OK button on it

        press(w);

        // On failure, prints the texts of any messages that appeared.
        QVERIFY2(h.desktop.messages.isEmpty(), qPrintable(h.desktop.messageTexts().join('\n')));
        QVERIFY(!QFileInfo::exists(h.picture(shown)));
        QCOMPARE(readBytes(h.picture(renamed)), bytes);
        // Only the old base is replaced in the title. For example, "PIC00012 rest" becomes
        // "ABC_____ rest".
        QCOMPARE(w.Label3->caption(), newBase + title.mid(oldBase.size()));
        QVERIFY(!w.File1->entries().contains(shown));
        QCOMPARE(w.File1->entry(w.state.CurrentIndex), renamed);
        QCOMPARE(w.state.CurrentPicturePath, h.picture(renamed));
        QCOMPARE(w.state.InfoPicturePath, h.picture(renamed));
        const QList<QByteArray> expected{
            memo[0], newBase.toUtf8() + own.mid(oldBase.toUtf8().size()), memo[2], memo[3]};
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes(expected));
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("Tarvo.dek"))));
        // The panel stays open in rename mode with the typed text, ready for another rename.
        QCOMPARE(w.Text1->text(), typed);
        QCOMPARE(w.Command3->text(), QStringLiteral("Rename"));
        QVERIFY(!w.Frame1->isHidden());
        // The OK button, memorizing and the erase button act on this path.
        QCOMPARE(w.fullPathOf(w.state.CurrentIndex), h.picture(renamed));
    }

    void renamingTwiceFollowsBothNames()
    {
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00012.JPGa|", "PIC00013.JPGb|"}));
        Roriruv1 &w = startRename(h, {"PIC00012.JPG", "PIC00013.JPG"}, "PIC00012.JPG", "ABC");
        // Drops the eight-character base "PIC00012", keeping the rest of the title. Both renames
        // must leave that rest untouched.
        const QString stamp = w.Label3->caption().mid(8);
        press(w);
        w.Text1->setText(QStringLiteral("DEFGH"));
        press(w);
        QVERIFY(h.desktop.messages.isEmpty());
        QCOMPARE(w.File1->entries(), QStringList({"DEFGH___.jpg", "PIC00013.JPG"}));
        QCOMPARE(w.Label3->caption(), QStringLiteral("DEFGH___") + stamp);
        // Only the base is swapped in the memo line. The line therefore keeps its ".JPG" although
        // the file now ends in ".jpg".
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes({"DEFGH___.JPGa|", "PIC00013.JPGb|"}));
        QCOMPARE(w.File1->entry(w.state.CurrentIndex), QStringLiteral("DEFGH___.jpg"));
    }

    void memoFileWithoutTheLineIsLeftAlone_data()
    {
        QTest::addColumn<bool>("memoExists");
        QTest::addColumn<QList<QByteArray>>("memo");
        // A missing memo file must stay missing: the rename must not create one.
        QTest::newRow("no memo file") << false << QList<QByteArray>{};
        QTest::newRow("empty memo file") << true << QList<QByteArray>{};
        // Near misses: "XPIC00012.JPG" has a leading letter, and "PIC0001.JPG" is one digit short.
        // Neither line may be rewritten.
        QTest::newRow("other pictures' lines")
            << true << QList<QByteArray>{"PIC00013.JPGa|", "XPIC00012.JPGb|", "PIC0001.JPGc|"};
    }
    void memoFileWithoutTheLineIsLeftAlone()
    {
        QFETCH(bool, memoExists);
        QFETCH(QList<QByteArray>, memo);
        Harness h;
        if (memoExists)
            QVERIFY(writeMemoFile(h.picture(Memo), memo));
        Roriruv1 &w = startRename(h, {"PIC00012.JPG"}, "PIC00012.JPG", "ABC");
        press(w);
        QVERIFY(h.desktop.messages.isEmpty());
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("ABC_____.jpg"))));
        QCOMPARE(QFileInfo::exists(h.picture(Memo)), memoExists);
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes(memo));
        QVERIFY(w.Label3->caption().startsWith(QLatin1String("ABC_____ ")));
        QCOMPARE(w.File1->entries(), QStringList{"ABC_____.jpg"});
    }

    void takenNameChangesNothing_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("typed");
        // "PIC00012" gives "PIC00012.jpg", which differs from the picture's own file only in case.
        // It is refused like any taken name.
        QTest::newRow("own base name") << QStringList{"PIC00012.JPG"} << "PIC00012";
        QTest::newRow("own base name, other case") << QStringList{"PIC00012.JPG"} << "pic00012";
        QTest::newRow("another picture") << QStringList{"ABC_____.jpg", "PIC00012.JPG"} << "ABC";
        // A taken name is found regardless of case, so "ABC" clashes with "abc_____.JPG".
        QTest::newRow("another picture, other case")
            << QStringList{"abc_____.JPG", "PIC00012.JPG"} << "ABC";
    }
    void takenNameChangesNothing()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, typed);
        Harness h;
        // Both names have a memo line, so a half-done rename would show in the memo snapshot.
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00012.JPGa|", "ABC_____.jpgb|"}));
        Roriruv1 &w = startRename(h, pictures, "PIC00012.JPG", typed);
        const Snapshot before = snapshot(h, w);
        press(w);
        QCOMPARE(h.desktop.messageTexts(), QStringList{Exists});
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("TarvoProX1"));
        // A taken name gets no icon, unlike the failed renames further down, which show an error
        // icon.
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::None);
        QCOMPARE(h.desktop.messages[0].buttons, platform::MsgButtons::Ok);
        QVERIFY(snapshot(h, w) == before);
    }

    void unsafeNamesAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        // Each row contains something that could leave the folder, split the extension, or break a
        // memo line. Every one must be refused before anything is touched.
        QTest::newRow("slash") << "a/b";
        QTest::newRow("parent folder") << "../x";
        QTest::newRow("dot") << "a.b";
        QTest::newRow("blank") << "a b";
        QTest::newRow("leading blank") << " ab";
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("NUL") << QString(QChar(0)) + "ab";
        QTest::newRow("control character") << "a\x01z";
        QTest::newRow("memo separator") << "a|b";
    }
    void unsafeNamesAreRefused()
    {
        QFETCH(QString, typed);
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00012.JPGa|"}));
        Roriruv1 &w = startRename(h, {"PIC00012.JPG"}, "PIC00012.JPG", typed);
        // The name box keeps what was typed, so the refusal itself comes from the press.
        QCOMPARE(w.Text1->text(), typed);
        const Snapshot before = snapshot(h, w);
        // The parent folder is compared too, so that "../x" cannot have written beside the
        // pictures folder.
        const Contents parent = folderContents(h.root());
        press(w);
        QCOMPARE(h.desktop.messages.size(), 1);
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("TarvoProX1"));
        // Only the ending of the message is fixed, because its start may differ from one refused
        // name to another.
        QVERIFY(h.desktop.messages[0].text.endsWith(QLatin1String("Unable to rename")));
        QVERIFY(snapshot(h, w) == before);
        QCOMPARE(folderContents(h.root()), parent);
    }

    void emptyNameBoxOnlyTakesTheFocus()
    {
        Harness h;
        Roriruv1 &w = startRename(h, {"PIC00012.JPG"}, "PIC00012.JPG", QString());
        const Snapshot before = snapshot(h, w);
        // Focus starts elsewhere, so moving it to the name box is the only visible effect of the
        // press.
        w.Command1->setFocus();
        w.Command3_Click();
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.Text1));
        QVERIFY(h.desktop.messages.isEmpty());
        // The one beep is the panel's opening. The press itself must neither beep nor change
        // anything.
        QCOMPARE(h.desktop.beeps, 1); // the panel's opening
        QVERIFY(snapshot(h, w) == before);
    }

    void refusedRenameChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("picture removed before the press") << "removed";
        QTest::newRow("read-only folder") << "immutable";
    }
    void refusedRenameChangesNothing()
    {
        QFETCH(QString, how);
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00012.JPGa|"}));
        Roriruv1 &w = startRename(h, {"PIC00011.JPG", "PIC00012.JPG"}, "PIC00012.JPG", "ABC");
        std::unique_ptr<ImmutableFolder> locked;
        // Either the picture disappears after it was shown, or the folder refuses every change.
        // Both must leave everything as it was, with an error naming the old file.
        if (how == QLatin1String("removed")) {
            QVERIFY(QFile::remove(h.picture(QStringLiteral("PIC00012.JPG"))));
        } else {
            locked = std::make_unique<ImmutableFolder>(h.pictures());
            // Locking the folder needs root and a file system with an immutable flag, so the row
            // is skipped where that is not available.
            if (!locked->isActive())
                QSKIP("cannot mark a folder immutable here (needs root and ext4-like file system)");
        }
        const Snapshot before = snapshot(h, w);
        press(w);
        QCOMPARE(h.desktop.messages.size(), 1);
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
        QVERIFY(h.desktop.messages[0].text.contains(QLatin1String("PIC00012.JPG")));
        QVERIFY(snapshot(h, w) == before);
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("ABC_____.jpg"))));
    }

    void memoThatCannotBeSavedUndoesTheRename()
    {
        // The pictures lie elsewhere; the memo file's folder (the current
        // directory) refuses every change.
        Harness h;
        // The pictures lie in "shots". The memo file stays in the harness pictures folder, and
        // only that folder is locked below.
        const QString shots = h.tmp.filePath(QStringLiteral("shots"));
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(writeJpeg(QDir(shots).filePath(QStringLiteral("PIC00012.JPG")), 40, 30));
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00012.JPGa|"}));
        Roriruv1 &w = h.start();
        h.openFolder(shots);
        w.pressPlus();
        w.Label3_DblClick();
        w.Text1->setText(QStringLiteral("ABC"));
        const QString title = w.Label3->caption();
        // Locked only after the panel is ready, so the memo save is the first write that fails.
        ImmutableFolder locked(h.pictures());
        if (!locked.isActive())
            QSKIP("cannot mark a folder immutable here (needs root and ext4-like file system)");
        press(w);
        QCOMPARE(h.desktop.messages.size(), 1);
        QVERIFY(h.desktop.messages[0].text.contains(Memo));
        // The picture is back under its old name, and the list, title and memo show no trace of
        // the rename.
        QCOMPARE(folderContents(shots).keys(), QStringList{"PIC00012.JPG"});
        QCOMPARE(w.File1->entries(), QStringList{"PIC00012.JPG"});
        QCOMPARE(w.Label3->caption(), title);
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes({"PIC00012.JPGa|"}));
    }

    void failedUndoOfTheRenameIsReported()
    {
        // The memo file cannot be saved, and by then the old name is taken:
        // the picture keeps its new name, the window follows it, and the
        // user is told both.
        Harness h;
        const QString shots = h.tmp.filePath(QStringLiteral("shots"));
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(writeJpeg(QDir(shots).filePath(QStringLiteral("PIC00012.JPG")), 40, 30));
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00012.JPGa|"}));
        Roriruv1 &w = h.start();
        h.openFolder(shots);
        w.pressPlus();
        w.Label3_DblClick();
        w.Text1->setText(QStringLiteral("ABC"));
        ImmutableFolder locked(h.pictures());
        if (!locked.isActive())
            QSKIP("cannot mark a folder immutable here (needs root and ext4-like file system)");
        // Runs when the memo failure is reported, before the rename is undone. A folder created
        // under the old name makes the move back fail.
        h.desktop.onMessage = [&](const FakePlatform::Message &) {
            QDir(shots).mkdir(QStringLiteral("PIC00012.JPG"));
        };
        press(w);
        // Two messages: the memo failure, then the failed undo naming both the new and the old
        // name.
        QCOMPARE(h.desktop.messages.size(), 2);
        QVERIFY(h.desktop.messages[0].text.contains(Memo));
        QVERIFY2(h.desktop.messages[1].text.startsWith(
                     QStringLiteral("ABC_____.jpg could not get its old name PIC00012.JPG back: ")),
                 qPrintable(h.desktop.messages[1].text));
        QCOMPARE(h.desktop.messages[1].icon, platform::MsgIcon::Error);
        // The window follows the name the picture still has, while the memo keeps the old line.
        QCOMPARE(w.File1->entries(), QStringList{"ABC_____.jpg"});
        QVERIFY(w.Label3->caption().startsWith(QStringLiteral("ABC_____ ")));
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes({"PIC00012.JPGa|"}));
    }

    void noPictureShownRenamesNothing()
    {
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 40, 30));
        Roriruv1 &w = h.start();
        // CurrentIndex names an entry, but nothing was shown through the plus or minus buttons.
        w.state.CurrentIndex = 0; // names an entry, but nothing is on the screen
        // The button's caption is set directly, so the press takes the rename path without the
        // panel having been opened.
        w.Command3->setText(QStringLiteral("Rename"));
        w.Text1->setText(QStringLiteral("ABC"));
        const Snapshot before = snapshot(h, w);
        w.Command3_Click();
        QVERIFY(h.desktop.messages.isEmpty());
        QVERIFY(snapshot(h, w) == before);
    }

    void pictureOfAnotherFolderIsNotRenamed()
    {
        // After a change of folder CurrentIndex names an entry of the new
        // list, while the camera screen still shows the old folder's picture.
        Harness h;
        const QString other = h.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("IMG_0001.JPG")), 40, 30));
        Roriruv1 &w = startRename(h, {"PIC00012.JPG"}, "PIC00012.JPG", "ABC");
        // After the folder change, CurrentIndex names an entry of the "other" list, while the
        // title still shows PIC00012.
        h.openFolder(other);
        const Contents before = folderContents(other);
        press(w);
        // Neither the new folder's picture nor the shown one is renamed, and the title still shows
        // the old base.
        QCOMPARE(folderContents(other), before);
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("PIC00012.JPG"))));
        QVERIFY(w.Label3->caption().startsWith(QLatin1String("PIC00012 ")));
    }
};

QTEST_MAIN(TestRename)
#include "test_rename.moc"
