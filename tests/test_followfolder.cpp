// SPDX-License-Identifier: GPL-3.0-or-later
// The file list follows its folder on disk: pictures copied in, removed or
// renamed by another program are listed without the folder being opened
// again, the current entry keeps its place by name, and a picture that went
// stays on the screen until the next step, which goes on from its place.
// The program's own writes (memo file, rename, erase) read nothing more; a
// folder that cannot be watched is listed as before. The folder list
// follows its folder's subfolders the same way, passing over every name
// that is no folder.

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "browse/lists.h"
#include "details/infoblock.h"
#include "details/memofile.h"
#include "fs/filenames.h"
#include "platform/folderwatch.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/rawnames.h"
#include "tools/cameragen/cameragen.h"

using namespace testing;
using app::Roriruv1;

namespace {

// Long enough for a burst to be read and for a reading that should not come
// to have come.
constexpr int SettleMs = browse::FollowQuietMs + 400;

QByteArray cameraJpeg()
{
    cameragen::CameraJpegOptions o;
    o.width = 160;
    o.height = 120;
    o.infoBlock = cameragen::infoBlockText({});
    return cameragen::makeCameraJpeg(o);
}

QByteArray memoLineFor(const QString &name)
{
    return details::memoLine(name.toUtf8(), details::splitInfoBlock(cameragen::infoBlockText({})));
}

QString shownName(const Roriruv1 &w)
{
    return w.state.ShownPicturePath.section(QLatin1Char('/'), -1);
}

// The picture is the one on the camera screen: its path, its title line.
bool shows(const Roriruv1 &w, const Harness &h, const QString &name)
{
    return w.state.ShownPicturePath == h.picture(name) &&
           w.Label3->caption().startsWith(name.section(QLatin1Char('.'), 0, 0) + u' ');
}

// A frame of the camera screen holds a picture.
bool pictureOnScreen(const Roriruv1 &w)
{
    return !w.Image1->picture().isNull() || !w.Image2->picture().isNull();
}

// The folder list's rows as the folders they open, the path's rows first.
QStringList folderRows(const browse::FolderList &list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->data(Qt::UserRole).toString();
    return rows;
}

QStringList folderTexts(const browse::FolderList &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// The folder the highlighted row opens.
QString highlighted(const browse::FolderList &list)
{
    return list.currentItem() ? list.currentItem()->data(Qt::UserRole).toString() : QString();
}

// The list as reading `folder` afresh shows it.
void compareWithFreshList(const browse::FolderList &list, const QString &folder)
{
    browse::FolderList fresh(nullptr);
    QVERIFY(fresh.setPath(folder));
    QCOMPARE(list.subfolders(), fresh.subfolders());
    QCOMPARE(folderRows(list), folderRows(fresh));
    QCOMPARE(folderTexts(list), folderTexts(fresh));
}

} // namespace

class TestFollowFolder : public QObject
{
    Q_OBJECT

  private slots:
    // Another program changes the folder while C.jpg (of A, C, E) or another
    // picture is shown. Changes: "+N" makes N, "-N" removes it, "N>M"
    // renames, "<N" moves N in from another folder (as a restore from the
    // trash does), "|" waits for the reading in between.
    void changesByAnotherProgram_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<int>("readings");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("currentIndex");
        QTest::addColumn<QString>("afterPlus");  // empty: plus shows nothing new
        QTest::addColumn<QString>("afterMinus"); // empty: minus shows nothing new

        const QStringList ace{"A.jpg", "C.jpg", "E.jpg"};
        QTest::newRow("copied in after")
            << "C.jpg" << QStringList{"+D.jpg"} << 1
            << QStringList{"A.jpg", "C.jpg", "D.jpg", "E.jpg"} << 1 << "D.jpg"
            << "A.jpg";
        QTest::newRow("copied in before, the current keeps its name")
            << "C.jpg" << QStringList{"+B.jpg", "+0.jpg"} << 1
            << QStringList{"0.jpg", "A.jpg", "B.jpg", "C.jpg", "E.jpg"} << 3 << "E.jpg"
            << "B.jpg";
        QTest::newRow("restored from the trash")
            << "C.jpg" << QStringList{"<B.jpeg"} << 1
            << QStringList{"A.jpg", "B.jpeg", "C.jpg", "E.jpg"} << 2 << "E.jpg"
            << "B.jpeg";
        QTest::newRow("removed before") << "C.jpg" << QStringList{"-A.jpg"} << 1
                                        << QStringList{"C.jpg", "E.jpg"} << 0 << "E.jpg"
                                        << "";
        QTest::newRow("shown one removed") << "C.jpg" << QStringList{"-C.jpg"} << 1
                                           << QStringList{"A.jpg", "E.jpg"} << 0 << "E.jpg"
                                           << "A.jpg";
        QTest::newRow("shown one removed, then names come before its place")
            << "C.jpg" << QStringList{"-C.jpg", "|", "+B.jpg", "+BB.jpg"} << 2
            << QStringList{"A.jpg", "B.jpg", "BB.jpg", "E.jpg"} << 2 << "E.jpg"
            << "BB.jpg";
        QTest::newRow("shown one renamed by another program")
            << "C.jpg" << QStringList{"C.jpg>D.jpg"} << 1 << QStringList{"A.jpg", "D.jpg", "E.jpg"}
            << 0 << "D.jpg"
            << "A.jpg";
        QTest::newRow("shown one removed and put back")
            << "C.jpg" << QStringList{"-C.jpg", "|", "+C.jpg"} << 2 << ace << 1 << "E.jpg"
            << "A.jpg";
        QTest::newRow("first one removed") << "A.jpg" << QStringList{"-A.jpg"} << 1
                                           << QStringList{"C.jpg", "E.jpg"} << -1 << "C.jpg"
                                           << "";
        QTest::newRow("last one removed")
            << "E.jpg" << QStringList{"-E.jpg"} << 1 << QStringList{"A.jpg", "C.jpg"} << 1 << ""
            << "C.jpg";
        QTest::newRow("every kind of picture name")
            << "C.jpg" << QStringList{"+B.HEIC", "+D.JPEG", "+D2.heif"} << 1
            << QStringList{"A.jpg", "B.HEIC", "C.jpg", "D.JPEG", "D2.heif", "E.jpg"} << 2
            << "D.JPEG"
            << "B.HEIC";
        QTest::newRow("names the list does not take")
            << "C.jpg" << QStringList{"+notes.txt", "+.hidden.jpg", "+B.png", "-notes.txt"} << 0
            << ace << 1 << "E.jpg"
            << "A.jpg";
    }

    void changesByAnotherProgram()
    {
        QFETCH(QString, shown);
        QFETCH(QStringList, changes);
        QFETCH(int, readings);
        QFETCH(QStringList, listed);
        QFETCH(int, currentIndex);
        QFETCH(QString, afterPlus);
        QFETCH(QString, afterMinus);

        for (const bool plus : {true, false}) {
            Harness h;
            const QString elsewhere = h.tmp.filePath(QStringLiteral("trash"));
            QVERIFY(QDir().mkpath(elsewhere));
            Roriruv1 &w = h.startShowing({"A.jpg", "C.jpg", "E.jpg"}, shown);
            QVERIFY(w.File1->isFollowing());
            QSignalSpy followed(w.File1, &browse::FileList::followed);
            int waited = 0;
            for (const QString &change : changes) {
                if (change == u"|") {
                    ++waited;
                    QTRY_COMPARE(followed.count(), waited);
                } else if (change.startsWith(u'+')) {
                    QVERIFY(writeJpeg(h.picture(change.mid(1)), 64, 48));
                } else if (change.startsWith(u'-')) {
                    QVERIFY(QFile::remove(h.picture(change.mid(1))));
                } else if (change.startsWith(u'<')) {
                    const QString from = QDir(elsewhere).filePath(change.mid(1));
                    QVERIFY(writeJpeg(from, 64, 48));
                    QVERIFY(QFile::rename(from, h.picture(change.mid(1))));
                } else {
                    QVERIFY(QFile::rename(h.picture(change.section(u'>', 0, 0)),
                                          h.picture(change.section(u'>', 1))));
                }
            }
            QTest::qWait(SettleMs);
            QTRY_COMPARE(followed.count(), readings);
            QCOMPARE(w.File1->entries(), listed);
            QCOMPARE(w.File1->count(), listed.size());
            for (int i = 0; i < listed.size(); ++i)
                QCOMPARE(w.File1->item(i)->text(), listed.at(i));
            QCOMPARE(w.state.CurrentIndex, currentIndex);
            // The picture stays on the screen, present or not.
            QVERIFY2(shows(w, h, shown), qPrintable(shownName(w)));
            QVERIFY(pictureOnScreen(w));

            w.Command2_Click(plus ? 0 : 1);
            const QString expected = plus ? afterPlus : afterMinus;
            QVERIFY2(shows(w, h, expected.isEmpty() ? shown : expected),
                     qPrintable(
                         QStringLiteral("%1 shows %2").arg(plus ? "plus" : "minus", shownName(w))));
            if (!expected.isEmpty())
                QCOMPARE(w.File1->entry(w.state.CurrentIndex), expected);
            QCOMPARE(followed.count(), readings);
        }
    }

    // A copy of 1,000 pictures from another program is read once, and the
    // shown picture stays current by name behind them.
    void burstIsReadOnce()
    {
        Harness h;
        Roriruv1 &w = h.startShowing({"A.jpg", "Z.jpg"}, "Z.jpg");
        QSignalSpy followed(w.File1, &browse::FileList::followed);
        const QByteArray bytes = readBytes(h.picture("A.jpg"));
        for (int i = 0; i < 1000; ++i)
            QVERIFY(writeBytes(h.picture(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QChar(u'0'))),
                               bytes));
        QTRY_COMPARE(w.File1->count(), 1002);
        QTest::qWait(SettleMs);
        QCOMPARE(followed.count(), 1);
        QCOMPARE(w.state.CurrentIndex, 1001);
        QVERIFY(shows(w, h, "Z.jpg"));
        w.Command2_Click(1);
        QVERIFY(shows(w, h, "IMG_0999.JPG"));
    }

    // Memorizing (the memo file, its lock), a rename (memo file rewritten,
    // picture renamed) and an erase (to the trash, memo line taken out) are
    // the program's own: the list is read by them, never again behind them.
    void ownWritesReadNothingMore()
    {
        Harness h;
        h.desktop.trashDir = h.tmp.filePath(QStringLiteral("trash"));
        for (const char *name : {"A.JPG", "B.JPG", "C.JPG"})
            QVERIFY(writeBytes(h.picture(QString::fromLatin1(name)), cameraJpeg()));
        Roriruv1 &w = h.start();
        QSignalSpy followed(w.File1, &browse::FileList::followed);
        w.pressPlus();
        QVERIFY(shows(w, h, "A.JPG"));

        // Memorize A.
        w.Command4_Click();
        w.Label2_MouseMove();
        w.Label2_DblClick();
        QCOMPARE(readBytes(h.picture(details::MemoFileName)), memoBytes({memoLineFor("A.JPG")}));
        QTest::qWait(SettleMs);
        QCOMPARE(followed.count(), 0);

        // Rename A to ZZZ: its memo line follows it.
        w.Label3_DblClick();
        w.Text1->setText(QStringLiteral("ZZZ"));
        w.Command3_Click();
        QCOMPARE(w.File1->entries(), QStringList({"B.JPG", "C.JPG", "ZZZ_____.jpg"}));
        QVERIFY(shows(w, h, "ZZZ_____.jpg"));
        QCOMPARE(w.state.CurrentIndex, 2);
        QTest::qWait(SettleMs);
        QCOMPARE(followed.count(), 0);

        // Erase it, its memo line with it.
        h.desktop.answers = {platform::Answer::Yes};
        w.Command5_Click();
        QCOMPARE(h.desktop.trashed.size(), 1);
        QCOMPARE(readBytes(h.picture(details::MemoFileName)), QByteArray());
        QCOMPARE(w.File1->entries(), QStringList({"B.JPG", "C.JPG"}));
        QTest::qWait(SettleMs);
        QCOMPARE(followed.count(), 0);
        QCOMPARE(w.File1->entries(), QStringList({"B.JPG", "C.JPG"}));
    }

    // Another program changes the folder while the erase asks about the memo
    // line: the list is not read behind the erase's back, and it shows the
    // picture that followed the erased one, by name.
    void changesWhileTheEraseAsks()
    {
        Harness h;
        h.desktop.trashDir = h.tmp.filePath(QStringLiteral("trash"));
        for (const char *name : {"A.JPG", "B.JPG", "C.JPG", "D.JPG"})
            QVERIFY(writeBytes(h.picture(QString::fromLatin1(name)), cameraJpeg()));
        QVERIFY(writeMemoFile(h.picture(details::MemoFileName), {memoLineFor("B.JPG")}));
        Roriruv1 &w = h.start();
        QSignalSpy followed(w.File1, &browse::FileList::followed);
        w.state.CurrentIndex = 0;
        w.pressPlus();
        QVERIFY(shows(w, h, "B.JPG"));
        h.desktop.answers = {platform::Answer::Yes};
        h.desktop.onMessage = [&](const FakePlatform::Message &) {
            QVERIFY(writeBytes(h.picture("0.JPG"), cameraJpeg()));
            QVERIFY(writeBytes(h.picture("1.JPG"), cameraJpeg()));
            QVERIFY(writeBytes(h.picture("2.JPG"), cameraJpeg()));
            QVERIFY(QFile::remove(h.picture("A.JPG")));
            QTest::qWait(SettleMs);
            QCOMPARE(w.state.CurrentIndex, 1);
        };
        w.Command5_Click();
        h.desktop.onMessage = {};
        QCOMPARE(h.desktop.messages.size(), 1);
        QCOMPARE(w.File1->entries(), QStringList({"0.JPG", "1.JPG", "2.JPG", "C.JPG", "D.JPG"}));
        QVERIFY(shows(w, h, "C.JPG"));
        QCOMPARE(w.state.CurrentIndex, 3);
        QTest::qWait(SettleMs);
        QCOMPARE(followed.count(), 0);
    }

    // Another program changes the subfolders of the folder the lists show,
    // B and D, beside the picture A.jpg, with the folder itself or D
    // highlighted. Changes: "+N" makes the folder N, "-N" removes the
    // folder or file N, "N>M" renames, "<N" moves a folder in from
    // elsewhere, "~N" makes N a link to a folder elsewhere, "*N" writes the
    // picture N.
    void subfoldersByAnotherProgram_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("highlight"); // empty: the folder shown
        QTest::addColumn<int>("readings");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("highlightAfter"); // empty: the folder shown

        const QStringList bd{"B", "D"};
        QTest::newRow("made") << QStringList{"+C"} << "" << 1 << QStringList{"B", "C", "D"} << "";
        QTest::newRow("made before the highlighted one, in its sorted place")
            << QStringList{"+a", "+C", "+Z"} << "D" << 1 << QStringList{"a", "B", "C", "D", "Z"}
            << "D";
        QTest::newRow("removed") << QStringList{"-B"} << "D" << 1 << QStringList{"D"} << "D";
        QTest::newRow("the highlighted one removed")
            << QStringList{"-D"} << "D" << 1 << QStringList{"B"} << "";
        QTest::newRow("renamed") << QStringList{"B>E"} << "D" << 1 << QStringList{"D", "E"} << "D";
        QTest::newRow("moved in from elsewhere")
            << QStringList{"<C"} << "" << 1 << QStringList{"B", "C", "D"} << "";
        QTest::newRow("a link to a folder")
            << QStringList{"~C"} << "D" << 1 << QStringList{"B", "C", "D"} << "D";
        QTest::newRow("pictures, hidden folders, files: nothing to read")
            << QStringList{"*X.jpg", "*notes.txt", "+.cache", "-A.jpg", "*A.jpg"} << "D" << 0 << bd
            << "D";
    }

    void subfoldersByAnotherProgram()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, highlight);
        QFETCH(int, readings);
        QFETCH(QStringList, listed);
        QFETCH(QString, highlightAfter);

        Harness h;
        const QString elsewhere = h.tmp.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(h.picture("B")));
        QVERIFY(QDir().mkpath(h.picture("D")));
        Roriruv1 &w = h.startShowing({"A.jpg"}, "A.jpg");
        browse::FolderList &list = *w.Dir1;
        QVERIFY(list.isFollowing());
        QCOMPARE(list.subfolders(), QStringList({"B", "D"}));
        const int pathRows = int(list.count() - list.subfolders().size());
        const QStringList pathPart = folderRows(list).mid(0, pathRows);
        if (!highlight.isEmpty())
            list.setCurrentRow(pathRows + int(list.subfolders().indexOf(highlight)));
        QSignalSpy dirChanged(&list, &browse::FolderList::changed);

        for (const QString &change : changes) {
            const QString name = change.mid(1);
            if (change.startsWith(u'+')) {
                QVERIFY(QDir().mkdir(h.picture(name)));
            } else if (change.startsWith(u'-')) {
                QVERIFY(QFileInfo(h.picture(name)).isDir() ? QDir().rmdir(h.picture(name))
                                                           : QFile::remove(h.picture(name)));
            } else if (change.startsWith(u'<')) {
                const QString from = QDir(elsewhere).filePath(name);
                QVERIFY(QDir().mkdir(from));
                QVERIFY(QDir().rename(from, h.picture(name)));
            } else if (change.startsWith(u'~')) {
                QVERIFY(QFile::link(elsewhere, h.picture(name)));
            } else if (change.startsWith(u'*')) {
                QVERIFY(writeJpeg(h.picture(name), 64, 48));
            } else {
                QVERIFY(QDir().rename(h.picture(change.section(u'>', 0, 0)),
                                      h.picture(change.section(u'>', 1))));
            }
        }
        QTest::qWait(SettleMs);
        QTRY_COMPARE(list.followCount(), readings);
        QCOMPARE(list.subfolders(), listed);
        compareWithFreshList(list, h.pictures());
        // The path part and the folder shown stay; the highlight keeps its
        // folder, or goes back to the folder shown when its folder went.
        QCOMPARE(folderRows(list).mid(0, pathRows), pathPart);
        QCOMPARE(list.path(), h.pictures());
        QCOMPARE(highlighted(list),
                 highlightAfter.isEmpty() ? h.pictures() : h.picture(highlightAfter));
        QCOMPARE(dirChanged.count(), 0);
        // Each row opens its folder.
        if (listed.contains("C")) {
            list.setCurrentRow(pathRows + int(listed.indexOf("C")));
            list.openCurrent();
            QCOMPARE(list.path(), h.picture("C"));
            QCOMPARE(w.File1->path(), h.picture("C"));
        }
    }

    // A card's pictures coming in read the folder list not once; fifty
    // folders made at once are read together.
    void folderListBursts()
    {
        Harness h;
        Roriruv1 &w = h.startShowing({"A.jpg"}, "A.jpg");
        QVERIFY(w.Dir1->isFollowing());
        const QByteArray bytes = readBytes(h.picture("A.jpg"));
        for (int i = 0; i < 200; ++i)
            QVERIFY(writeBytes(h.picture(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QChar(u'0'))),
                               bytes));
        QTRY_COMPARE(w.File1->count(), 201);
        QTest::qWait(SettleMs);
        QCOMPARE(w.Dir1->followCount(), 0);
        QVERIFY(w.Dir1->subfolders().isEmpty());

        QStringList made;
        for (int i = 0; i < 50; ++i) {
            made << QStringLiteral("F%1").arg(i, 2, 10, QChar(u'0'));
            QVERIFY(QDir().mkdir(h.picture(made.last())));
        }
        QTRY_COMPARE(w.Dir1->subfolders().size(), 50);
        QTest::qWait(SettleMs);
        QCOMPARE(w.Dir1->followCount(), 1);
        QCOMPARE(w.Dir1->subfolders(), made);
        QCOMPARE(w.File1->count(), 201);
    }

    // A folder added below the rows in view leaves the list scrolled where
    // it was, with its highlight.
    void folderListKeepsItsScrolling()
    {
        Harness h;
        for (int i = 0; i < 60; ++i)
            QVERIFY(QDir().mkdir(h.picture(QStringLiteral("F%1").arg(i, 2, 10, QChar(u'0')))));
        Roriruv1 &w = h.start();
        browse::FolderList &list = *w.Dir1;
        if (list.isHidden())
            w.Command1_Click(); // the browser panel
        QVERIFY(list.isVisible());
        const int pathRows = int(list.count() - 60);
        list.setCurrentRow(pathRows + 30);
        QScrollBar &bar = *list.verticalScrollBar();
        QTRY_VERIFY(bar.maximum() > 0);
        bar.setValue(bar.maximum() / 2);
        const int scrolled = bar.value();
        QVERIFY(scrolled > 0);
        QVERIFY(QDir().mkdir(h.picture("ZZ")));
        QTRY_COMPARE(list.followCount(), 1);
        QCOMPARE(list.subfolders().size(), 61);
        QCOMPARE(bar.value(), scrolled);
        QCOMPARE(highlighted(list), h.picture("F30"));
    }

    // Subfolders whose names are not UTF-8 come and go by their bytes,
    // twins apart, also in a folder whose own name is not UTF-8.
    void folderNamesThatAreNotUtf8()
    {
        Harness h;
        RemovedBelow cleanUp{h.tmp.path()};
        Roriruv1 &w = h.start();
        const QByteArray twinA = rawPath(h.pictures(), QByteArray("Sub\xfe"));
        const QByteArray twinB = rawPath(h.pictures(), QByteArray("Sub\xff"));
        QVERIFY(::mkdir(twinA.constData(), 0755) == 0);
        QVERIFY(::mkdir(twinB.constData(), 0755) == 0);
        QTRY_COMPARE(w.Dir1->subfolders().size(), 2);
        QCOMPARE(w.Dir1->subfolders(), QStringList({fs::fromNative(QByteArray("Sub\xfe")),
                                                    fs::fromNative(QByteArray("Sub\xff"))}));
        compareWithFreshList(*w.Dir1, h.pictures());
        QVERIFY(::rmdir(twinA.constData()) == 0);
        QTRY_COMPARE(w.Dir1->subfolders(), QStringList{fs::fromNative(QByteArray("Sub\xff"))});

        // Inside it, the folder list follows too.
        const QString card = fs::fromNative(twinB);
        QVERIFY(w.Dir1->setPath(card));
        QVERIFY(w.Dir1->isFollowing());
        QVERIFY(::mkdir((twinB + "/DCIM").constData(), 0755) == 0);
        QTRY_COMPARE(w.Dir1->subfolders(), QStringList{"DCIM"});
        compareWithFreshList(*w.Dir1, card);
        w.Dir1->openCurrent(); // the highlight: the folder shown
        QCOMPARE(w.Dir1->path(), card);
        w.Dir1->setCurrentRow(w.Dir1->count() - 1);
        w.Dir1->openCurrent();
        QCOMPARE(w.Dir1->path(), card + QStringLiteral("/DCIM"));
    }

    // The folder shown goes: its subfolders go with it, the path stays for
    // the user to climb out; what happens where it moved is not read. The
    // folder left behind is watched no more, the one opened is.
    void folderListsFolderGoes_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("removed") << false;
        QTest::newRow("renamed") << true;
    }

    void folderListsFolderGoes()
    {
        QFETCH(bool, renamed);
        Harness h;
        const QString sub = h.picture(QStringLiteral("sub"));
        QVERIFY(QDir().mkpath(sub + "/inner"));
        Roriruv1 &w = h.start();
        browse::FolderList &list = *w.Dir1;
        h.openFolder(sub);
        QCOMPARE(list.subfolders(), QStringList{"inner"});
        const QStringList pathPart = folderRows(list).mid(0, list.count() - 1);
        const QString moved = h.picture(QStringLiteral("moved"));
        if (renamed)
            QVERIFY(QDir().rename(sub, moved));
        else
            QVERIFY(QDir(sub).removeRecursively());
        QTRY_COMPARE(list.followCount(), 1);
        QVERIFY(list.subfolders().isEmpty());
        QCOMPARE(folderRows(list), pathPart);
        QCOMPARE(highlighted(list), sub);
        QCOMPARE(list.path(), sub);
        QVERIFY(!list.isFollowing());
        if (renamed) {
            QVERIFY(QDir().mkdir(moved + "/later"));
            QTest::qWait(SettleMs);
            QCOMPARE(list.followCount(), 1);
            QVERIFY(list.subfolders().isEmpty());
        }

        // Up to the parent: followed afresh; the folder left is not.
        h.openFolder(h.pictures());
        QVERIFY(list.isFollowing());
        QCOMPARE(list.subfolders(), renamed ? QStringList{"moved"} : QStringList{});
        const QString other = h.picture(QStringLiteral("other"));
        QVERIFY(QDir().mkdir(other));
        QTRY_COMPARE(list.followCount(), 2);
        h.openFolder(other);
        QVERIFY(QDir().mkdir(h.picture("notread")));
        QTest::qWait(SettleMs);
        QCOMPARE(list.followCount(), 2);
        QVERIFY(list.subfolders().isEmpty());
    }

    // A folder that cannot be watched is listed as before: read when the
    // program reads it, never behind its back.
    void unwatchableFolder()
    {
        Harness h;
        h.desktop.unwatchable = {h.pictures()};
        Roriruv1 &w = h.startShowing({"A.jpg", "C.jpg"}, "C.jpg");
        QVERIFY(!w.File1->isFollowing());
        QVERIFY(!w.Dir1->isFollowing());
        QSignalSpy followed(w.File1, &browse::FileList::followed);
        QVERIFY(writeJpeg(h.picture("B.jpg"), 64, 48));
        QVERIFY(QFile::remove(h.picture("A.jpg")));
        QVERIFY(QDir().mkdir(h.picture("sub")));
        QTest::qWait(SettleMs);
        QCOMPARE(followed.count(), 0);
        QCOMPARE(w.Dir1->followCount(), 0);
        QVERIFY(w.Dir1->subfolders().isEmpty());
        QCOMPARE(w.File1->entries(), QStringList({"A.jpg", "C.jpg"}));
        w.Command2_Click(1);
        QVERIFY(shows(w, h, "A.jpg")); // a vanished file, as before: nothing to show
        QVERIFY(!pictureOnScreen(w));
        // Opened again, the folder is read.
        h.openFolder(h.tmp.path());
        h.openFolder(h.pictures());
        QCOMPARE(w.File1->entries(), QStringList({"B.jpg", "C.jpg"}));
        QCOMPARE(w.Dir1->subfolders(), QStringList{"sub"});

        // A watch that the system refuses: a folder that went.
        platform::FolderWatch gone(h.tmp.filePath(QStringLiteral("no such folder")));
        QVERIFY(!gone.ok());
        QVERIFY(!gone.error().isEmpty());
    }

    // The folder left behind is watched no more; the one opened is, and a
    // return reads what changed meanwhile.
    void followsTheFolderShown()
    {
        Harness h;
        const QString other = h.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writeJpeg(QDir(other).filePath("X.jpg"), 64, 48));
        Roriruv1 &w = h.startShowing({"A.jpg"}, "A.jpg");
        QSignalSpy followed(w.File1, &browse::FileList::followed);
        // A change just before the move is not read into the other folder's list.
        QVERIFY(writeJpeg(h.picture("B.jpg"), 64, 48));
        h.openFolder(other);
        QVERIFY(w.File1->isFollowing());
        QVERIFY(writeJpeg(h.picture("C.jpg"), 64, 48));
        QTest::qWait(SettleMs);
        QCOMPARE(followed.count(), 0);
        QCOMPARE(w.File1->entries(), QStringList{"X.jpg"});

        QVERIFY(writeJpeg(QDir(other).filePath("Y.jpg"), 64, 48));
        QTRY_COMPARE(followed.count(), 1);
        QCOMPARE(w.File1->entries(), QStringList({"X.jpg", "Y.jpg"}));

        h.openFolder(h.pictures());
        QCOMPARE(w.File1->entries(), QStringList({"A.jpg", "B.jpg", "C.jpg"}));
        QVERIFY(QFile::remove(h.picture("B.jpg")));
        QTRY_COMPARE(followed.count(), 2);
        QCOMPARE(w.File1->entries(), QStringList({"A.jpg", "C.jpg"}));
    }

    // A folder whose name is not UTF-8 is watched by its bytes, and the
    // names that come into it are listed as the listing reads them, each
    // twin apart.
    void namesThatAreNotUtf8()
    {
        Harness h;
        RemovedBelow cleanUp{h.tmp.path()};
        const QByteArray folderBytes = rawPath(h.pictures(), QByteArray("Card\xff"));
        QVERIFY(::mkdir(folderBytes.constData(), 0755) == 0);
        const QString folder = fs::fromNative(folderBytes);
        auto inFolder = [&](const QByteArray &name) { return folderBytes + '/' + name; };
        const QByteArray jpeg = cameraJpeg();
        QVERIFY(writeRaw(inFolder(Twins[0]), jpeg));
        Roriruv1 &w = h.start();
        h.openFolder(folder);
        QCOMPARE(w.File1->path(), folder);
        QVERIFY(w.File1->isFollowing());
        w.pressPlus();
        QCOMPARE(w.state.ShownPicturePath, folder + u'/' + fs::fromNative(Twins[0]));
        QVERIFY(writeRaw(inFolder(Twins[1]), jpeg));
        QVERIFY(writeRaw(inFolder(Twins[2]), jpeg));
        QTRY_COMPARE(w.File1->count(), 3);
        QCOMPARE(w.File1->entries(),
                 QStringList({fs::fromNative(Twins[0]), fs::fromNative(Twins[1]),
                              fs::fromNative(Twins[2])}));
        QCOMPARE(w.state.CurrentIndex, 0);
        w.pressPlus();
        QCOMPARE(w.state.ShownPicturePath, folder + u'/' + fs::fromNative(Twins[1]));
    }

    // The shown folder itself goes: the list empties, the picture stays on
    // the screen; what happens in the folder after it moved away is not
    // read into the list.
    void folderGoes_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("removed") << false;
        QTest::newRow("renamed") << true;
    }

    void folderGoes()
    {
        QFETCH(bool, renamed);
        Harness h;
        const QString sub = h.picture(QStringLiteral("sub"));
        QVERIFY(QDir().mkpath(sub));
        QVERIFY(writeJpeg(QDir(sub).filePath("A.jpg"), 64, 48));
        Roriruv1 &w = h.start();
        h.openFolder(sub);
        w.pressPlus();
        QCOMPARE(w.state.ShownPicturePath, QDir(sub).filePath("A.jpg"));
        QSignalSpy followed(w.File1, &browse::FileList::followed);
        const QString moved = h.picture(QStringLiteral("moved"));
        if (renamed)
            QVERIFY(QDir().rename(sub, moved));
        else
            QVERIFY(QDir(sub).removeRecursively());
        QTRY_COMPARE(followed.count(), 1);
        QVERIFY(w.File1->entries().isEmpty());
        QVERIFY(!w.File1->error().isEmpty());
        QCOMPARE(w.state.ShownPicturePath, QDir(sub).filePath("A.jpg"));
        QVERIFY(!w.File1->isFollowing());
        if (renamed) {
            QVERIFY(writeJpeg(QDir(moved).filePath("B.jpg"), 64, 48));
            QTest::qWait(SettleMs);
            QCOMPARE(followed.count(), 1);
            QVERIFY(w.File1->entries().isEmpty());
        }
        w.pressPlus();
        w.Command2_Click(1);
        QCOMPARE(w.state.ShownPicturePath, QDir(sub).filePath("A.jpg"));
    }
};

QTEST_MAIN(TestFollowFolder)

#include "test_followfolder.moc"
