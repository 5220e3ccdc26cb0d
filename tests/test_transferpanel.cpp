// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer panel: opening it, its two modes, the name box's limit, and
// the download from the card into the folder the file list shows.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "browse/lists.h"
#include "files/download.h"
#include "files/picturenames.h"
#include "fs/listing.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/immutablefolder.h"
#include "support/unreadablefolder.h"

#include <cerrno>
#include <optional>

using namespace testing;
using app::Roriruv1;
using Contents = QMap<QString, QByteArray>;

namespace {

// The four leading spaces are part of the status texts shown in the name box.
const QString Wait = QStringLiteral("    WAIT");
const QString Done = QStringLiteral("    DONE");
// The two message texts the download shows when the card cannot be used.
const QString Unavailable = QStringLiteral("Device unavailable. Check disk");
const QString NoCard = QStringLiteral("No FlashPath Disk in Drive. Nothing to download");

// "card " + name + " " + 3000 'c' bytes: each card file's content names it, so a comparison shows
// which card file landed under which new name.
QByteArray cardBytes(const QString &name)
{
    return "card " + name.toUtf8() + ' ' + QByteArray(3000, 'c');
}

// Short and different from any card file's content, so a file already in the folder is never taken
// for a copy.
QByteArray targetBytes(const QString &name)
{
    return "target " + name.toUtf8();
}

// The browser panel counts as open only when all four of its widgets are visible.
bool panelShown(Roriruv1 &w)
{
    return !w.Dir1->isHidden() && !w.File1->isHidden() && !w.Drive1->isHidden() &&
           !w.Shape7->isHidden();
}

// A card drive whose picture folder DCIM holds `names`; a second folder that
// sorts after it holds a picture that must never be copied.
struct Card {
    QString root, folder;
};

// MISC sorts after DCIM and holds PIC00050.JPG, so any copy of it would show in the target
// folder's contents.
Card makeCard(Harness &h, const QStringList &names)
{
    Card c{h.tmp.filePath(QStringLiteral("card")), QString()};
    c.folder = QDir(c.root).filePath(QStringLiteral("DCIM"));
    // qFatal rather than a test macro, since those can only return from a function returning void,
    // not from one returning a Card.
    if (!QDir().mkpath(c.folder) || !QDir(c.root).mkpath(QStringLiteral("MISC")))
        qFatal("cannot make the card");
    writeBytes(QDir(c.root).filePath(QStringLiteral("MISC/PIC00050.JPG")), "misc");
    for (const QString &name : names)
        writeBytes(QDir(c.folder).filePath(name), cardBytes(name));
    // The harness's desktop is told where the card is and lists its root as a drive; the download
    // finds the card through these.
    h.desktop.card = c.root;
    h.desktop.driveTable << platform::Drive{c.root};
    return c;
}

void fillTarget(Harness &h, const QStringList &names)
{
    for (const QString &name : names)
        QVERIFY(writeBytes(h.picture(name), targetBytes(name)));
}

// Opens the panel in download mode and presses the transfer button.
void startDownload(Roriruv1 &w)
{
    // With no picture shown, the double-click opens the panel in download mode; the check ensures
    // the click below really starts a download.
    w.Label3_DblClick();
    QCOMPARE(w.Command3->text(), QStringLiteral("DownLoad"));
    QTest::mouseClick(w.Command3, Qt::LeftButton);
}

// The lists are back on the target folder, the panels still open.
void listsOnTarget(Harness &h, Roriruv1 &w)
{
    QCOMPARE(w.Dir1->path(), h.pictures());
    QCOMPARE(w.File1->path(), h.pictures());
    QCOMPARE(w.Drive1->drive(), h.root());
    // The file list must match a fresh listing of the folder, so the copies already show in it.
    QCOMPARE(w.File1->entries(), fs::listFiles(h.pictures(), fs::picturePatterns()).names);
    QVERIFY(panelShown(w));
    QVERIFY(!w.Frame1->isHidden());
}

} // namespace

class TestTransferPanel : public QObject
{
    Q_OBJECT

  private slots:
    // --- the panel

    void doubleClickBeforeAPicture()
    {
        // A picture in the folder, but none shown yet.
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 40, 30));
        Roriruv1 &w = h.start();
        w.Text1->setText(QStringLiteral("kept"));
        w.state.List2 = {"line"};
        w.Label3_DblClick();
        // The double-click beeps each time, open or not.
        QCOMPARE(h.desktop.beeps, 1);
        QVERIFY(panelShown(w));
        QVERIFY(!w.Frame1->isHidden());
        QCOMPARE(w.Command3->text(), QStringLiteral("DownLoad"));
        // With no picture shown, the name box and List2 keep what they held; contrast the test
        // below, where both are cleared.
        QCOMPARE(w.Text1->text(), QStringLiteral("kept"));
        QCOMPARE(w.state.List2.lines(), QList<QByteArray>{"line"});
        // Opening the browser panel did not hide it again, pictures or not.
        w.Label3_DblClick();
        QCOMPARE(h.desktop.beeps, 2);
        QVERIFY(panelShown(w));
    }

    void doubleClickWhileAPictureIsShown()
    {
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 40, 30));
        Roriruv1 &w = h.start();
        // Showing a picture sets the title line, which turns the transfer button into Rename.
        w.pressPlus();
        QCOMPARE(w.Command3->text(), QStringLiteral("Rename")); // set by the title line
        // Done twice, to show that a second double-click on an open panel clears and focuses the
        // same way.
        for (int round = 0; round < 2; ++round) {
            w.Text1->setText(QStringLiteral("typed"));
            w.state.List2 = {"a", "b"};
            w.Command1->setFocus();
            w.Label3_DblClick();
            QCOMPARE(h.desktop.beeps, round + 1);
            QVERIFY(panelShown(w));
            QVERIFY(!w.Frame1->isHidden());
            QCOMPARE(w.Command3->text(), QStringLiteral("Rename"));
            QCOMPARE(w.Text1->text(), QString());
            // The name box takes the focus from the button that held it.
            QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.Text1));
            QVERIFY(w.state.List2.isEmpty());
        }
    }

    void downloadModeTurnsIntoRenameModeWithAPicture()
    {
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 40, 30));
        Roriruv1 &w = h.start();
        w.Label3_DblClick();
        QCOMPARE(w.Command3->text(), QStringLiteral("DownLoad"));
        w.File1->item(0)->setSelected(true);
        // Choosing a file shows it, and showing it turns the open panel from DownLoad into Rename
        // without closing it.
        emit w.File1->chosen();
        QVERIFY(w.pictureIsShown());
        QCOMPARE(w.Command3->text(), QStringLiteral("Rename"));
        QVERIFY(panelShown(w));
        QVERIFY(!w.Frame1->isHidden());
    }

    void titleLineChangesTheCaptionOnlyWithoutVornak()
    {
        Harness h;
        Roriruv1 &w = h.start();
        // Before any picture the transfer button has no caption.
        QCOMPARE(w.Command3->text(), QString());
        // A caption containing Vornak leaves the button as it is.
        w.Label3->setCaption(QStringLiteral("Tarvo Pro by Vornak, again"));
        QCOMPARE(w.Command3->text(), QString());
        // The panel is hidden: the caption follows all the same.
        w.Label3->setCaption(QStringLiteral("PIC00001 10/29/98 2:05:09 PM"));
        QVERIFY(w.Frame1->isHidden());
        QCOMPARE(w.Command3->text(), QStringLiteral("Rename"));
        // Once Rename, a Vornak caption does not turn it back; it only keeps the caption from
        // changing.
        w.Label3->setCaption(QStringLiteral("Vornak"));
        QCOMPARE(w.Command3->text(), QStringLiteral("Rename"));
    }

    void transferButtonWithAnyOtherCaptionDoesNothing()
    {
        Harness h;
        makeCard(h, {QStringLiteral("PIC00001.JPG")});
        Roriruv1 &w = h.start();
        // The captions are compared exactly: case differences from "DownLoad" and "Rename" count
        // as other captions, and nothing is copied, changed or shown.
        for (const QString &caption :
             {QString(), QStringLiteral("download"), QStringLiteral("RENAME")}) {
            w.Command3->setText(caption);
            w.Text1->setText(QStringLiteral("ABC"));
            w.Command3_Click();
            QCOMPARE(w.Text1->text(), QStringLiteral("ABC"));
            QVERIFY(folderContents(h.pictures()).isEmpty());
            QVERIFY(h.desktop.messages.isEmpty());
        }
    }

    // Rows give how the text goes in, the text, the beeps it causes and what stays in the box.
    void nameBoxHoldsEightCharacters_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("left");
        QTest::newRow("typing eight") << "type"
                                      << "ABCDEFGH" << 0 << "ABCDEFGH";
        // The ninth character beeps and empties the box.
        QTest::newRow("typing a ninth") << "type"
                                        << "ABCDEFGHI" << 1 << "";
        // After the box is emptied by the ninth, the tenth starts it again, leaving "J".
        QTest::newRow("typing on after the ninth") << "type"
                                                   << "ABCDEFGHIJ" << 1 << "J";
        QTest::newRow("setting nine") << "set"
                                      << "123456789" << 1 << "";
        // The status text is four spaces and four letters, exactly eight, so it fits without a
        // beep.
        QTest::newRow("setting a status text") << "set"
                                               << "    WAIT" << 0 << "    WAIT";
        QTest::newRow("pasting nine") << "paste"
                                      << "123456789" << 1 << "";
        QTest::newRow("pasting eight") << "paste"
                                       << "12345678" << 0 << "12345678";
    }
    void nameBoxHoldsEightCharacters()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(int, beeps);
        QFETCH(QString, left);
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 40, 30));
        Roriruv1 &w = h.start();
        w.pressPlus();
        w.Label3_DblClick();
        const int before = h.desktop.beeps;
        if (how == QLatin1String("type")) {
            QTest::keyClicks(w.Text1, text);
        } else if (how == QLatin1String("set")) {
            w.Text1->setText(text);
        } else {
            QGuiApplication::clipboard()->setText(text);
            // Some platforms hand back nothing from the clipboard; pasting then could not be
            // tested.
            if (QGuiApplication::clipboard()->text() != text)
                QSKIP("this platform keeps no clipboard");
            w.Text1->paste();
        }
        // Only beeps after the panel opened count, since opening it beeps too.
        QCOMPARE(h.desktop.beeps - before, beeps);
        QCOMPARE(w.Text1->text(), left);
    }

    // --- the download

    void download_data()
    {
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<QStringList>("card");
        // Each copy is "card name>new name"; the new number here is the folder's last number plus
        // the card file's number: 12 + 1 gives PIC00013.JPG.
        QTest::addColumn<QStringList>("copies"); // "card name>new name"
        // The last number found among the folder's PIC names, kept as a 16-bit state value.
        QTest::addColumn<int>("lastNumber");
        QTest::addColumn<bool>("fails");

        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << QStringLiteral("PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        QTest::newRow("twelve in the folder, three on the card")
            << twelve << QStringList{"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG"}
            << QStringList{"PIC00001.JPG>PIC00013.JPG", "PIC00002.JPG>PIC00014.JPG",
                           "PIC00003.JPG>PIC00015.JPG"}
            << 12 << false;
        // No PIC name gives 0, so 0 + 7 keeps PIC00007.JPG.
        QTest::newRow("no PIC file in the folder")
            << QStringList{"IMG_0001.JPG", "holiday.jpg"} << QStringList{"PIC00007.JPG"}
            << QStringList{"PIC00007.JPG>PIC00007.JPG"} << 0 << false;
        QTest::newRow("short card name") << QStringList{"PIC00012.JPG"} << QStringList{"PIC1.JPG"}
                                         << QStringList{"PIC1.JPG>PIC00013.JPG"} << 12 << false;
        // PIC9.JPG sorts after PIC00012.JPG, so its 9 is the last number and 9 + 1 gives
        // PIC00010.JPG.
        QTest::newRow("last name by sort order, not by number")
            << QStringList{"PIC00012.JPG", "PIC9.JPG"} << QStringList{"PIC00001.JPG"}
            << QStringList{"PIC00001.JPG>PIC00010.JPG"} << 9 << false;
        // Lower-case names are counted, but the new name is written in upper case.
        QTest::newRow("lower-case names count")
            << QStringList{"pic00020.jpg"} << QStringList{"pic00001.jpg"}
            << QStringList{"pic00001.jpg>PIC00021.JPG"} << 20 << false;
        // 32767 is the largest 16-bit value; the new number 32768 still becomes a name.
        QTest::newRow("largest last number that fits")
            << QStringList{"PIC32767.JPG"} << QStringList{"PIC00001.JPG"}
            << QStringList{"PIC00001.JPG>PIC32768.JPG"} << 32767 << false;
        // An empty card copies nothing and is no failure.
        QTest::newRow("empty card folder")
            << QStringList{"PIC00001.JPG"} << QStringList{} << QStringList{} << 1 << false;
        // 30000 + 69999 = 99999 is copied; 30000 + 70000 = 100000 needs six digits, so the
        // download fails after the first copy, which stays.
        QTest::newRow("sixth digit at the second file")
            << QStringList{"PIC30000.JPG"} << QStringList{"PIC69999.JPG", "PIC70000.JPG"}
            << QStringList{"PIC69999.JPG>PIC99999.JPG"} << 30000 << true;
    }
    void download()
    {
        QFETCH(QStringList, target);
        QFETCH(QStringList, card);
        QFETCH(QStringList, copies);
        QFETCH(int, lastNumber);
        QFETCH(bool, fails);
        Harness h;
        fillTarget(h, target);
        const Card c = makeCard(h, card);
        const Contents cardBefore = folderContents(c.folder);
        Contents expected = folderContents(h.pictures());
        // section('>', 1) is the new name, section('>', 0, 0) the card name whose bytes it must
        // hold.
        for (const QString &copy : copies)
            expected.insert(copy.section('>', 1), cardBytes(copy.section('>', 0, 0)));
        Roriruv1 &w = h.start();

        startDownload(w);

        QCOMPARE(w.state.LastPictureNumber, qint16(lastNumber));
        QCOMPARE(w.state.DownloadTarget, h.pictures());
        // The download target and the saved folder are both the folder the file list showed.
        QCOMPARE(w.state.SavedDirPath, h.pictures());
        QCOMPARE(folderContents(h.pictures()), expected);
        // Card files are copied, never moved or changed.
        QCOMPARE(folderContents(c.folder), cardBefore);
        if (fails) {
            QCOMPARE(h.desktop.messageTexts(), QStringList{NoCard});
            QCOMPARE(h.desktop.messages[0].title, QStringLiteral("ERROR!!"));
            QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
            QCOMPARE(w.Text1->text(), Wait);
            // The lists stay where the failure left them.
            QCOMPARE(w.Dir1->path(), c.folder);
            QCOMPARE(w.File1->path(), c.folder);
        } else {
            QVERIFY2(h.desktop.messages.isEmpty(), qPrintable(h.desktop.messageTexts().join('\n')));
            QCOMPARE(w.Text1->text(), Done);
            listsOnTarget(h, w);
        }
        // The download touches neither the camera screen nor the memo file.
        QVERIFY(!w.pictureIsShown());
        QCOMPARE(w.state.CurrentIndex, qint16(-1));
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("Tarvo.det"))));
    }

    void secondDownloadNumbersOnFromTheFirst()
    {
        Harness h;
        fillTarget(h, {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC00002.JPG")});
        makeCard(h, {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC00002.JPG")});
        Roriruv1 &w = h.start();
        startDownload(w);
        // The second click uses the last number the first left: 4, so card PIC00002.JPG becomes 4
        // + 2 = PIC00006.JPG.
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QVERIFY(h.desktop.messages.isEmpty());
        QCOMPARE(w.state.LastPictureNumber, qint16(4));
        QCOMPARE(w.File1->entries(), QStringList({"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG",
                                                  "PIC00004.JPG", "PIC00005.JPG", "PIC00006.JPG"}));
        QCOMPARE(readBytes(h.picture(QStringLiteral("PIC00006.JPG"))),
                 cardBytes(QStringLiteral("PIC00002.JPG")));
        QCOMPARE(w.Text1->text(), Done);
        listsOnTarget(h, w);
    }

    void downloadIntoAnotherFolderComesBackToIt()
    {
        Harness h;
        const QString shots = h.tmp.filePath(QStringLiteral("shots"));
        QVERIFY(QDir().mkpath(shots));
        // PIC00005.JPG makes 5 the last number here, so card PIC00001.JPG becomes PIC00006.JPG.
        QVERIFY(writeBytes(QDir(shots).filePath(QStringLiteral("PIC00005.JPG")), "five"));
        // A copy that a killed download left there (where the file system has
        // no unnamed files) goes at the start of the next; a hidden file of
        // another name stays.
        QVERIFY(writeBytes(QDir(shots).filePath(QStringLiteral(".tarvo-copy-Ab12Cd")), "half"));
        QVERIFY(writeBytes(QDir(shots).filePath(QStringLiteral(".tarvo-copy-notes")), "mine"));
        makeCard(h, {QStringLiteral("PIC00001.JPG")});
        Roriruv1 &w = h.start();
        w.Label3_DblClick(); // the transfer panel keeps the browser panel open
        // The folder opened in the browser panel becomes the download target.
        h.openFolder(shots);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QVERIFY(h.desktop.messages.isEmpty());
        QCOMPARE(readBytes(QDir(shots).filePath(QStringLiteral("PIC00006.JPG"))),
                 cardBytes(QStringLiteral("PIC00001.JPG")));
        // The leftover copy is gone while the other hidden file stays; the map's keys are sorted,
        // so ".tarvo-copy-notes" comes first.
        QCOMPARE(folderContents(shots).keys(),
                 QStringList({".tarvo-copy-notes", "PIC00005.JPG", "PIC00006.JPG"}));
        QCOMPARE(w.Dir1->path(), shots);
        QCOMPARE(w.File1->path(), shots);
        // The file list shows the pictures only, not the hidden file.
        QCOMPARE(w.File1->entries(), QStringList({"PIC00005.JPG", "PIC00006.JPG"}));
        QVERIFY(folderContents(h.pictures()).isEmpty());
    }

    void downloadStartsAtTheCardsRoot()
    {
        // The user looked into the card's picture folder before: the card
        // folder is still the first folder of the card's root.
        Harness h;
        const Card c = makeCard(h, {QStringLiteral("PIC00001.JPG")});
        Roriruv1 &w = h.start();
        w.Label3_DblClick();
        // The lists are left on the card folder and then moved back, so the download must not rely
        // on where the card was last browsed.
        w.Drive1->setDrive(c.root);
        h.openFolder(c.folder);
        h.openFolder(h.pictures());
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QVERIFY(h.desktop.messages.isEmpty());
        QCOMPARE(folderContents(h.pictures()).keys(), QStringList{"PIC00001.JPG"});
    }

    void cardThatCannotBeRead_data()
    {
        // messages: "%card" stands for the card's root folder, "%to" for the
        // folder outside the card.
        QTest::addColumn<QString>("cardState");
        QTest::addColumn<QStringList>("messages");
        const QString denied = qt_error_string(EACCES);
        // "none" registers no card at all; "missing" registers a drive whose root was never made.
        QTest::newRow("no card drive") << "none" << QStringList{Unavailable, NoCard};
        QTest::newRow("card drive without a medium")
            << "missing" << QStringList{Unavailable, NoCard};
        // The card's root holds a picture but no folder, so nothing is downloaded.
        QTest::newRow("card without a folder") << "flat" << QStringList{NoCard};
        QTest::newRow("card whose root cannot be read")
            << "unreadable root"
            << QStringList{Unavailable, NoCard, "The card %card cannot be read: " + denied};
        QTest::newRow("DCIM that cannot be read")
            << "unreadable DCIM"
            << QStringList{NoCard, "The card's folder DCIM cannot be read: " + denied};
        // The link leads to a folder outside the card; its pictures must not be read as the
        // card's.
        QTest::newRow("DCIM that is a link off the card")
            << "linked DCIM"
            << QStringList{NoCard, "The card's folder DCIM is a link that leads off the card (to "
                                   "%to): it is not read."};
    }
    void cardThatCannotBeRead()
    {
        QFETCH(QString, cardState);
        QFETCH(QStringList, messages);
        Harness h;
        fillTarget(h, {QStringLiteral("PIC00001.JPG")});
        const QString root = h.tmp.filePath(QStringLiteral("card"));
        const QString elsewhere = h.tmp.filePath(QStringLiteral("elsewhere"));
        if (cardState == QLatin1String("missing")) {
            h.desktop.card = root;
            h.desktop.driveTable << platform::Drive{root};
        } else if (cardState == QLatin1String("flat")) {
            QVERIFY(QDir().mkpath(root));
            QVERIFY(writeBytes(QDir(root).filePath(QStringLiteral("PIC00001.JPG")), "loose"));
            h.desktop.card = root;
            h.desktop.driveTable << platform::Drive{root};
        } else if (cardState == QLatin1String("linked DCIM")) {
            // A folder of pictures elsewhere on the machine, reached through
            // the card.
            QVERIFY(QDir().mkpath(QDir(elsewhere).filePath(QStringLiteral("100CANON"))));
            QVERIFY(writeBytes(QDir(elsewhere).filePath(QStringLiteral("100CANON/IMG_0001.JPG")),
                               "not the card's"));
            QVERIFY(QDir().mkpath(root));
            QVERIFY(QFile::link(elsewhere, QDir(root).filePath(QStringLiteral("DCIM"))));
            h.desktop.card = root;
            h.desktop.driveTable << platform::Drive{root};
        } else if (cardState != QLatin1String("none")) {
            // Both unreadable states start from a normal card; the lock is taken after the window
            // has started.
            const Card c = makeCard(h, {QStringLiteral("PIC00001.JPG")});
            Q_UNUSED(c);
        }
        // Fills in the real paths of this run's card root and outside folder.
        for (QString &m : messages)
            m.replace(QLatin1String("%card"), root).replace(QLatin1String("%to"), elsewhere);
        const Contents before = folderContents(h.pictures());
        Roriruv1 &w = h.start();
        std::optional<UnreadableFolder> locked;
        if (cardState.startsWith(QLatin1String("unreadable"))) {
            locked.emplace(cardState.endsWith(QLatin1String("root"))
                               ? root
                               : QDir(root).filePath(QStringLiteral("DCIM")));
            // Some systems cannot make a folder unreadable; why() gives the reason for the skip.
            if (!locked->isActive())
                QSKIP(qPrintable(locked->why()));
        }
        startDownload(w);
        QCOMPARE(h.desktop.messageTexts(), messages);
        // NoCard is first in some rows and second in others, so its message is found by its text.
        const qsizetype error = messages.indexOf(NoCard);
        QCOMPARE(h.desktop.messages[error].title, QStringLiteral("ERROR!!"));
        QCOMPARE(h.desktop.messages[error].icon, platform::MsgIcon::Error);
        // When the drive itself is unavailable, the lists were never moved off the target folder.
        if (messages.first() == Unavailable) {
            QCOMPARE(h.desktop.messages[0].title, QStringLiteral("TarvoProX1"));
            QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
            QCOMPARE(w.Dir1->path(), h.pictures());
            QCOMPARE(w.File1->path(), h.pictures());
        }
        // The lock is removed before the target folder is read.
        locked.reset();
        QCOMPARE(folderContents(h.pictures()), before);
        QCOMPARE(w.Text1->text(), Wait);
        QVERIFY(panelShown(w));
    }

    // With last number 12, IMG_0001.JPG gets 12 + 0 = 12, which is taken; PIC1.JPG gets 12 + 1 =
    // 13, already used by PIC00001.JPG before it. Both are skipped, and PIC00002.JPG becomes
    // PIC00014.JPG.
    void takenNamesAreSkippedAndNamedOnce()
    {
        // IMG_0001.JPG has the number 0 and would land on PIC00012.JPG;
        // PIC1.JPG gets the same number as PIC00001.JPG, which comes first.
        Harness h;
        fillTarget(h, {QStringLiteral("PIC00012.JPG")});
        const Card c = makeCard(h, {QStringLiteral("IMG_0001.JPG"), QStringLiteral("PIC00001.JPG"),
                                    QStringLiteral("PIC1.JPG"), QStringLiteral("PIC00002.JPG")});
        Roriruv1 &w = h.start();
        startDownload(w);
        const Contents expected{{"PIC00012.JPG", targetBytes(QStringLiteral("PIC00012.JPG"))},
                                {"PIC00013.JPG", cardBytes(QStringLiteral("PIC00001.JPG"))},
                                {"PIC00014.JPG", cardBytes(QStringLiteral("PIC00002.JPG"))}};
        QCOMPARE(folderContents(h.pictures()), expected);
        // A single message names the two skipped files and counts them at its start.
        QCOMPARE(h.desktop.messages.size(), 1);
        const QString text = h.desktop.messages[0].text;
        QVERIFY2(text.startsWith(QLatin1String("2 pictures")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("IMG_0001.JPG")));
        QVERIFY(text.contains(QLatin1String("PIC1.JPG")));
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("TarvoProX1"));
        QCOMPARE(w.Text1->text(), Done);
        listsOnTarget(h, w);
        // The skipped files stay on the card along with the copied ones.
        QCOMPARE(folderContents(c.folder).size(), 4);
    }

    void dcfCardIsReadFolderByFolder()
    {
        // A card of today's cameras: DCIM holds no picture itself, but two
        // DCF folders; MISC beside DCIM is never read.
        Harness h;
        fillTarget(h, {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC00002.JPG")});
        const Card c = makeCard(h, {});
        const QStringList onCard{"100CANON/IMG_0007.JPG", "100CANON/IMG_0007.CR2",
                                 "101CANON/IMG_0001.JPG", "101CANON/MVI_0002.MOV"};
        for (const QString &path : onCard) {
            QVERIFY(QDir(c.folder).mkpath(path.section('/', 0, 0)));
            QVERIFY(writeBytes(QDir(c.folder).filePath(path), cardBytes(path)));
        }
        // Taken before the download, to show afterwards that the card's folder is unchanged.
        const Contents dcim = folderContents(QDir(c.folder).filePath(QStringLiteral("100CANON")));
        Contents expected = folderContents(h.pictures());
        // Last number 2: in DCF folders the pictures follow on in folder order, 3 and then 4,
        // whatever their numbers on the card.
        expected.insert(QStringLiteral("PIC00003.JPG"), cardBytes(onCard[0]));
        // The raw file of a picture comes along under the picture's number.
        expected.insert(QStringLiteral("PIC00003.CR2"), cardBytes(onCard[1]));
        expected.insert(QStringLiteral("PIC00004.JPG"), cardBytes(onCard[2]));
        Roriruv1 &w = h.start();

        startDownload(w);

        QCOMPARE(folderContents(h.pictures()), expected);
        // The summary counts pictures and raw files by folder, and names the kind of each file
        // left behind.
        QCOMPARE(h.desktop.messageTexts(),
                 QStringList{"2 pictures and 1 raw file (1 CR2) were downloaded from the card's "
                             "folders 100CANON and 101CANON.\n\n1 other file stayed on the card "
                             "(1 MOV): only JPEG and HEIC pictures are downloaded."});
        // A successful download with files left behind reports with the information icon.
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Information);
        QCOMPARE(w.Text1->text(), Done);
        listsOnTarget(h, w);
        QCOMPARE(folderContents(QDir(c.folder).filePath(QStringLiteral("100CANON"))), dcim);
    }

    void dcfFolderThatCannotBeReadIsNoSuccess()
    {
        // The readable folders are copied; the one that cannot be read is
        // named with the reason, and the download ends as a failure.
        Harness h;
        fillTarget(h, {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC00002.JPG")});
        const Card c = makeCard(h, {});
        const QStringList onCard{"100CANON/IMG_0007.JPG", "101CANON/IMG_0001.JPG",
                                 "102CANON/IMG_0002.JPG"};
        for (const QString &path : onCard) {
            QVERIFY(QDir(c.folder).mkpath(path.section('/', 0, 0)));
            QVERIFY(writeBytes(QDir(c.folder).filePath(path), cardBytes(path)));
        }
        Contents expected = folderContents(h.pictures());
        expected.insert(QStringLiteral("PIC00003.JPG"), cardBytes(onCard[0]));
        expected.insert(QStringLiteral("PIC00004.JPG"), cardBytes(onCard[2]));
        Roriruv1 &w = h.start();
        {
            // The lock ends with this block, so the card folder can be read again when the results
            // are checked.
            UnreadableFolder locked(QDir(c.folder).filePath(QStringLiteral("101CANON")));
            if (!locked.isActive())
                QSKIP(qPrintable(locked.why()));
            startDownload(w);
        }

        QCOMPARE(folderContents(h.pictures()), expected);
        // The failure comes first, followed by the summary of what was copied and which folder was
        // not read, with the reason.
        QCOMPARE(h.desktop.messageTexts(),
                 (QStringList{NoCard, "2 pictures were downloaded from the card's folders 100CANON "
                                      "and 102CANON.\n\nThe card's folder 101CANON could not be "
                                      "read, so its pictures were not downloaded: " +
                                          qt_error_string(EACCES)}));
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("ERROR!!"));
        QCOMPARE(w.Text1->text(), Wait);
        // As after any failure, the lists stay on the card.
        QCOMPARE(w.Dir1->path(), c.folder);
    }

    // AVF_INFO sorts before DCIM, so taking the first folder of the root would miss the pictures.
    void dcimBesideAFolderThatSortsFirst()
    {
        // Some cameras keep a folder of their own beside DCIM that sorts
        // before it; the pictures are still found in DCIM.
        Harness h;
        fillTarget(h, {QStringLiteral("PIC00001.JPG")});
        const Card c = makeCard(h, {});
        QVERIFY(QDir(c.root).mkpath(QStringLiteral("AVF_INFO")));
        QVERIFY(writeBytes(QDir(c.root).filePath(QStringLiteral("AVF_INFO/AVIN0001.BNP")), "x"));
        QVERIFY(QDir(c.folder).mkpath(QStringLiteral("100MSDCF")));
        const QString onCard = QStringLiteral("100MSDCF/DSC00001.JPG");
        QVERIFY(writeBytes(QDir(c.folder).filePath(onCard), cardBytes(onCard)));
        Contents expected = folderContents(h.pictures());
        // Last number 1, so the single DCF picture becomes PIC00002.JPG.
        expected.insert(QStringLiteral("PIC00002.JPG"), cardBytes(onCard));
        Roriruv1 &w = h.start();

        startDownload(w);

        QCOMPARE(folderContents(h.pictures()), expected);
        QCOMPARE(h.desktop.messageTexts(), QStringList());
        QCOMPARE(w.Text1->text(), Done);
        listsOnTarget(h, w);
    }

    void copyThatFailsSaysWhy()
    {
        Harness h;
        fillTarget(h, {QStringLiteral("PIC00001.JPG")});
        makeCard(h, {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC00002.JPG")});
        const Contents before = folderContents(h.pictures());
        Roriruv1 &w = h.start();
        // The target folder cannot be written to, so the first copy fails.
        ImmutableFolder locked(h.pictures());
        if (!locked.isActive())
            QSKIP("cannot mark a folder immutable here (needs root and ext4-like file system)");
        startDownload(w);
        QCOMPARE(h.desktop.messages.size(), 2);
        QCOMPARE(h.desktop.messages[0].text, NoCard);
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("ERROR!!"));
        // The second message names the card file that could not be copied and the reason.
        QVERIFY2(h.desktop.messages[1].text.startsWith(
                     QLatin1String("PIC00001.JPG could not be copied")),
                 qPrintable(h.desktop.messages[1].text));
        // The failed copy leaves no file behind in the target folder.
        QCOMPARE(folderContents(h.pictures()), before);
        QCOMPARE(w.Text1->text(), Wait);
    }

    void lastNumberBeyondSixteenBitsCopiesNothing()
    {
        Harness h;
        // 40000 does not fit in the 16-bit last number, whose largest value is 32767.
        fillTarget(h, {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC40000.JPG")});
        makeCard(h, {QStringLiteral("PIC00001.JPG")});
        const Contents before = folderContents(h.pictures());
        Roriruv1 &w = h.start();
        startDownload(w);
        QCOMPARE(folderContents(h.pictures()), before);
        // The expected text is made by the same functions the download uses, so the test checks
        // their use, not their wording.
        QCOMPARE(h.desktop.messageTexts(),
                 QStringList{files::lastNumberTooLargeMessage(files::lastPictureNumber(
                     {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC40000.JPG")}))});
        QVERIFY(h.desktop.messages[0].text.contains(QLatin1String("PIC40000.JPG")));
        // The state keeps 0 and the name box stays empty: the download stops before any status is
        // shown.
        QCOMPARE(w.state.LastPictureNumber, qint16(0));
        QCOMPARE(w.Text1->text(), QString());
        QCOMPARE(w.Dir1->path(), h.pictures());
        QCOMPARE(w.File1->entries(), QStringList({"PIC00001.JPG", "PIC40000.JPG"}));
    }
};

// Needs the full application, since the panel's widgets are made and clicked.
QTEST_MAIN(TestTransferPanel)
#include "test_transferpanel.moc"
