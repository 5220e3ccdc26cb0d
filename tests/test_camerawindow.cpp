// SPDX-License-Identifier: GPL-3.0-or-later
// The camera window: start-up, the browser panel, the display step, the
// slide show, the power label, help and hover.

#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "browse/lists.h"
#include "support/harness.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;
using app::Roriruv1;

namespace {

// The access lamp Shape2 has this fill at start-up. The tests expect it back after displays,
// failed loads and missing files.
const QColor Resting(192, 0, 0);

// QFileDevice::setFileTime needs an open file, hence the read-write open. This pins the
// modification time that the title line prints.
void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Fills the pictures folder with n landscape pictures P00.jpg, P01.jpg ...,
// or with the `extensions` taken in turn.
void makePictures(Harness &h, int n, const QStringList &extensions = {QStringLiteral(".jpg")})
{
    // Names are zero-padded to two digits so that alphabetical order matches index order (P09
    // before P10). Extensions cycle: with four extensions, P05 takes extensions[1].
    for (int i = 0; i < n; ++i)
        QVERIFY(writeJpeg(h.picture(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')) +
                                    extensions.at(i % extensions.size())),
                          64, 48));
}

QString shownBaseName(Roriruv1 &w)
{
    // Takes the title line's text up to its first space, i.e. the base name. For example,
    // "PIC00012 10/29/98 2:05:09 PM" gives "PIC00012".
    return w.Label3->caption().section(QLatin1Char(' '), 0, 0);
}

// All four widgets must be visible. With panelHidden needing all four hidden, a half-shown panel
// counts as neither.
bool panelShown(Roriruv1 &w)
{
    return !w.Dir1->isHidden() && !w.File1->isHidden() && !w.Drive1->isHidden() &&
           !w.Shape7->isHidden();
}

bool panelHidden(Roriruv1 &w)
{
    return w.Dir1->isHidden() && w.File1->isHidden() && w.Drive1->isHidden() &&
           w.Shape7->isHidden();
}

} // namespace

// Each slot builds its own Harness with a fresh temporary pictures folder and desktop, then starts
// the window through h.start().
class TestCameraWindow : public QObject
{
    Q_OBJECT

  private slots:
    // A text file and a dot-named JPEG are planted so the start-up file list can be seen to leave
    // both out.
    void startUpState()
    {
        Harness h;
        makePictures(h, 2);
        QVERIFY(writeBytes(h.picture(QStringLiteral("notes.txt")), "x"));
        QVERIFY(writeJpeg(h.picture(QStringLiteral(".hidden.jpg")), 8, 8));
        Roriruv1 &w = h.start();

        QCOMPARE(w.windowTitle(), QStringLiteral("TarvoProX.1 by Vornak"));
        QCOMPARE(w.size(), QSize(794, 547));
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        // -1 means no picture has been chosen yet. The first plus press then shows index 0, as
        // plusMinusBounds checks.
        QCOMPARE(w.state.CurrentIndex, qint16(-1));
        QCOMPARE(w.Label3->caption(), QStringLiteral("Tarvo Pro by Vornak"));
        QVERIFY(!w.pictureIsShown());
        QCOMPARE(w.Label2->caption(), QString());
        QCOMPARE(w.Label1->caption(), QStringLiteral("OFF/_"));
        QVERIFY(w.Shape6->isHidden());
        QVERIFY(!w.state.Timer1Enabled);
        QVERIFY(panelHidden(w));
        QVERIFY(w.Frame1->isHidden());
        QCOMPARE(w.Shape4->fillColour(), QColor(255, 255, 0));
        QCOMPARE(w.Shape5->fillColour(), QColor(0, 255, 0));
        QCOMPARE(w.Shape2->fillColour(), Resting);
        QCOMPARE(w.Shape3->borderColour(), QColor(192, 192, 192));
        QVERIFY(w.Image1->isEmpty() && w.Image2->isEmpty());
        QCOMPARE(w.Command3->text(), QString());
        QCOMPARE(w.Text1->text(), QString());
        QVERIFY(!w.state.PictureShown);
        QVERIFY(!w.state.SlideShowStop);
        QCOMPARE(w.state.Orientation, qint16(0));
        QVERIFY(w.state.List1.isEmpty() && w.state.List2.isEmpty());
        QVERIFY(!w.Zoomed && !w.MultiView);
        // The lists open on the current directory, its "*.jpg" files only.
        QCOMPARE(w.File1->path(), h.pictures());
        QCOMPARE(w.Dir1->path(), h.pictures());
        QCOMPARE(w.File1->entries(), QStringList({"P00.jpg", "P01.jpg"}));
        QCOMPARE(w.Drive1->currentText(), h.root());
        // Keyboard focus starts on the menu button Command1.
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.Command1));
    }

    void controlsSitOnTheArtwork_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("pixels");
        // Places in pixels of the camera back, where its white areas and lamp
        // are: twips rounded to the nearest pixel, exactly.
        QTest::newRow("power label") << "Label1" << QRect(181, 22, 47, 15);
        QTest::newRow("erase") << "Command5" << QRect(176, 49, 35, 13);
        QTest::newRow("zoom") << "Command6" << QRect(229, 49, 35, 13);
        QTest::newRow("slide show") << "Command7" << QRect(281, 49, 35, 13);
        QTest::newRow("multi view") << "Command8" << QRect(333, 49, 35, 13);
        QTest::newRow("viewfinder") << "Label2" << QRect(33, 52, 97, 68);
        QTest::newRow("viewfinder frame") << "Shape3" << QRect(31, 50, 113, 73);
        QTest::newRow("upper status lamp") << "Shape4" << QRect(131, 60, 9, 13);
        QTest::newRow("lower status lamp") << "Shape5" << QRect(131, 74, 9, 15);
        QTest::newRow("no-details mark") << "Shape6" << QRect(72, 68, 23, 23);
        QTest::newRow("menu") << "Command1" << QRect(272, 124, 37, 13);
        QTest::newRow("plus") << "Command2(0)" << QRect(272, 176, 37, 13);
        QTest::newRow("minus") << "Command2(1)" << QRect(272, 220, 37, 13);
        QTest::newRow("OK") << "Command4" << QRect(271, 272, 37, 13);
        QTest::newRow("camera screen") << "Shape1" << QRect(83, 160, 150, 133);
        QTest::newRow("portrait frame") << "Image1" << QRect(109, 161, 101, 135);
        QTest::newRow("landscape frame") << "Image2" << QRect(84, 167, 148, 110);
        QTest::newRow("title line") << "Label3" << QRect(84, 278, 147, 14);
        QTest::newRow("access lamp") << "Shape2" << QRect(378, 188, 9, 9);
        QTest::newRow("file list") << "File1" << QRect(397, 139, 79, 76);
        QTest::newRow("folder list") << "Dir1" << QRect(397, 217, 79, 70);
        QTest::newRow("drive list, down to 313") << "Drive1" << QRect(397, 291, 79, 22);
        QTest::newRow("backdrop") << "Shape7" << QRect(478, 134, 83, 185);
        QTest::newRow("transfer panel") << "Frame1" << QRect(482, 145, 77, 173);
        QTest::newRow("WIDE icon") << "Image4" << QRect(486, 340, 64, 64);
        QTest::newRow("help icon") << "Image3" << QRect(719, 15, 55, 51);
    }
    // Controls are looked up by object name, so members of a button array are found under names
    // such as "Command2(0)". Geometry is relative to the window.
    void controlsSitOnTheArtwork()
    {
        QFETCH(QString, name);
        QFETCH(QRect, pixels);
        Harness h;
        Roriruv1 &w = h.start();
        auto *c = w.findChild<QWidget *>(name);
        QVERIFY(c);
        QCOMPARE(c->geometry(), pixels);
    }

    // A widget's index in children() stands for its stacking height: a later sibling is drawn over
    // an earlier one. Each check therefore says the first widget lies above the second.
    void stackingPutsTitleOverFramesAndButtonsOnTop()
    {
        Harness h;
        Roriruv1 &w = h.start();
        const QObjectList kids = w.children();
        auto z = [&](QWidget *c) { return kids.indexOf(c); };
        QVERIFY(z(w.Label3) > z(w.Image1));
        QVERIFY(z(w.Image2) > z(w.Image1));
        QVERIFY(z(w.Image1) > z(w.Shape1));
        QVERIFY(z(w.Shape3) > z(w.Label2));
        QVERIFY(z(w.Shape6) > z(w.Label2));
        QVERIFY(z(w.Image4) > z(w.Image3));
        QVERIFY(z(w.Command4) > z(w.Image4));
        QVERIFY(z(w.Frame1) > z(w.Shape7));
    }

    // The menu button shows only the browser panel and never the transfer frame. Its second click
    // hides both, even the frame opened by hand.
    void menuButtonTogglesBothPanels()
    {
        Harness h;
        Roriruv1 &w = h.start();
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QVERIFY(panelShown(w));
        QVERIFY(w.Frame1->isHidden());
        w.Frame1->show();
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QVERIFY(panelHidden(w));
        QVERIFY(w.Frame1->isHidden());
    }

    void folderChange_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("transferOpen");
        QTest::addColumn<bool>("panelStays");
        QTest::newRow("pictures, transfer hidden") << 3 << false << false;
        QTest::newRow("no pictures") << 0 << false << true;
        QTest::newRow("pictures, transfer open") << 3 << true << true;
    }
    // The browser panel hides after a folder change only when the new folder has pictures and the
    // transfer frame is closed. The picture already on screen and CurrentIndex 0 survive the
    // change, so changing folder does not redisplay anything.
    void folderChange()
    {
        QFETCH(int, pictures);
        QFETCH(bool, transferOpen);
        QFETCH(bool, panelStays);
        Harness h;
        const QString other = h.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        for (int i = 0; i < pictures; ++i)
            QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("Q%1.JPG").arg(i)), 40, 30));
        makePictures(h, 2);
        Roriruv1 &w = h.start();
        w.Command2_Click(0); // a picture on the screen stays through the change
        w.Command1_Click();
        if (transferOpen)
            w.Frame1->show();
        h.openFolder(other);
        QCOMPARE(w.File1->path(), other);
        QCOMPARE(w.File1->count(), pictures);
        QCOMPARE(panelShown(w), panelStays);
        QCOMPARE(!w.Frame1->isHidden(), transferOpen);
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        QCOMPARE(shownBaseName(w), QStringLiteral("P00"));
    }

    // Subfolders are sorted without regard to case, so "A-sub" comes before "b-sub", and dot-named
    // folders are left out. Since the subfolders come last in the list, the final item is b-sub.
    void folderListOpensSubfoldersByDoubleClick()
    {
        Harness h;
        QVERIFY(QDir(h.pictures()).mkpath(QStringLiteral("b-sub")));
        QVERIFY(QDir(h.pictures()).mkpath(QStringLiteral("A-sub")));
        QVERIFY(QDir(h.pictures()).mkpath(QStringLiteral(".hidden")));
        Roriruv1 &w = h.start();
        QCOMPARE(w.Dir1->subfolders(), QStringList({"A-sub", "b-sub"}));
        QListWidgetItem *sub = w.Dir1->item(w.Dir1->count() - 1);
        QVERIFY(sub->text().endsWith(QLatin1String("b-sub")));
        emit w.Dir1->itemDoubleClicked(sub);
        QCOMPARE(w.Dir1->path(), QDir(h.pictures()).filePath(QStringLiteral("b-sub")));
        QCOMPARE(w.File1->path(), w.Dir1->path());
    }

    // Setting an unreadable drive from code still raises the error message with the program's
    // title. The drive list keeps showing that drive while the folder and file lists stay on the
    // pictures folder.
    void unreadableDriveKeepsTheLists()
    {
        Harness h;
        makePictures(h, 1);
        h.desktop.driveTable << platform::Drive{h.tmp.filePath(QStringLiteral("no-card"))};
        Roriruv1 &w = h.start();
        w.Drive1->setDrive(h.tmp.filePath(QStringLiteral("no-card")));
        QCOMPARE(h.desktop.messageTexts(), QStringList({"Device unavailable. Check disk"}));
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("TarvoProX1"));
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Error);
        QCOMPARE(w.Dir1->path(), h.pictures());
        QCOMPARE(w.File1->path(), h.pictures());
        QCOMPARE(w.Drive1->drive(), h.tmp.filePath(QStringLiteral("no-card")));
    }

    // Each drive remembers its last folder: returning to the second drive opens "deep" instead of
    // its root, and the first drive returns to the pictures folder.
    void driveChangeReturnsToTheDrivesLastFolder()
    {
        Harness h;
        QTemporaryDir second;
        QVERIFY(QDir(second.path()).mkpath(QStringLiteral("deep")));
        h.desktop.driveTable << platform::Drive{second.path()};
        Roriruv1 &w = h.start();
        w.Drive1->setDrive(second.path());
        QCOMPARE(w.Dir1->path(), second.path());
        h.openFolder(QDir(second.path()).filePath(QStringLiteral("deep")));
        w.Drive1->setDrive(h.root());
        QCOMPARE(w.Dir1->path(), h.pictures());
        w.Drive1->setDrive(second.path());
        QCOMPARE(w.Dir1->path(), QDir(second.path()).filePath(QStringLiteral("deep")));
        QVERIFY(h.desktop.messages.isEmpty());
    }

    // refresh re-reads the vanished folder as an empty list without a message. A plus press then
    // finds nothing and leaves the index at -1.
    void folderThatVanishesListsNothing()
    {
        Harness h;
        const QString gone = h.tmp.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(writeJpeg(QDir(gone).filePath(QStringLiteral("a.jpg")), 20, 20));
        Roriruv1 &w = h.start();
        h.openFolder(gone);
        QCOMPARE(w.File1->count(), 1);
        QVERIFY(QDir(gone).removeRecursively());
        w.File1->refresh();
        QCOMPARE(w.File1->count(), 0);
        w.Command2_Click(0);
        QCOMPARE(w.state.CurrentIndex, qint16(-1));
        QVERIFY(!w.pictureIsShown());
    }

    // Every file holds real JPEG data, so only the name decides. Only the extensions jpg and jpeg
    // match, in any case, and sorting ignores case (A before b, d.jpeg before E.JPEG).
    void fileListMatchesWithoutRegardToCaseAndSorts()
    {
        Harness h;
        for (const char *n : {"b.JPG", "A.jpg", "c.Jpg", "d.jpeg", "E.JPEG", "f.Jpeg", "g.png",
                              "h.jpe", "i.jpeg.txt", "j.jpgx", "jpeg"})
            QVERIFY(writeJpeg(h.picture(QString::fromLatin1(n)), 10, 10));
        Roriruv1 &w = h.start();
        QCOMPARE(w.File1->entries(),
                 QStringList({"A.jpg", "b.JPG", "c.Jpg", "d.jpeg", "E.JPEG", "f.Jpeg"}));
    }

    // Button 0 is plus and 1 is minus. Plus moves only when index + 1 < count. Minus from past the
    // end lands on the last picture (7 with three pictures gives 2), while minus from -1 or 0
    // stays put. On an empty list nothing moves, so 4 stays 4.
    void plusMinusBounds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("displays");
        QTest::newRow("empty, plus") << 0 << -1 << 0 << -1 << false;
        QTest::newRow("empty, minus") << 0 << -1 << 1 << -1 << false;
        QTest::newRow("-1, plus shows first") << 3 << -1 << 0 << 0 << true;
        QTest::newRow("-1, minus") << 3 << -1 << 1 << -1 << false;
        QTest::newRow("0, minus") << 3 << 0 << 1 << 0 << false;
        QTest::newRow("last, plus") << 3 << 2 << 0 << 2 << false;
        QTest::newRow("middle, plus") << 3 << 1 << 0 << 2 << true;
        QTest::newRow("middle, minus") << 3 << 1 << 1 << 0 << true;
        QTest::newRow("past end, plus") << 3 << 7 << 0 << 7 << false;
        QTest::newRow("past end, minus shows last") << 3 << 7 << 1 << 2 << true;
        QTest::newRow("one past end, minus") << 3 << 3 << 1 << 2 << true;
        QTest::newRow("past end of empty, minus") << 0 << 4 << 1 << 4 << false;
    }
    void plusMinusBounds()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, button);
        QFETCH(int, index);
        QFETCH(bool, displays);
        Harness h;
        makePictures(h, count);
        Roriruv1 &w = h.start();
        // The state is forced directly, and PictureShown is cleared so that any true value
        // afterwards comes from this press alone.
        w.state.CurrentIndex = qint16(start);
        w.state.PictureShown = false;
        QSignalSpy titleChanges(w.Label3, &app::CaptionLabel::captionChanged);
        QTest::mouseClick(w.Command2[button], Qt::LeftButton);
        QCOMPARE(w.state.CurrentIndex, qint16(index));
        QCOMPARE(w.state.PictureShown, displays);
        QCOMPARE(w.pictureIsShown(), displays);
        // A display empties the title line, then sets it: two changes.
        QCOMPARE(titleChanges.count(), displays ? 2 : 0);
        if (displays) {
            QCOMPARE(w.state.CurrentPicturePath,
                     h.picture(QStringLiteral("P%1.jpg").arg(index, 2, 10, QLatin1Char('0'))));
            QCOMPARE(shownBaseName(w), QStringLiteral("P%1").arg(index, 2, 10, QLatin1Char('0')));
        }
        // A display, or a press that does nothing, leaves the access lamp in its resting colour.
        QCOMPARE(w.Shape2->fillColour(), Resting);
    }

    void pictureGoesToTheFrameOfItsShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("landscape") << QSize(160, 120) << true;
        QTest::newRow("portrait") << QSize(120, 160) << false;
        QTest::newRow("square") << QSize(100, 100) << false;
    }
    // A square picture counts as portrait and goes to Image1. Any display clears the old
    // viewfinder summary and hides the no-details mark.
    void pictureGoesToTheFrameOfItsShape()
    {
        QFETCH(QSize, size);
        QFETCH(bool, landscape);
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("pic.jpg")), size.width(), size.height()));
        Roriruv1 &w = h.start();
        w.Label2->setCaption(QStringLiteral("old summary"));
        w.Shape6->show();
        w.Command2_Click(0);
        QCOMPARE(w.Image2->isEmpty(), !landscape);
        QCOMPARE(w.Image1->isEmpty(), landscape);
        QCOMPARE(w.state.Orientation > 0, landscape);
        QCOMPARE(w.Label2->caption(), QString());
        QVERIFY(w.Shape6->isHidden());
    }

    // The base name is cut at the first dot (a.b.jpg gives "a"). The date is M/D/YY with a 12-hour
    // time, and a time of exactly midnight is left off.
    void titleLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QString>("title");
        QTest::newRow("camera name")
            << "PIC00012.JPG" << QDateTime(QDate(1998, 10, 29), QTime(14, 5, 9))
            << "PIC00012 10/29/98 2:05:09 PM";
        QTest::newRow("several dots")
            << "a.b.jpg" << QDateTime(QDate(2001, 2, 3), QTime(9, 0, 1)) << "a 2/3/01 9:00:01 AM";
        QTest::newRow("phone name")
            << "IMG_20240612_101500.jpeg" << QDateTime(QDate(2024, 6, 12), QTime(10, 15, 0))
            << "IMG_20240612_101500 6/12/24 10:15:00 AM";
        QTest::newRow("midnight gives the date alone")
            << "PIC00001.JPG" << QDateTime(QDate(1999, 1, 5), QTime(0, 0, 0)) << "PIC00001 1/5/99";
    }
    void titleLine()
    {
        QFETCH(QString, name);
        QFETCH(QDateTime, modified);
        QFETCH(QString, title);
        if (QLocale::system().name() != QLatin1String("en_US"))
            QSKIP("needs LANG=en_US.UTF-8, as ctest sets it");
        Harness h;
        QVERIFY(writeJpeg(h.picture(name), 40, 30));
        setModified(h.picture(name), modified);
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QCOMPARE(w.Label3->caption(), title);
    }

    // A long caption is left-aligned so its start, the file name, stays visible. A short one is
    // centred.
    void longTitleLineKeepsTheNameReadable()
    {
        Harness h;
        Roriruv1 &w = h.start();
        w.Label3->setCaption(QStringLiteral("PIC00012 12/31/98 12:59:59 PM and much more text"));
        QVERIFY(w.Label3->alignment() & Qt::AlignLeft);
        w.Label3->setCaption(QStringLiteral("P1 1/5/99"));
        QVERIFY(w.Label3->alignment() & Qt::AlignHCenter);
    }

    // The title line still names the file, but the window reports no picture shown.
    void vornakInANameCountsAsNoPicture()
    {
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("Vornak1.jpg")), 40, 30));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QVERIFY(w.Label3->caption().startsWith(QLatin1String("Vornak1 ")));
        QVERIFY(!w.pictureIsShown());
    }

    void brokenPicturesShowNothingAndNameTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray jpeg;
        {
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG");
        }
        QByteArray png;
        {
            QImage image(30, 20, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        // SOI, then a frame header claiming 60000 x 60000 pixels.
        const QByteArray huge =
            QByteArray::fromHex("FFD8FFC0000B08EA60EA60010111 00FFDA") + QByteArray(64, '\x55');
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("this is not a picture\n");
        QTest::newRow("header only") << jpeg.left(20);
        QTest::newRow("png named jpg") << png;
        QTest::newRow("60000 x 60000") << huge;
    }
    // A.jpg is shown first so that Image2 holds a picture that the broken B.jpg must clear. B
    // still becomes current, is named in the title and counts as shown, with no message. The PNG
    // row is exempt from the empty-frames check.
    void brokenPicturesShowNothingAndNameTheFile()
    {
        QFETCH(QByteArray, bytes);
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("A.jpg")), 40, 30));
        QVERIFY(writeBytes(h.picture(QStringLiteral("B.jpg")), bytes));
        Roriruv1 &w = h.start();
        w.Command2_Click(0);
        QVERIFY(!w.Image2->isEmpty());
        w.Command2_Click(0);
        QCOMPARE(w.state.CurrentIndex, qint16(1));
        QCOMPARE(shownBaseName(w), QStringLiteral("B"));
        QVERIFY(w.pictureIsShown());
        if (QTest::currentDataTag() != QLatin1String("png named jpg"))
            QVERIFY(w.Image1->isEmpty() && w.Image2->isEmpty());
        QCOMPARE(w.Shape2->fillColour(), Resting);
        QVERIFY(h.desktop.messages.isEmpty());
        QVERIFY(w.state.PictureShown);
    }

    // The file list is not re-read after the removal, so P01 is still stepped onto and named, but
    // both frames stay empty.
    void vanishedPictureShowsNothing()
    {
        Harness h;
        makePictures(h, 2);
        Roriruv1 &w = h.start();
        QVERIFY(QFile::remove(h.picture(QStringLiteral("P01.jpg"))));
        w.Command2_Click(0);
        w.Command2_Click(0);
        QCOMPARE(shownBaseName(w), QStringLiteral("P01"));
        QVERIFY(w.Image1->isEmpty() && w.Image2->isEmpty());
        QCOMPARE(w.Shape2->fillColour(), Resting);
    }

    // Clicking a file entry shows that picture and hides the browser panel when the transfer frame
    // is closed.
    void fileListClickShowsThatEntry()
    {
        Harness h;
        makePictures(h, 4);
        Roriruv1 &w = h.start();
        w.Command1_Click();
        QListWidgetItem *item = w.File1->item(2);
        QTest::mouseClick(w.File1->viewport(), Qt::LeftButton, {},
                          w.File1->visualItemRect(item).center());
        QCOMPARE(w.state.CurrentIndex, qint16(2));
        QCOMPARE(shownBaseName(w), QStringLiteral("P02"));
        QVERIFY(panelHidden(w));
    }

    // File1_Click is called directly after selecting an item, so the handler goes by the
    // selection. With the transfer frame open, both panels stay.
    void fileListClickWithTransferPanelOpenKeepsBothPanels()
    {
        Harness h;
        makePictures(h, 3);
        Roriruv1 &w = h.start();
        w.Command1_Click();
        w.Frame1->show();
        w.File1->item(1)->setSelected(true);
        w.File1_Click();
        QCOMPARE(shownBaseName(w), QStringLiteral("P01"));
        QVERIFY(panelShown(w));
        QVERIFY(!w.Frame1->isHidden());
    }

    // --- slide show

    void slideShowShowsEveryPictureAndOneExtraPause_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("extensions");
        QTest::newRow("one") << 1 << QStringList{".jpg"};
        QTest::newRow("four") << 4 << QStringList{".jpg"};
        QTest::newRow("four of every JPEG name")
            << 4 << QStringList{".jpg", ".jpeg", ".JPEG", ".JPG"};
    }
    // The spy records the current index each time the title line is set to a non-empty text,
    // skipping the clearing step of each display. The show starts at index 0 even though picture 0
    // is already on screen. Four pictures give five pauses on the desktop's clock.
    void slideShowShowsEveryPictureAndOneExtraPause()
    {
        QFETCH(int, count);
        QFETCH(QStringList, extensions);
        Harness h;
        makePictures(h, count, extensions);
        Roriruv1 &w = h.start();
        w.Command2_Click(0); // a picture in the list is on the screen already
        QList<int> shown;
        connect(w.Label3, &app::CaptionLabel::captionChanged, this, [&] {
            if (!w.Label3->caption().isEmpty())
                shown << w.state.CurrentIndex;
        });
        const double t0 = h.desktop.now;
        w.Command7_Click();
        QList<int> expected;
        for (int i = 0; i < count; ++i)
            expected << i;
        QCOMPARE(shown, expected);
        // n + 1 pauses of three seconds.
        QVERIFY(qAbs((h.desktop.now - t0) - (count + 1) * app::SlideShowPauseSeconds) < 0.1);
        QCOMPARE(w.state.CurrentIndex, qint16(count - 1));
        QVERIFY(!w.state.SlideShowStop);
    }

    // With no pictures, the show neither moves the index nor clears SlideShowStop, and the
    // desktop's services counter stays at 0.
    void slideShowOnAnEmptyListDoesNothing()
    {
        Harness h;
        Roriruv1 &w = h.start();
        w.state.CurrentIndex = 5;
        w.state.SlideShowStop = true;
        w.Command7_Click();
        QCOMPARE(w.state.CurrentIndex, qint16(5));
        QVERIFY(w.state.SlideShowStop);
        QCOMPARE(h.desktop.services, 0);
    }

    // A left press steps from index 1 to 2 or 0 and stops the show. A right press stops it without
    // stepping, leaving index 1.
    void pressDuringAPauseStopsTheShow_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("mouse");
        QTest::addColumn<int>("finalIndex");
        // Pressed 1 s into the second picture's pause (index 1 shown).
        QTest::newRow("plus, left") << 0 << int(Qt::LeftButton) << 2;
        QTest::newRow("minus, left") << 1 << int(Qt::LeftButton) << 0;
        QTest::newRow("plus, right") << 0 << int(Qt::RightButton) << 1;
        QTest::newRow("minus, right") << 1 << int(Qt::RightButton) << 1;
    }
    void pressDuringAPauseStopsTheShow()
    {
        QFETCH(int, button);
        QFETCH(int, mouse);
        QFETCH(int, finalIndex);
        Harness h;
        makePictures(h, 5);
        Roriruv1 &w = h.start();
        double pressedAt = 0;
        // Scheduled one pause plus 1 s after the start, which falls 1 s into the pause after the
        // second picture. The check inside runs at the moment of the press.
        h.desktop.at(h.desktop.now + app::SlideShowPauseSeconds + 1.0, [&] {
            pressedAt = h.desktop.now;
            QTest::mouseClick(w.Command2[button], Qt::MouseButton(mouse));
            QCOMPARE(w.state.CurrentIndex, qint16(finalIndex));
        });
        w.Command7_Click();
        QVERIFY(pressedAt > 0);
        QCOMPARE(w.state.CurrentIndex, qint16(finalIndex));
        QVERIFY(w.state.SlideShowStop);
        // The pause in which the press came runs to its end, then the show ends.
        QVERIFY(qAbs(h.desktop.now - (pressedAt + 2.0)) < 0.1);
    }

    // click() fires the button with no mouse press. The show is not stopped, and each picture's
    // index is recorded exactly once, in order.
    void keyboardPlusDuringAPauseStepsWithoutStopping()
    {
        Harness h;
        makePictures(h, 3);
        Roriruv1 &w = h.start();
        h.desktop.at(h.desktop.now + 1.0, [&] {
            w.Command2[0]->setFocus();
            w.Command2[0]->click(); // a click with no mouse button going down
        });
        QList<int> shown;
        connect(w.Label3, &app::CaptionLabel::captionChanged, this, [&] {
            if (!w.Label3->caption().isEmpty())
                shown << w.state.CurrentIndex;
        });
        w.Command7_Click();
        QCOMPARE(shown, QList<int>({0, 1, 2}));
        QVERIFY(!w.state.SlideShowStop);
    }

    // The inner show starts 1 s into the second pause, after the outer one recorded 0 and 1, and
    // runs 0, 1, 2. Its pauses and the outer one's remaining pauses together exceed six pause
    // lengths.
    void secondShowInsideTheFirst()
    {
        Harness h;
        makePictures(h, 3);
        Roriruv1 &w = h.start();
        QList<int> shown;
        connect(w.Label3, &app::CaptionLabel::captionChanged, this, [&] {
            if (!w.Label3->caption().isEmpty())
                shown << w.state.CurrentIndex;
        });
        h.desktop.at(h.desktop.now + app::SlideShowPauseSeconds + 1.0, [&] { w.Command7_Click(); });
        const double t0 = h.desktop.now;
        w.Command7_Click();
        // The inner show runs all three; the outer one then finds the list
        // exhausted and only finishes its own passes.
        QCOMPARE(shown, QList<int>({0, 1, 0, 1, 2}));
        QCOMPARE(w.state.CurrentIndex, qint16(2));
        QVERIFY(h.desktop.now - t0 > 6 * app::SlideShowPauseSeconds);
    }

    // --- power label, help, hover

    void powerLabelLeftEndsTheProgram()
    {
        Harness h;
        makePictures(h, 3);
        Roriruv1 &w = h.start();
        h.desktop.at(h.desktop.now + 1.0, [&] { QTest::mousePress(w.Label1, Qt::LeftButton); });
        const double t0 = h.desktop.now;
        w.Command7_Click();
        QVERIFY(h.desktop.quitCalled);
        QVERIFY(w.programEnded());
        QVERIFY(!w.state.Timer1Enabled);
        QVERIFY(w.Image1->isEmpty());
        // Nothing ran after the press: the show stopped inside its first pause.
        QVERIFY(h.desktop.now - t0 < 1.5);
        QCOMPARE(w.state.CurrentIndex, qint16(0));
    }

    // A close request from the desktop ends the program the same way the power label does.
    void closeRequestFromTheDesktopEndsTheProgram()
    {
        Harness h;
        Roriruv1 &w = h.start();
        w.close();
        QVERIFY(h.desktop.quitCalled);
        QVERIFY(w.programEnded());
    }

    // A middle press does nothing. A right press minimises the window without quitting.
    void powerLabelOtherButtons()
    {
        Harness h;
        Roriruv1 &w = h.start();
        QTest::mousePress(w.Label1, Qt::MiddleButton);
        QVERIFY(!h.desktop.quitCalled);
        QVERIFY(!w.isMinimized());
        QTest::mousePress(w.Label1, Qt::RightButton);
        QVERIFY(!h.desktop.quitCalled);
        QVERIFY(w.windowState() & Qt::WindowMinimized);
    }

    // Clicking the help icon asks the desktop to open the help file by that name.
    void helpIconOpensTheHelpFile()
    {
        Harness h;
        Roriruv1 &w = h.start();
        QTest::mouseClick(w.Image3, Qt::LeftButton);
        QCOMPARE(h.desktop.helpOpened, QStringList({"Tarvo.hlp"}));
    }

    // The frame border turns white on hover only when the viewfinder has a caption or the
    // no-details mark is shown. Form_MouseMove restores the designed grey. The handlers are also
    // called directly rather than relying on mouse events alone.
    void hoverLightsTheViewfinderFrame()
    {
        Harness h;
        Roriruv1 &w = h.start();
        const QColor designed(192, 192, 192);
        const QColor white(255, 255, 255);
        // Empty panel, no mark: nothing changes.
        QTest::mouseMove(w.Label2, QPoint(10, 10));
        w.Label2_MouseMove();
        QCOMPARE(w.Shape3->borderColour(), designed);
        w.Label2->setCaption(QStringLiteral("Shutter= 1/125"));
        w.Label2_MouseMove();
        QCOMPARE(w.Shape3->borderColour(), white);
        w.Form_MouseMove();
        QCOMPARE(w.Shape3->borderColour(), designed);
        w.Label2->setCaption(QString());
        w.Shape6->show();
        w.Label2_MouseMove();
        QCOMPARE(w.Shape3->borderColour(), white);
    }
};

QTEST_MAIN(TestCameraWindow)
#include "test_camerawindow.moc"
