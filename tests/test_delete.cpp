// SPDX-License-Identifier: GPL-3.0-or-later
// The erase button: the shown picture goes to the trash, its own memo line
// is offered for cancelling, and the display moves on; after the list's end
// no button may act on a picture that is gone.

#include <QLineEdit>
#include <QTest>

#include "browse/lists.h"
#include "details/memofile.h"
#include "support/folderstate.h"
#include "support/harness.h"

using namespace testing;
using app::Roriruv1;
using Contents = QMap<QString, QByteArray>;

namespace {

const QString Memo = details::MemoFileName;
const QString CancelQuestion = QStringLiteral("Cancel memorized exposure details ?");
const QString TitleStart = QStringLiteral("Tarvo Pro by Vornak");

// Takes the first space-separated word of the Label3 caption, which the tests compare with a
// picture's base name; a caption starting "PIC00002 ..." gives "PIC00002".
QString shownBase(Roriruv1 &w)
{
    return w.Label3->caption().section(QLatin1Char(' '), 0, 0);
}

// A real left click on the erase button, so that the button's own click handling runs rather than
// a direct call.
void erase(Roriruv1 &w)
{
    QTest::mouseClick(w.Command5, Qt::LeftButton);
}

} // namespace

class TestDelete : public QObject
{
    Q_OBJECT

  private slots:
    // One run answers Yes to the cancel question and the other answers No.
    void memoQuestion_data()
    {
        QTest::addColumn<platform::Answer>("answer");
        QTest::newRow("Yes") << platform::Answer::Yes;
        QTest::newRow("No") << platform::Answer::No;
    }
    // The memo holds three lines and the shown picture's line is the second one, index 1. A Yes
    // leaves memo[0] and memo[2], while a No leaves all three lines byte for byte.
    void memoQuestion()
    {
        QFETCH(platform::Answer, answer);
        Harness h;
        const QList<QByteArray> memo{"PIC00002.JPGa|", "PIC00001.JPGb|", "PIC00003.JPGc|"};
        QVERIFY(writeMemoFile(h.picture(Memo), memo));
        Roriruv1 &w =
            h.startShowing({"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG"}, "PIC00001.JPG");
        // The picture's bytes are read before the erase, so the copy in the trash can be compared
        // with them.
        const QByteArray bytes = readBytes(h.picture(QStringLiteral("PIC00001.JPG")));
        // The harness's desktop gives this answer to the next question the window asks.
        h.desktop.answers = {answer};

        erase(w);

        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("PIC00001.JPG"))));
        QCOMPARE(readBytes(QDir(h.desktop.trashDir).filePath(QStringLiteral("PIC00001.JPG"))),
                 bytes);
        // A successful erase beeps once. A trash that does not move the file gives no beep.
        QCOMPARE(h.desktop.beeps, 1);
        QCOMPARE(h.desktop.messageTexts(), QStringList{CancelQuestion});
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("TarvoProX1"));
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Question);
        QCOMPARE(h.desktop.messages[0].buttons, platform::MsgButtons::YesNo);
        QCOMPARE(readBytes(h.picture(Memo)),
                 memoBytes(answer == platform::Answer::Yes ? QList<QByteArray>{memo[0], memo[2]}
                                                           : memo));
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("Tarvo.dek"))));
        // The list is read again and the picture that followed the deleted
        // one is shown: none is skipped.
        QCOMPARE(w.File1->entries(), QStringList({"PIC00002.JPG", "PIC00003.JPG"}));
        // The list is read again with the deleted name gone, so PIC00002, which followed it, is
        // now at index 0.
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        QCOMPARE(shownBase(w), QStringLiteral("PIC00002"));
    }

    // Each row gives the folder's pictures, the picture shown, the memo lines and the index of the
    // line that the question offers and a Yes removes.
    void onlyThePicturesOwnFirstLineIsOffered_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<QByteArray>>("memo");
        QTest::addColumn<int>("offered"); // -1: no question

        const QStringList one{"PIC00001.JPG", "PIC00002.JPG"};
        QTest::newRow("no memo line")
            << one << "PIC00001.JPG" << QList<QByteArray>{"PIC00002.JPGa|"} << -1;
        // Only the first line that starts with the name is offered. The second PIC00001 line,
        // index 2, stays in the memo.
        QTest::newRow("two lines, the first offered")
            << one << "PIC00001.JPG"
            << QList<QByteArray>{"PIC00002.JPGa|", "PIC00001.JPGb|", "PIC00001.JPGc|"} << 1;
        // A match counts only at the start of a line. The name inside PIC00002's details is passed
        // over, and the line at index 1 is taken.
        QTest::newRow("name inside another line's details")
            << one << "PIC00001.JPG"
            << QList<QByteArray>{"PIC00002.JPGsee PIC00001.JPG|", "PIC00001.JPGb|"} << 1;
        QTest::newRow("name only inside another line")
            << one << "PIC00001.JPG" << QList<QByteArray>{"PIC00002.JPGsee PIC00001.JPG|"} << -1;
        // A line whose start merely contains the name, here after an extra X, is not the picture's
        // line.
        QTest::newRow("name inside a longer name")
            << one << "PIC00001.JPG" << QList<QByteArray>{"XPIC00001.JPGa|"} << -1;
        // The extension is matched without regard to case, so "PIC00001.jpg" is the line for
        // PIC00001.JPG.
        QTest::newRow("extension in other case")
            << one << "PIC00001.JPG" << QList<QByteArray>{"PIC00001.jpga|"} << 0;
        // With ABC.jpg shown, the line of the shorter name AB.jpg is not taken, even though "AB"
        // starts "ABC".
        QTest::newRow("short base name's line kept from a longer name")
            << QStringList{"AB.jpg", "ABC.jpg"} << "ABC.jpg" << QList<QByteArray>{"AB.jpga|"} << -1;
        // With AB.jpg shown, the ABC.jpg line is skipped and the AB.jpg line at index 1 is
        // offered.
        QTest::newRow("short base name finds its own line")
            << QStringList{"AB.jpg", "ABC.jpg"} << "AB.jpg"
            << QList<QByteArray>{"ABC.jpga|", "AB.jpgb|"} << 1;
        // A nine-character base name does not match the line of an eight-character name that it
        // starts with.
        QTest::newRow("long base name leaves the 8-character name's line")
            << QStringList{"PIC00012.JPG", "PIC000123.JPG"} << "PIC000123.JPG"
            << QList<QByteArray>{"PIC00012.JPGa|"} << -1;
        QTest::newRow("long base name finds its own line")
            << QStringList{"PIC00012.JPG", "PIC000123.JPG"} << "PIC000123.JPG"
            << QList<QByteArray>{"PIC00012.JPGa|", "PIC000123.JPGb|"} << 1;
    }
    void onlyThePicturesOwnFirstLineIsOffered()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, shown);
        QFETCH(QList<QByteArray>, memo);
        QFETCH(int, offered);
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), memo));
        Roriruv1 &w = h.startShowing(pictures, shown);
        // Yes is always the answer here, so an offered line is always removed and can be checked
        // in the memo.
        h.desktop.answers = {platform::Answer::Yes};
        erase(w);
        QVERIFY(!QFileInfo::exists(h.picture(shown)));
        QCOMPARE(h.desktop.beeps, 1);
        QList<QByteArray> expected = memo;
        // When no line is offered, no message at all may appear, and the memo must keep every
        // line.
        if (offered >= 0) {
            QCOMPARE(h.desktop.messageTexts(), QStringList{CancelQuestion});
            expected.removeAt(offered);
        } else {
            QVERIFY(h.desktop.messages.isEmpty());
        }
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes(expected));
    }

    void withoutAMemoFileNoneIsCreated()
    {
        Harness h;
        Roriruv1 &w = h.startShowing({"PIC00001.JPG", "PIC00002.JPG"}, "PIC00001.JPG");
        erase(w);
        QCOMPARE(h.desktop.beeps, 1);
        QVERIFY(h.desktop.messages.isEmpty());
        QVERIFY(!QFileInfo::exists(h.picture(Memo)));
        // The list is read again after the erase even without a memo file, and only PIC00002 is
        // left.
        QCOMPARE(w.File1->entries(), QStringList{"PIC00002.JPG"});
    }

    // There are two ways the trash can leave the file in place: the desktop's own confirmation is
    // declined, or the move fails.
    void trashThatDoesNotMoveChangesNothing_data()
    {
        QTest::addColumn<bool>("declined");
        QTest::newRow("declined in the desktop's question") << true;
        QTest::newRow("trash fails") << false;
    }
    void trashThatDoesNotMoveChangesNothing()
    {
        QFETCH(bool, declined);
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00001.JPGa|"}));
        Roriruv1 &w = h.startShowing({"PIC00001.JPG", "PIC00002.JPG"}, "PIC00001.JPG");
        if (declined)
            h.desktop.trashAsksYes = false;
        else
            h.desktop.trashFails = true;
        // The whole folder, memo file included, is recorded so that any write at all shows up
        // afterwards.
        const Contents before = folderContents(h.pictures());
        const QString title = w.Label3->caption();
        // A Yes is queued so that, had the cancel question been asked, the memo would change. The
        // unchanged folder at the end rules this out.
        h.desktop.answers = {platform::Answer::Yes};
        erase(w);
        QCOMPARE(h.desktop.beeps, 0);
        if (declined) {
            QVERIFY(h.desktop.messages.isEmpty());
        } else {
            QCOMPARE(h.desktop.messages.size(), 1);
            QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
            QVERIFY(h.desktop.messages[0].text.contains(QLatin1String("PIC00001.JPG")));
        }
        QCOMPARE(folderContents(h.pictures()), before); // memo file included
        QCOMPARE(w.File1->entries(), QStringList({"PIC00001.JPG", "PIC00002.JPG"}));
        QCOMPARE(w.Label3->caption(), title);
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        // At least one of the two images, upright or wide, still holds the picture.
        QVERIFY(!w.Image1->isEmpty() || !w.Image2->isEmpty());
    }

    // The window is started without showing any picture. The erase must do nothing even though
    // CurrentIndex is then set to name an existing entry.
    void eraseBeforeAnyPictureDoesNothing()
    {
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 40, 30));
        Roriruv1 &w = h.start();
        w.state.CurrentIndex = 0; // even when it names an entry
        erase(w);
        QVERIFY(h.desktop.trashed.isEmpty());
        QCOMPARE(h.desktop.beeps, 0);
        QVERIFY(h.desktop.messages.isEmpty());
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("PIC00001.JPG"))));
    }

    void pictureOfAnotherFolderIsNotErased()
    {
        Harness h;
        const QString other = h.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("IMG_0001.JPG")), 40, 30));
        Roriruv1 &w = h.startShowing({"PIC00001.JPG"}, "PIC00001.JPG");
        // Opens the browser, so that the lists can be moved to another folder while PIC00001 is
        // still on the screen.
        w.Command1_Click();
        w.Frame1->show(); // the lists move while the picture stays on screen
        h.openFolder(other);
        // The lists now point at the other folder, but nothing may go to the trash, neither the
        // picture there nor any other.
        erase(w);
        QVERIFY(h.desktop.trashed.isEmpty());
        QVERIFY(QFileInfo::exists(QDir(other).filePath(QStringLiteral("IMG_0001.JPG"))));
    }

    // The two cases in which no picture follows the deleted one: it was the only one, or it was
    // the last of three.
    void nothingLeftAfterTheDeletedPicture_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("shown");
        const QStringList three{"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG"};
        QTest::newRow("only picture") << QStringList{"PIC00001.JPG"} << "PIC00001.JPG";
        QTest::newRow("last of three") << three << "PIC00003.JPG";
    }
    void nothingLeftAfterTheDeletedPicture()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, shown);
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00009.JPGa|"}));
        Roriruv1 &w = h.startShowing(pictures, shown);
        // Rename mode is entered and the name box and List1 are filled, so the checks below show
        // that none of these leftovers acts after the erase.
        w.Label3_DblClick(); // rename mode
        w.Text1->setText(QStringLiteral("ABC"));
        w.state.List1 = {"stale"};
        erase(w);
        QVERIFY(!QFileInfo::exists(h.picture(shown)));

        // The gone picture is off the camera screen.
        QVERIFY(w.Image1->isEmpty() && w.Image2->isEmpty());
        QCOMPARE(w.Label2->caption(), QString());
        QCOMPARE(w.Label3->caption(), TitleStart);
        QVERIFY(!w.pictureIsShown());
        // Leaving rename mode puts the Command3 caption back to "Rename".
        QCOMPARE(w.Command3->text(), QStringLiteral("Rename"));

        // No button acts on a picture now.
        const Contents before = folderContents(h.pictures());
        // The beep count and messages are taken here, so that only what the buttons below do is
        // checked.
        const int beeps = h.desktop.beeps;
        h.desktop.messages.clear();
        // With no picture, reading the details empties the stale List1, leaves Label2 blank and
        // does not start the timer.
        w.Command4_Click();
        QVERIFY(w.state.List1.isEmpty());
        QCOMPARE(w.Label2->caption(), QString());
        QVERIFY(!w.state.Timer1Enabled);
        w.Command3_Click();
        erase(w);
        w.Shape3->setBorder(QColor(255, 255, 255), 2);
        w.Label2_DblClick();
        QCOMPARE(folderContents(h.pictures()), before);
        QCOMPARE(h.desktop.beeps, beeps);
        QVERIFY(h.desktop.messages.isEmpty());
        // The zoom button is the only one that reports the missing picture, with this message.
        w.Command6_Click();
        QCOMPARE(h.desktop.messageTexts(), QStringList{"No image to Zoom"});
        // Exactly one picture has gone to the trash; the second erase moved nothing.
        QCOMPARE(h.desktop.trashed.size(), 1);

        // The minus button brings a remaining picture back.
        if (pictures.size() > 1) {
            // The minus button steps back to a picture that remains, and CurrentIndex then names
            // an entry of the list as read again.
            w.Command2_Click(1);
            QVERIFY(w.pictureIsShown());
            QVERIFY(w.File1->entries().contains(w.File1->entry(w.state.CurrentIndex)));
        }
    }
};

QTEST_MAIN(TestDelete)
#include "test_delete.moc"
