// SPDX-License-Identifier: GPL-3.0-or-later
// The camera window on a folder whose picture names are not all UTF-8:
// "A\xfe.JPG", "A\xff.JPG" and a real "A\uFFFD.JPG", which Qt's own name
// conversion takes for one another. Every button acts on the picture the
// file list shows at CurrentIndex, and the files and memo lines of its twins
// keep their bytes.

#include <QLineEdit>
#include <QTest>

#include "browse/lists.h"
#include "details/memofile.h"
#include "fs/filenames.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/rawnames.h"
#include "tools/cameragen/cameragen.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;
using app::Roriruv1;
using Contents = QMap<QByteArray, QByteArray>;

namespace {

const QString Memo = details::MemoFileName;

// Gives each twin its own width, for example twin 0 is 64, twin 1 is 72 and twin 2 is 80 pixels
// wide, so a decoded image's width shows which file was read.
int widthOf(int twin)
{
    return 64 + 8 * twin;
}

// A camera picture whose width and info block tell it from its twins.
QByteArray twinPicture(int twin, bool withBlock = true)
{
    cameragen::CameraJpegOptions o;
    o.width = widthOf(twin);
    o.height = 48;
    if (withBlock) {
        cameragen::InfoRows rows;
        rows.model = "TWN" + QByteArray::number(twin);
        o.infoBlock = cameragen::infoBlockText(rows);
    }
    return cameragen::makeCameraJpeg(o);
}

// Each twin's memo line, marked with the hex of its name's bytes.
QByteArray memoLineOf(const QByteArray &name)
{
    // The line's key is the name as the memo file spells it, and its last field is the hex of the
    // raw name bytes (bytes 0x41 0x42 give "4142"). Twins whose names convert alike still get
    // different lines.
    return details::memoLine(fs::memoName(fs::fromNative(name)), {"picture info]", name.toHex()});
}

} // namespace

class TestTwinNames : public QObject
{
    Q_OBJECT

  private slots:
    // Eight operations times twins 0 and 1 give 16 rows.
    void buttonsActOnTheListedTwin_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("twin");
        for (const char *op :
             {"show", "zoom", "multi view", "ok", "memorize", "recall", "rename", "erase"}) {
            for (int twin : {0, 1})
                QTest::addRow("%s twin %d", op, twin) << QString::fromLatin1(op) << twin;
        }
    }
    void buttonsActOnTheListedTwin()
    {
        QFETCH(QString, operation);
        QFETCH(int, twin);
        Harness h;
        const RemovedBelow cleanup{h.tmp.path()};
        h.desktop.trashDir = h.tmp.filePath(QStringLiteral("trash"));
        const QByteArray name = Twins[twin];
        for (int i = 0; i < Twins.size(); ++i) {
            // For recall, the listed twin has no info block of its own, so what List1 holds after
            // the double click can only come from its memo line.
            const bool block = !(operation == QLatin1String("recall") && i == twin);
            QVERIFY(writeRaw(rawPath(h.pictures(), Twins[i]), twinPicture(i, block)));
        }
        // The memo lines are in reverse order, so twin i's line is at index 2 - i: twin 0 uses
        // memo[2] and twin 1 uses memo[1]. The rename and erase cases edit that index.
        const QList<QByteArray> memo{memoLineOf(Twins[2]), memoLineOf(Twins[1]),
                                     memoLineOf(Twins[0])};
        QVERIFY(writeMemoFile(h.picture(Memo), memo));
        // Holds the raw bytes of each file, keyed by raw name. The cases below change `after` to
        // the expected result, and the final comparison checks that nothing else changed.
        const Contents before = rawContents(h.pictures());

        Roriruv1 &w = h.start();
        QStringList shown;
        for (int i = 0; i < w.File1->count(); ++i)
            shown << w.File1->item(i)->text();
        // Bytes that are not UTF-8 are shown as escaped text, so the three entries stay apart in
        // the list.
        QCOMPARE(shown, (QStringList{"A\\xFE.JPG", "A\\xFF.JPG", QString::fromUtf8(Twins[2])}));
        // Starting one place before the twin (-1 for twin 0) makes pressPlus land on it. The
        // checks that follow confirm the index, the raw name behind the entry, the decoded width
        // and the title.
        w.state.CurrentIndex = twin - 1;
        w.pressPlus();
        QCOMPARE(w.state.CurrentIndex, twin);
        QCOMPARE(fs::toNative(w.File1->entry(twin)), name);
        QCOMPARE(w.state.CurrentPicture.image.width(), widthOf(twin));
        QVERIFY(w.Label3->caption().startsWith(shown[twin].section(QLatin1Char('.'), 0, 0) + ' '));
        Contents after = before;

        if (operation == QLatin1String("zoom")) {
            w.Command6_Click();
            QCOMPARE(w.Zoomed->Image1->picture().image.width(), widthOf(twin));
        } else if (operation == QLatin1String("multi view")) {
            w.Command8_Click();
            // Checks the cells from the listed twin to the last twin: three cells for twin 0 and
            // two for twin 1. Each caption is the shown name cut to 8 characters.
            for (int k = 0; twin + k < Twins.size(); ++k) {
                QCOMPARE(w.MultiView->Image1[k]->picture().image.width(), widthOf(twin + k));
                QCOMPARE(w.MultiView->Label1[k]->caption(), shown[twin + k].left(8));
            }
        } else if (operation == QLatin1String("ok")) {
            w.Command4_Click();
            QVERIFY(w.state.List1.join('|').contains("TWN" + QByteArray::number(twin)));
            QVERIFY(!w.Label2->caption().isEmpty());
        } else if (operation == QLatin1String("memorize")) {
            // Memorizing takes OK, a move over Label2 and a double click, in that order. The old
            // lines must stay as they were, with one new line at the end.
            w.Command4_Click();
            w.Label2_MouseMove();
            w.Label2_DblClick();
            const QList<QByteArray> lines = details::loadMemoList(Memo);
            QCOMPARE(lines.size(), memo.size() + 1);
            QCOMPARE(lines.mid(0, memo.size()), memo);
            QVERIFY(lines.last().startsWith(fs::memoName(fs::fromNative(name)) + "picture info]|"));
            QVERIFY(lines.last().contains("TWN" + QByteArray::number(twin)));
            after.insert(Memo.toUtf8(), memoBytes(lines));
        } else if (operation == QLatin1String("recall")) {
            QList<QByteArray> recalled;
            // `recalled` is only filled by the callback that is due at 0.5. It must equal the
            // listed twin's memo line, split into its key and its hex field.
            h.desktop.after(0.5, [&] {
                w.Label2_MouseMove();
                w.Label2_DblClick();
                recalled = w.state.List1;
            });
            h.desktop.after(1.0, [&] { w.pressPlus(); });
            w.Command4_Click();
            QCOMPARE(recalled,
                     (QList<QByteArray>{fs::memoName(fs::fromNative(name)) + "picture info]",
                                        name.toHex()}));
        } else if (operation == QLatin1String("rename")) {
            w.Label3_DblClick();
            w.Text1->setText(QStringLiteral("NEW"));
            QTest::mouseClick(w.Command3, Qt::LeftButton);
            QCOMPARE(h.desktop.messageTexts(), QStringList());
            after.remove(name);
            // "NEW" is padded to eight characters with underscores and gets a lowercase ".jpg".
            // Only the listed twin's file moves, with its bytes unchanged.
            after.insert("NEW_____.jpg", before.value(name));
            QList<QByteArray> edited = memo;
            // The memo key's base is replaced, and everything from its first '.' on is kept.
            edited[2 - twin] = "NEW_____" + memo[2 - twin].mid(memo[2 - twin].indexOf('.'));
            after.insert(Memo.toUtf8(), memoBytes(edited));
            QVERIFY(w.Label3->caption().startsWith(QStringLiteral("NEW_____ ")));
            QCOMPARE(w.File1->entry(w.state.CurrentIndex), QStringLiteral("NEW_____.jpg"));
        } else if (operation == QLatin1String("erase")) {
            h.desktop.answers = {platform::Answer::Yes};
            QTest::mouseClick(w.Command5, Qt::LeftButton);
            // The trash holds exactly one file, the listed twin under its raw name, with its
            // bytes.
            QCOMPARE(rawContents(h.desktop.trashDir), (Contents{{name, before.value(name)}}));
            after.remove(name);
            QList<QByteArray> edited = memo;
            // Only the erased twin's memo line goes. The other twins' lines keep their order and
            // bytes.
            edited.removeAt(2 - twin);
            after.insert(Memo.toUtf8(), memoBytes(edited));
            // The twin that followed is shown now.
            QCOMPARE(w.state.CurrentPicture.image.width(), widthOf(twin + 1));
        }
        // The memo file's writers leave their lock file beside it.
        Contents now = rawContents(h.pictures());
        now.remove(details::memoLockPath(Memo).toUtf8());
        // The twins that were not acted on, and their memo lines, must be byte for byte as before.
        QCOMPARE(now, after);
    }

    void newlineInANameIsShownAndMemorizedApart()
    {
        Harness h;
        const RemovedBelow cleanup{h.tmp.path()};
        // "A\nB.JPG" and "A B.JPG" must not share a title or a memo line.
        const QList<QByteArray> names{"A\nB.JPG", "A B.JPG"};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(writeRaw(rawPath(h.pictures(), names[i]), twinPicture(i)));
        Roriruv1 &w = h.start();
        // A newline in a name is shown escaped, so "A\nB.JPG" cannot be mistaken for "A B.JPG".
        QCOMPARE(w.File1->item(0)->text(), QStringLiteral("A\\nB.JPG"));
        QCOMPARE(w.File1->item(1)->text(), QStringLiteral("A B.JPG"));
        for (int i = 0; i < 2; ++i) {
            w.pressPlus();
            w.Command4_Click();
            w.Label2_MouseMove();
            w.Label2_DblClick();
        }
        const QList<QByteArray> lines = details::loadMemoList(Memo);
        QCOMPARE(lines.size(), 2);
        // In the memo key the newline is written as "/x0A", which keeps the line on one row and
        // apart from the space-named picture.
        QVERIFY(lines[0].startsWith("A/x0AB.JPGpicture info]|"));
        QVERIFY(lines[0].contains("TWN0"));
        QVERIFY(lines[1].startsWith("A B.JPGpicture info]|"));
        QVERIFY(lines[1].contains("TWN1"));
    }
};

QTEST_MAIN(TestTwinNames)

#include "test_twinnames.moc"
