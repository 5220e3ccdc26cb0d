// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+Z after an erase: the picture comes back from the trash byte for byte
// under its old name and is shown, the memo line the erase cancelled goes
// back to its place, and nothing is ever replaced: a name taken meanwhile, a
// trash entry that is gone or that is another file now are refused with a
// message. Only the last erase comes back, and only once.

#include <QDir>
#include <QTest>

#include <unistd.h>

#include "browse/lists.h"
#include "details/memofile.h"
#include "support/folderstate.h"
#include "support/harness.h"

using namespace testing;
using app::Roriruv1;

namespace {

const QString Memo = details::MemoFileName;
const QString NothingToUndo = QStringLiteral("There is no erase to undo.");
const QStringList Names{"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG"};
const QList<QByteArray> MemoLines{"PIC00002.JPGa|", "PIC00001.JPGb|", "PIC00003.JPGc|"};

QString shownBase(Roriruv1 &w)
{
    return w.Label3->caption().section(QLatin1Char(' '), 0, 0);
}

void erase(Roriruv1 &w)
{
    QTest::mouseClick(w.Command5, Qt::LeftButton);
}

void undo(Roriruv1 &w)
{
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
}

// What happens to the trash entry or the old name between erase and undo.
enum class Meanwhile { NameTaken, TrashEmptied, TrashEntryReplaced, RestoredElsewhere };

} // namespace

Q_DECLARE_METATYPE(Meanwhile)

class TestUndoErase : public QObject
{
    Q_OBJECT

  private slots:
    // Erase with the memo line cancelled, another program appends a line,
    // then Ctrl+Z: the picture is back, shown, and the line at its old index
    // with the appended one kept. A second Ctrl+Z has nothing to undo.
    void undoBringsPictureAndMemoLineBack()
    {
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), MemoLines));
        Roriruv1 &w = h.startShowing(Names, "PIC00001.JPG");
        const QString picture = h.picture(QStringLiteral("PIC00001.JPG"));
        const QByteArray bytes = readBytes(picture);
        h.desktop.answers = {platform::Answer::Yes};
        erase(w);
        QVERIFY(!QFileInfo::exists(picture));
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes({MemoLines[0], MemoLines[2]}));
        QCOMPARE(shownBase(w), QStringLiteral("PIC00002"));
        QVERIFY(details::appendMemoLine(h.picture(Memo), "PIC00009.JPGz|").ok);

        h.desktop.messages.clear();
        undo(w);

        QCOMPARE(h.desktop.messageTexts(), QStringList());
        QCOMPARE(readBytes(picture), bytes);
        QCOMPARE(h.desktop.restored, QStringList{picture});
        QCOMPARE(entryNames(h.desktop.trashDir), QStringList());
        QCOMPARE(readBytes(h.picture(Memo)),
                 memoBytes({MemoLines[0], MemoLines[1], MemoLines[2], "PIC00009.JPGz|"}));
        QCOMPARE(w.File1->entries(), Names);
        QCOMPARE(w.state.CurrentIndex, 0);
        QCOMPARE(shownBase(w), QStringLiteral("PIC00001"));
        QVERIFY(w.currentIsShown());

        undo(w);
        QCOMPARE(h.desktop.messageTexts(), QStringList{NothingToUndo});
        QCOMPARE(readBytes(picture), bytes);
        QCOMPARE(readBytes(h.picture(Memo)),
                 memoBytes({MemoLines[0], MemoLines[1], MemoLines[2], "PIC00009.JPGz|"}));
    }

    // A memo line the user kept (No) stays single.
    void keptMemoLineIsNotDoubled()
    {
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), MemoLines));
        Roriruv1 &w = h.startShowing(Names, "PIC00001.JPG");
        h.desktop.answers = {platform::Answer::No};
        erase(w);
        undo(w);
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("PIC00001.JPG"))));
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes(MemoLines));
    }

    // Only the last erase comes back; the one before stays in the trash.
    void onlyTheLastEraseComesBack()
    {
        Harness h;
        Roriruv1 &w = h.startShowing(Names, "PIC00001.JPG");
        erase(w); // PIC00001, then PIC00002 is shown
        erase(w); // PIC00002
        undo(w);
        QCOMPARE(w.File1->entries(), QStringList({"PIC00002.JPG", "PIC00003.JPG"}));
        QCOMPARE(shownBase(w), QStringLiteral("PIC00002"));
        QCOMPARE(entryNames(h.desktop.trashDir), QStringList{"PIC00001.JPG"});
        h.desktop.messages.clear();
        undo(w);
        QCOMPARE(h.desktop.messageTexts(), QStringList{NothingToUndo});
        QCOMPARE(entryNames(h.desktop.trashDir), QStringList{"PIC00001.JPG"});
    }

    void nothingErasedNothingToUndo()
    {
        Harness h;
        Roriruv1 &w = h.startShowing(Names, "PIC00001.JPG");
        undo(w);
        QCOMPARE(h.desktop.messageTexts(), QStringList{NothingToUndo});
        QCOMPARE(h.desktop.messages.value(0).icon, platform::MsgIcon::Information);
        QCOMPARE(w.File1->entries(), Names);
    }

    // Nothing is replaced and the memo file keeps its lines; the user is
    // told why. A taken name can be freed and the undo tried again; a trash
    // entry that is gone or another file ends the undo.
    void refusedUndoReplacesNothing_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<QString>("why");
        QTest::newRow("name taken")
            << Meanwhile::NameTaken << "a file of that name is in its folder now";
        QTest::newRow("trash emptied") << Meanwhile::TrashEmptied << "no longer in the trash";
        QTest::newRow("trash entry is another file of that name")
            << Meanwhile::TrashEntryReplaced << "the trash holds another file of that name";
        QTest::newRow("restored elsewhere, then a new picture of that name trashed")
            << Meanwhile::RestoredElsewhere << "the trash holds another file of that name";
    }
    void refusedUndoReplacesNothing()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(QString, why);
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), MemoLines));
        Roriruv1 &w = h.startShowing(Names, "PIC00001.JPG");
        const QString picture = h.picture(QStringLiteral("PIC00001.JPG"));
        const QString inTrash = QDir(h.desktop.trashDir).filePath(QStringLiteral("PIC00001.JPG"));
        const QByteArray bytes = readBytes(picture);
        h.desktop.answers = {platform::Answer::Yes};
        erase(w);
        const QByteArray memoAfterErase = readBytes(h.picture(Memo));

        QByteArray atName;    // what the old name holds while undo is tried
        QByteArray inTrashIs; // what the trash entry holds then
        switch (meanwhile) {
        case Meanwhile::NameTaken:
            atName = "another picture";
            QVERIFY(writeBytes(picture, atName));
            inTrashIs = bytes;
            break;
        case Meanwhile::TrashEmptied:
            QVERIFY(QFile::remove(inTrash));
            break;
        case Meanwhile::TrashEntryReplaced:
            // The same bytes and size, even perhaps the same inode number:
            // the change time still tells it from the trashed file.
            QVERIFY(QFile::remove(inTrash));
            ::usleep(20000);
            QVERIFY(writeBytes(inTrash, bytes));
            inTrashIs = bytes;
            break;
        case Meanwhile::RestoredElsewhere:
            QVERIFY(QFile::rename(inTrash, h.picture(QStringLiteral("elsewhere.jpg"))));
            inTrashIs = "a new picture of that name";
            QVERIFY(writeBytes(inTrash, inTrashIs));
            break;
        }
        h.desktop.messages.clear();
        undo(w);

        QCOMPARE(h.desktop.messages.size(), 1);
        QVERIFY2(h.desktop.messages[0].text.contains(why), qPrintable(h.desktop.messages[0].text));
        QVERIFY(h.desktop.messages[0].text.contains(QLatin1String("PIC00001.JPG")));
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
        QCOMPARE(h.desktop.restored, QStringList());
        QCOMPARE(QFileInfo::exists(picture), !atName.isNull());
        if (!atName.isNull())
            QCOMPARE(readBytes(picture), atName);
        QCOMPARE(QFileInfo::exists(inTrash), !inTrashIs.isNull());
        if (!inTrashIs.isNull())
            QCOMPARE(readBytes(inTrash), inTrashIs);
        QCOMPARE(readBytes(h.picture(Memo)), memoAfterErase);

        h.desktop.messages.clear();
        if (meanwhile == Meanwhile::NameTaken) {
            // The name freed: now it comes back, with its memo line.
            QVERIFY(QFile::remove(picture));
            undo(w);
            QCOMPARE(h.desktop.messageTexts(), QStringList());
            QCOMPARE(readBytes(picture), bytes);
            QCOMPARE(readBytes(h.picture(Memo)), memoBytes(MemoLines));
        } else {
            undo(w);
            QCOMPARE(h.desktop.messageTexts(), QStringList{NothingToUndo});
        }
    }
};

QTEST_MAIN(TestUndoErase)
#include "test_undoerase.moc"
