// SPDX-License-Identifier: GPL-3.0-or-later
// The drive and folder lists of the browser panel: the drive list shows the
// drive of the folder the lists show, a drive is unavailable only when its
// root cannot be read, and the lists raise a change only on a change.

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "browse/lists.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/unreadablefolder.h"

#include <cerrno>

using namespace testing;
using app::Roriruv1;

namespace {

const QString Unavailable = QStringLiteral("Device unavailable. Check disk");

bool panelShown(Roriruv1 &w)
{
    return !w.Dir1->isHidden() && !w.File1->isHidden() && !w.Drive1->isHidden() &&
           !w.Shape7->isHidden();
}

// The folder list's entry for `folder` (the path down from the root, then
// the subfolders).
QListWidgetItem *folderItem(Roriruv1 &w, const QString &folder)
{
    for (int i = 0; i < w.Dir1->count(); ++i) {
        if (w.Dir1->item(i)->data(Qt::UserRole).toString() == folder)
            return w.Dir1->item(i);
    }
    return nullptr;
}

// Chooses `root` in the drive list as the user does.
void chooseDrive(Roriruv1 &w, const QString &root)
{
    const int i = w.Drive1->findData(root);
    QVERIFY2(i >= 0, qPrintable(root));
    w.Drive1->setCurrentIndex(i);
    emit w.Drive1->activated(i);
}

} // namespace

class TestBrowserLists : public QObject
{
    Q_OBJECT

  private slots:
    // --- the drive list shows the current drive

    void driveListShowsTheListsDrive_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shown"); // "root", "second", "none-card"

        // The program starts in a folder of the second drive of the table.
        QTest::newRow("started on the second drive") << ""
                                                     << "second";
        QTest::newRow("folder list climbed onto the first drive") << "up"
                                                                  << "root";
        QTest::newRow("folder list came back down") << "up,down"
                                                    << "second";
        QTest::newRow("second drive chosen from the first") << "up,choose-second"
                                                            << "second";
        QTest::newRow("a drive that cannot be read was chosen") << "choose-card"
                                                                << "card";
        QTest::newRow("the drive shown was unmounted") << "choose-card,unmount-card"
                                                       << "second";
    }
    void driveListShowsTheListsDrive()
    {
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        Harness h;
        const QString card = h.tmp.filePath(QStringLiteral("no-card"));
        h.desktop.driveTable << platform::Drive{card};
        const QString up = QFileInfo(h.root()).path(); // on the first drive, "/"
        Roriruv1 &w = h.start();
        for (const QString &step : steps.split(u',', Qt::SkipEmptyParts)) {
            if (step == u"up") {
                h.openFolder(up);
            } else if (step == u"down") {
                h.openFolder(h.pictures());
            } else if (step == u"choose-second") {
                chooseDrive(w, h.root());
            } else if (step == u"choose-card") {
                chooseDrive(w, card);
            } else if (step == u"unmount-card") {
                h.desktop.driveTable.removeLast();
            }
        }
        const QString expected = shown == u"root"   ? QStringLiteral("/")
                                 : shown == u"card" ? card
                                                    : h.root();
        // Each opening of the panel fills the list afresh.
        for (int opening = 0; opening < 2; ++opening) {
            w.Command1_Click();
            QVERIFY(panelShown(w));
            QCOMPARE(w.Drive1->currentText(), expected);
            QCOMPARE(w.Drive1->drive(), expected);
            w.Command1_Click();
        }
    }

    // --- a drive is unavailable only when its root cannot be read

    void driveWithItsFolderGone_data()
    {
        QTest::addColumn<bool>("ownDrive");   // the drive is in the table, else it is "/"
        QTest::addColumn<QString>("removed"); // below the drive's folder "top"
        QTest::addColumn<QString>("landsOn"); // empty: the drive is unavailable

        for (bool ownDrive : {true, false}) {
            const char *drive = ownDrive ? "second drive" : "root drive";
            QTest::addRow("%s, its folder still there", drive) << ownDrive << ""
                                                               << "top/deep/deeper";
            QTest::addRow("%s, its folder gone", drive) << ownDrive << "top/deep/deeper"
                                                        << "top/deep";
            QTest::addRow("%s, its folder and the parent gone", drive) << ownDrive << "top/deep"
                                                                       << "top";
        }
        QTest::newRow("second drive, its root gone") << true << "top"
                                                     << "";
    }
    void driveWithItsFolderGone()
    {
        QFETCH(bool, ownDrive);
        QFETCH(QString, removed);
        QFETCH(QString, landsOn);
        Harness h;
        QTemporaryDir other;
        const QString top = other.filePath(QStringLiteral("top"));
        const QString deeper = top + QStringLiteral("/deep/deeper");
        QVERIFY(QDir().mkpath(deeper));
        QVERIFY(writeJpeg(h.picture(QStringLiteral("P.jpg")), 20, 20));
        // As its own drive its root is "top"; else "top" lies on drive "/".
        const QString drive = ownDrive ? top : QStringLiteral("/");
        if (ownDrive)
            h.desktop.driveTable << platform::Drive{top};
        Roriruv1 &w = h.start();
        w.Command1_Click();
        h.openFolder(deeper); // the drive remembers this folder
        chooseDrive(w, h.root());
        QCOMPARE(w.Dir1->path(), h.pictures());
        if (!removed.isEmpty())
            QVERIFY(QDir(other.filePath(removed)).removeRecursively());

        chooseDrive(w, drive);

        QCOMPARE(w.Drive1->drive(), drive);
        if (landsOn.isEmpty()) {
            QCOMPARE(h.desktop.messageTexts(), QStringList{Unavailable});
            QCOMPARE(w.Dir1->path(), h.pictures());
            QCOMPARE(w.File1->path(), h.pictures());
        } else {
            QVERIFY2(h.desktop.messages.isEmpty(),
                     qPrintable(h.desktop.messageTexts().join(u'\n')));
            QCOMPARE(w.Dir1->path(), other.filePath(landsOn));
            QCOMPARE(w.File1->path(), other.filePath(landsOn));
        }
    }

    void driveThatCouldNotBeReadIsTriedAgain()
    {
        // The card goes in after the message: choosing its drive again, which
        // the list still shows, reads it now.
        Harness h;
        const QString card = h.tmp.filePath(QStringLiteral("card"));
        h.desktop.driveTable << platform::Drive{card};
        Roriruv1 &w = h.start();
        w.Command1_Click();
        chooseDrive(w, card);
        QCOMPARE(h.desktop.messageTexts(), QStringList{Unavailable});
        QCOMPARE(w.Dir1->path(), h.pictures());
        QVERIFY(QDir().mkpath(card));
        chooseDrive(w, card);
        QCOMPARE(h.desktop.messages.size(), 1);
        QCOMPARE(w.Dir1->path(), card);
        QCOMPARE(w.Drive1->drive(), card);
    }

    // --- a change only on a change

    void changeOnlyOnAChange_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("driveChanges");
        QTest::addColumn<int>("folderChanges");

        QTest::newRow("choose the drive shown") << "same drive" << 0 << 0;
        QTest::newRow("drive shown, set from code") << "same drive, code" << 0 << 0;
        QTest::newRow("open the folder open") << "same folder" << 0 << 0;
        QTest::newRow("folder open, set from code") << "same folder, code" << 0 << 0;
        QTest::newRow("choose another drive") << "other drive" << 1 << 1;
        QTest::newRow("open a subfolder") << "subfolder" << 0 << 1;
    }
    void changeOnlyOnAChange()
    {
        QFETCH(QString, action);
        QFETCH(int, driveChanges);
        QFETCH(int, folderChanges);
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("P0.jpg")), 20, 20));
        const QString sub = h.picture(QStringLiteral("sub"));
        QVERIFY(QDir().mkpath(sub));
        QVERIFY(writeJpeg(QDir(sub).filePath(QStringLiteral("S.jpg")), 20, 20));
        QTemporaryDir other;
        QVERIFY(writeJpeg(other.filePath(QStringLiteral("O.jpg")), 20, 20));
        h.desktop.driveTable << platform::Drive{other.path()};
        Roriruv1 &w = h.start();
        w.Command1_Click();
        // A picture that comes after the list was read shows only once the
        // list is read again.
        QVERIFY(writeJpeg(h.picture(QStringLiteral("P1.jpg")), 20, 20));
        QSignalSpy drives(w.Drive1, &browse::DriveList::changed);
        QSignalSpy folders(w.Dir1, &browse::FolderList::changed);

        if (action == u"same drive") {
            chooseDrive(w, h.root());
        } else if (action == u"same drive, code") {
            w.Drive1->setDrive(h.root());
        } else if (action == u"same folder") {
            emit w.Dir1->itemDoubleClicked(folderItem(w, h.pictures()));
        } else if (action == u"same folder, code") {
            QVERIFY(w.Dir1->setPath(h.pictures() + QStringLiteral("/")));
        } else if (action == u"other drive") {
            chooseDrive(w, other.path());
        } else if (action == u"subfolder") {
            emit w.Dir1->itemDoubleClicked(folderItem(w, sub));
        }

        QCOMPARE(drives.count(), driveChanges);
        QCOMPARE(folders.count(), folderChanges);
        QVERIFY(h.desktop.messages.isEmpty());
        if (folderChanges == 0) {
            // Nothing happened: no re-read list, the panel stays open.
            QCOMPARE(w.File1->entries(), QStringList{"P0.jpg"});
            QCOMPARE(w.Dir1->path(), h.pictures());
            QVERIFY(panelShown(w));
        } else {
            // A folder with pictures hides the panel.
            QCOMPARE(w.File1->path(), w.Dir1->path());
            QCOMPARE(w.File1->count(), 1);
            QVERIFY(!panelShown(w));
        }
        QCOMPARE(w.Drive1->drive(), action == u"other drive" ? other.path() : h.root());
    }

    // --- a folder that cannot be read is never shown as empty

    void folderThatCannotBeRead_data()
    {
        // messages: "%f" stands for the folder that cannot be read.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("messages");
        const QString denied = qt_error_string(EACCES);
        QTest::newRow("subfolder opened with a double click")
            << "double click" << QStringList{"%f cannot be opened: " + denied};
        QTest::newRow("subfolder opened with the keyboard")
            << "keyboard" << QStringList{"%f cannot be opened: " + denied};
        QTest::newRow("drive whose root cannot be read") << "drive" << QStringList{Unavailable};
        QTest::newRow("file list pointed at it") << "file list" << QStringList();
    }
    void folderThatCannotBeRead()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("P0.jpg")), 20, 20));
        const QString locked = action == u"drive" ? h.tmp.filePath(QStringLiteral("card"))
                                                  : h.picture(QStringLiteral("sub"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(writeJpeg(QDir(locked).filePath(QStringLiteral("S.jpg")), 20, 20));
        h.desktop.driveTable << platform::Drive{h.tmp.filePath(QStringLiteral("card"))};
        for (QString &m : messages)
            m.replace(QLatin1String("%f"), locked);
        Roriruv1 &w = h.start();
        w.Command1_Click();
        QSignalSpy folders(w.Dir1, &browse::FolderList::changed);
        UnreadableFolder unreadable(locked);
        if (!unreadable.isActive())
            QSKIP(qPrintable(unreadable.why()));

        if (action == u"double click") {
            emit w.Dir1->itemDoubleClicked(folderItem(w, locked));
        } else if (action == u"keyboard") {
            w.Dir1->setCurrentItem(folderItem(w, locked));
            w.Dir1->openCurrent();
        } else if (action == u"drive") {
            chooseDrive(w, locked);
        } else {
            w.File1->setPath(locked);
            // Nothing listed, and the reason kept: never an empty folder.
            QCOMPARE(w.File1->entries(), QStringList());
            QCOMPARE(w.File1->error(), qt_error_string(EACCES));
            w.File1->setPath(h.pictures());
            QCOMPARE(w.File1->error(), QString());
        }

        QCOMPARE(h.desktop.messageTexts(), messages);
        if (!messages.isEmpty())
            QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
        // The lists stay where they were.
        QCOMPARE(folders.count(), 0);
        QCOMPARE(w.Dir1->path(), h.pictures());
        QCOMPARE(w.File1->path(), h.pictures());
        QCOMPARE(w.File1->entries(), QStringList{"P0.jpg"});
        QVERIFY(panelShown(w));
    }

    void openingTheFolderOpenListsNewSubfolders()
    {
        Harness h;
        Roriruv1 &w = h.start();
        QVERIFY(QDir(h.pictures()).mkpath(QStringLiteral("new")));
        emit w.Dir1->itemDoubleClicked(folderItem(w, h.pictures()));
        QCOMPARE(w.Dir1->subfolders(), QStringList{"new"});
    }

    void downloadWithTheListsOnTheCard()
    {
        // Choosing the card drive while the lists are on it changes nothing;
        // the download still starts at the card's root.
        Harness h;
        const QString card = h.tmp.filePath(QStringLiteral("card"));
        const QString dcim = card + QStringLiteral("/DCIM");
        QVERIFY(QDir().mkpath(dcim + QStringLiteral("/deeper")));
        QVERIFY(writeBytes(dcim + QStringLiteral("/PIC00001.JPG"), "card picture"));
        h.desktop.card = card;
        h.desktop.driveTable << platform::Drive{card};
        Roriruv1 &w = h.start();
        w.Label3_DblClick();
        chooseDrive(w, card);
        h.openFolder(dcim); // the target folder: the card's own picture folder
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QVERIFY2(h.desktop.messages.isEmpty(), qPrintable(h.desktop.messageTexts().join(u'\n')));
        QCOMPARE(w.Text1->text(), QStringLiteral("    DONE"));
        QCOMPARE(folderContents(dcim).keys(), QStringList({"PIC00001.JPG", "PIC00002.JPG"}));
        QCOMPARE(w.Dir1->path(), dcim);
        QCOMPARE(w.File1->entries(), QStringList({"PIC00001.JPG", "PIC00002.JPG"}));
        QCOMPARE(w.Drive1->drive(), card);
    }
};

QTEST_MAIN(TestBrowserLists)
#include "test_browserlists.moc"
