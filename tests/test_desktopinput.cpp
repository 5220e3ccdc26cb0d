// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard, the wheel, dropping folders and pictures on the camera
// window, and the tooltips of its controls.

#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>

#include <sys/stat.h>

#include "app/keys.h"
#include "browse/lists.h"
#include "fs/filenames.h"
#include "platform/platform.h"
#include "support/colourprofile.h"
#include "support/harness.h"
#include "support/rawnames.h"
#include "tools/cameragen/cameragen.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;
using app::Roriruv1;

namespace {

// Four pictures with an info block, P00.jpg to P03.jpg; P01 is shown.
Roriruv1 &startOnSecondOfFour(Harness &h)
{
    // The four pictures are identical 96x64 camera JPEGs whose info block is built from an empty
    // option set.
    cameragen::CameraJpegOptions o;
    o.width = 96;
    o.height = 64;
    o.infoBlock = cameragen::infoBlockText({});
    // arg(i, 2, 10, '0') pads the number to two digits, so 0 becomes "P00" and 3 becomes "P03".
    for (int i = 0; i < 4; ++i)
        writeBytes(h.picture(QStringLiteral("P%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                   cameragen::makeCameraJpeg(o));
    // A trash folder inside the temporary folder gives Delete a place to move the picture to.
    h.desktop.trashDir = h.tmp.filePath(QStringLiteral("trash"));
    Roriruv1 &w = h.start();
    // With the index at the first entry, P00, one press of plus shows index 1, P01.
    w.state.CurrentIndex = 0;
    w.pressPlus();
    return w;
}

QString shownBaseName(Roriruv1 &w)
{
    return w.Label3->caption().section(QLatin1Char(' '), 0, 0);
}

// The control that has the focus before a key; "" for the window itself.
QWidget *control(Roriruv1 &w, const QString &name)
{
    // An empty name stands for the window itself.
    if (name.isEmpty())
        return &w;
    if (name == QLatin1String("Text1") || name == QLatin1String("Dir1") ||
        name == QLatin1String("File1")) {
        // In the transfer panel or the browser: open them as the user would.
        if (name == QLatin1String("Text1"))
            w.Label3_DblClick();
        else if (w.Dir1->isHidden())
            w.Command1_Click();
    }
    // The name, even one like "Command2(0)", is looked up as an object name as it stands. A
    // missing control ends the whole run.
    QWidget *c = w.findChild<QWidget *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    // Giving the control the focus makes the key arrive as a user's key press would.
    c->setFocus();
    return c;
}

void press(QWidget *target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(target, Qt::Key(key), mods);
}

QWidget *focused(Roriruv1 &w)
{
    // Keys go to the widget with the focus, or to the window when nothing has it.
    QWidget *f = w.focusWidget();
    return f ? f : &w;
}

QMimeData *urlsOf(const QStringList &paths)
{
    // As a file manager sends them: the bytes of the path, percent-encoded,
    // so that a name that is not UTF-8 comes as "%FF".
    auto *data = new QMimeData;
    // "/" is left out of the percent-encoding so that the slashes still separate the folders of
    // the path.
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromEncoded("file://" + fs::toNative(p).toPercentEncoding("/"),
                                  QUrl::StrictMode);
    data->setUrls(urls);
    return data;
}

// Drags `paths` onto the camera screen and drops them; whether the window
// took the drag.
bool drop(Roriruv1 &w, const QStringList &paths)
{
    // The events only point at the mime data, which the unique_ptr frees after both events.
    std::unique_ptr<QMimeData> data(urlsOf(paths));
    // The point used is the middle of Shape1, the camera screen.
    const QPointF at = w.Shape1->geometry().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    // As in a real drag, the drop is only sent when the enter event was accepted.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &dropped);
    return dropped.isAccepted();
}

} // namespace

class TestDesktopInput : public QObject
{
    Q_OBJECT

  private slots:
    // Which picture a key shows, depending on the control with the focus.
    void steppingKeys_data()
    {
        // The name of the control that gets the focus before the key; "" is the window itself.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The base name that should be shown after the key, P01 being shown before it.
        QTest::addColumn<QString>("shown");
        // The text expected in the name box; it is checked only when the focus is on Text1.
        QTest::addColumn<QString>("nameBox");
        // The key is pressed in an empty folder; then the lists go back to
        // the pictures and the plus button is pressed.
        QTest::addColumn<bool>("inEmptyFolder");

        const int none = Qt::NoModifier;
        QTest::newRow("Right on the menu button")
            << "Command1" << int(Qt::Key_Right) << none << "P02"
            << "" << false;
        QTest::newRow("Page Down on the zoom button")
            << "Command6" << int(Qt::Key_PageDown) << none << "P02"
            << "" << false;
        // Both + with Shift and + from the keypad step forward, like the plain key.
        QTest::newRow("+ typed with Shift")
            << "Command1" << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "P02"
            << "" << false;
        QTest::newRow("+ of the keypad")
            << "Command1" << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "P02"
            << "" << false;
        QTest::newRow("Left on the plus button")
            << "Command2(0)" << int(Qt::Key_Left) << none << "P00"
            << "" << false;
        QTest::newRow("Page Up") << "Command4" << int(Qt::Key_PageUp) << none << "P00"
                                 << "" << false;
        QTest::newRow("-") << "Command1" << int(Qt::Key_Minus) << none << "P00"
                           << "" << false;
        QTest::newRow("Home") << "Command1" << int(Qt::Key_Home) << none << "P00"
                              << "" << false;
        QTest::newRow("End") << "Command1" << int(Qt::Key_End) << none << "P03"
                             << "" << false;
        QTest::newRow("Right in the file list") << "File1" << int(Qt::Key_Right) << none << "P02"
                                                << "" << false;
        QTest::newRow("Page Down in the folder list")
            << "Dir1" << int(Qt::Key_PageDown) << none << "P02"
            << "" << false;
        QTest::newRow("Right with nothing focused") << "" << int(Qt::Key_Right) << none << "P02"
                                                    << "" << false;
        QTest::newRow("Space on the minus button presses it")
            << "Command2(1)" << int(Qt::Key_Space) << none << "P00"
            << "" << false;
        QTest::newRow("Enter on the plus button presses it")
            << "Command2(0)" << int(Qt::Key_Return) << none << "P02"
            << "" << false;
        // Space on the menu button only opens the browser, so P01 stays on the screen.
        QTest::newRow("Space on the menu button only opens the browser")
            << "Command1" << int(Qt::Key_Space) << none << "P01"
            << "" << false;
        // A Control modifier turns the arrow into no step at all.
        QTest::newRow("Ctrl+Right is no step")
            << "Command1" << int(Qt::Key_Right) << int(Qt::ControlModifier) << "P01"
            << "" << false;
        // In the name box the keys edit the name.
        QTest::newRow("Right in the name box") << "Text1" << int(Qt::Key_Right) << none << "P01"
                                               << "" << false;
        QTest::newRow("Page Down in the name box")
            << "Text1" << int(Qt::Key_PageDown) << none << "P01"
            << "" << false;
        QTest::newRow("End in the name box") << "Text1" << int(Qt::Key_End) << none << "P01"
                                             << "" << false;
        QTest::newRow("+ in the name box is typed") << "Text1" << int(Qt::Key_Plus) << none << "P01"
                                                    << "+" << false;
        // Z without Shift types a lower-case "z" into the name box instead of zooming.
        QTest::newRow("Z in the name box is typed") << "Text1" << int(Qt::Key_Z) << none << "P01"
                                                    << "z" << false;
        // The key is pressed while the lists show an empty folder. Back in the pictures folder,
        // plus then shows P02, which proves the index stayed at 1 (P01).
        QTest::newRow("Home in an empty folder keeps the place")
            << "Command1" << int(Qt::Key_Home) << none << "P02"
            << "" << true;
        QTest::newRow("End in an empty folder keeps the place")
            << "Command1" << int(Qt::Key_End) << none << "P02"
            << "" << true;
    }

    void steppingKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        QFETCH(QString, nameBox);
        QFETCH(bool, inEmptyFolder);
        Harness h;
        Roriruv1 &w = startOnSecondOfFour(h);
        const QString empty = h.tmp.filePath(QStringLiteral("empty"));
        if (inEmptyFolder) {
            QVERIFY(QDir().mkpath(empty));
            h.openFolder(empty);
            // The empty folder must show no files at all, or the two empty-folder rows would prove
            // nothing.
            QCOMPARE(w.File1->count(), 0);
        }
        QWidget *target = control(w, focus);
        press(target, key, Qt::KeyboardModifiers(modifiers));
        // Going back to the pictures folder and pressing plus shows where the index was left.
        if (inEmptyFolder) {
            h.openFolder(h.pictures());
            w.pressPlus();
        }
        QCOMPARE(shownBaseName(w), shown);
        if (focus == QLatin1String("Text1"))
            QCOMPARE(w.Text1->text(), nameBox);
    }

    void heldArrowStepsOnHeldFunctionKeyActsOnce()
    {
        Harness h;
        Roriruv1 &w = startOnSecondOfFour(h);
        // The first press steps from P01 to P02.
        QTest::keyPress(w.Command1, Qt::Key_Right);
        // The last argument marks this event as an autorepeat. A held arrow keeps stepping, here
        // on to P03.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(w.Command1, &repeat);
        QCOMPARE(shownBaseName(w), QStringLiteral("P03"));
        // A held F1 comes only as autorepeat events, and these must not open the help; a function
        // key acts only on its first press.
        QKeyEvent heldF1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(w.Command1, &heldF1);
        QVERIFY(h.desktop.helpOpened.isEmpty());
    }

    // Every other function of the window by its key, from the menu button.
    void functionKeys_data()
    {
        // A key with modifiers is stored as one combined int and split again before it is pressed.
        QTest::addColumn<QList<int>>("keys"); // pressed in turn; a modifier added to the key
        QTest::addColumn<int>("check");       // index into checks()
        QTest::newRow("M opens the browser") << QList<int>{Qt::Key_M} << 0;
        QTest::newRow("O reads the details") << QList<int>{Qt::Key_O} << 1;
        // D after O writes the details of P01 into the file Tarvo.det, with a line starting
        // "P01.jpg".
        QTest::newRow("D after O memorizes them") << QList<int>{Qt::Key_O, Qt::Key_D} << 2;
        QTest::newRow("Delete erases") << QList<int>{Qt::Key_Delete} << 3;
        QTest::newRow("Z zooms") << QList<int>{Qt::Key_Z} << 4;
        // W widens the zoom window to app::px(8200).
        QTest::newRow("W widens the zoom") << QList<int>{Qt::Key_Z, Qt::Key_W} << 5;
        // The slide show runs through the folder and ends on P03, the last picture.
        QTest::newRow("S runs the slide show") << QList<int>{Qt::Key_S} << 6;
        QTest::newRow("F5 runs the slide show") << QList<int>{Qt::Key_F5} << 6;
        QTest::newRow("V opens the multi view") << QList<int>{Qt::Key_V} << 7;
        QTest::newRow("F2 opens the transfer panel") << QList<int>{Qt::Key_F2} << 8;
        QTest::newRow("F1 opens the help") << QList<int>{Qt::Key_F1} << 9;
        // Escape closes the zoom and multi view windows opened just before, and the desktop counts
        // one closing of the help.
        QTest::newRow("Escape closes zoom, multi view and help")
            << QList<int>{Qt::Key_Z, Qt::Key_V, Qt::Key_Escape} << 10;
        QTest::newRow("Ctrl+Q ends the program")
            << QList<int>{(Qt::CTRL | Qt::Key_Q).toCombined()} << 11;
        QTest::newRow("Ctrl+M minimizes") << QList<int>{(Qt::CTRL | Qt::Key_M).toCombined()} << 12;
        // The name "ab" becomes "ab______.jpg": it is padded with underscores to eight characters
        // and keeps the lower-case extension of P01.jpg.
        QTest::newRow("F2, a name and Enter rename")
            << QList<int>{Qt::Key_F2, Qt::Key_A, Qt::Key_B, Qt::Key_Return} << 13;
        // Ctrl+Z after Delete brings P01.jpg back from the trash and shows it again.
        QTest::newRow("Ctrl+Z undoes the erase")
            << QList<int>{Qt::Key_Delete, (Qt::CTRL | Qt::Key_Z).toCombined()} << 14;
    }

    void functionKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, check);
        Harness h;
        Roriruv1 &w = startOnSecondOfFour(h);
        // Every sequence starts from the menu button, so the first key lands there.
        w.Command1->setFocus();
        const QString memo = h.picture(QStringLiteral("Tarvo.det"));
        const std::function<bool()> checks[] = {
            [&] { return !w.Dir1->isHidden(); },
            [&] { return w.Label2->caption().startsWith(QLatin1String("Aperture")); },
            [&] { return QFile::exists(memo) && readBytes(memo).startsWith("P01.jpg"); },
            [&] {
                return h.desktop.trashed.size() == 1 &&
                       h.desktop.trashed[0].endsWith(QLatin1String("P01.jpg"));
            },
            [&] { return w.Zoomed && w.Zoomed->isVisible(); },
            [&] { return w.Zoomed && w.Zoomed->width() == app::px(8200); },
            [&] { return shownBaseName(w) == QLatin1String("P03"); },
            [&] { return w.MultiView && w.MultiView->isVisible(); },
            [&] { return !w.Frame1->isHidden() && w.focusWidget() == w.Text1; },
            [&] { return h.desktop.helpOpened == QStringList{app::HelpFileName}; },
            [&] {
                // Deferred deletions are run first, so the windows that Escape closed are gone
                // before the pointers are tested.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !w.Zoomed && !w.MultiView && h.desktop.helpClosed == 1;
            },
            [&] { return h.desktop.quitCalled; },
            [&] { return w.isMinimized(); },
            [&] { return QFile::exists(h.picture(QStringLiteral("ab______.jpg"))); },
            [&] {
                return h.desktop.restored.size() == 1 &&
                       QFile::exists(h.picture(QStringLiteral("P01.jpg"))) &&
                       shownBaseName(w) == QLatin1String("P01");
            },
        };
        // Each key goes to whatever has the focus at that moment, because earlier keys can move
        // the focus, as F2 moves it to the name box.
        for (int k : keys) {
            const auto mods = Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask);
            press(focused(w), k & ~Qt::KeyboardModifierMask, mods);
        }
        QVERIFY(checks[check]());
    }

    void enterInTheFolderListOpensTheFolder()
    {
        Harness h;
        QVERIFY(QDir(h.pictures()).mkdir(QStringLiteral("sub")));
        Roriruv1 &w = startOnSecondOfFour(h);
        control(w, QStringLiteral("Dir1"));
        // The last row is the subfolder, which is listed below the path's own rows.
        w.Dir1->setCurrentRow(w.Dir1->count() - 1); // the subfolder, below the path
        press(w.Dir1, Qt::Key_Return);
        // Enter opens the subfolder in both the folder list and the file list.
        QCOMPARE(w.Dir1->path(), h.picture(QStringLiteral("sub")));
        QCOMPARE(w.File1->path(), h.picture(QStringLiteral("sub")));
        QCOMPARE(shownBaseName(w), QStringLiteral("P01")); // Enter is no plus
    }

    void keysInTheViewerWindows()
    {
        Harness h;
        Roriruv1 &w = startOnSecondOfFour(h);
        w.Command6_Click();
        QVERIFY(w.Zoomed);
        h.desktop.answers = {platform::Answer::Yes};
        // Ctrl+P in the zoom window prints once, after the queued Yes.
        press(w.Zoomed, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(h.desktop.printed.size(), 1);
        // The camera window's arrow keys do not work from the zoom window, so P01 stays shown.
        press(w.Zoomed, Qt::Key_Right); // the camera window's keys stay there
        QCOMPARE(shownBaseName(w), QStringLiteral("P01"));
        press(w.Zoomed, Qt::Key_Escape);
        // Escape closes the zoom window and its pointer reads null.
        QVERIFY(!w.Zoomed);
    }

    void escapeStopsTheSlideShow()
    {
        Harness h;
        Roriruv1 &w = startOnSecondOfFour(h);
        // A second into the show, while the first picture is up.
        h.desktop.after(1.0, [&] { press(focused(w), Qt::Key_Escape); });
        press(w.Command1, Qt::Key_S);
        // The show begins at P00, not at the P01 shown before, and Escape leaves that first
        // picture on the screen.
        QCOMPARE(shownBaseName(w), QStringLiteral("P00"));
    }

    void wheelOverTheCameraScreen_data()
    {
        // 120 is one notch. A negative delta turns down and shows the next picture, a positive one
        // the previous picture.
        QTest::addColumn<QList<int>>("turns"); // angle deltas, eighths of a degree
        QTest::addColumn<bool>("overScreen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one notch down: next") << QList<int>{-120} << true << "P02";
        QTest::newRow("one notch up: previous") << QList<int>{120} << true << "P00";
        QTest::newRow("two notches down") << QList<int>{-240} << true << "P03";
        // Two half notches add up to one step: -60 and -60 make -120, so P01 moves to P02.
        QTest::newRow("a fine wheel's halves add up") << QList<int>{-60, -60} << true << "P02";
        QTest::newRow("half a notch does nothing") << QList<int>{-60} << true << "P01";
        // Four notches down from P01 stop at P03 and do not wrap around.
        QTest::newRow("past the last picture")
            << QList<int>{-120, -120, -120, -120} << true << "P03";
        // Over the viewfinder Label2 the wheel is ignored and P01 stays.
        QTest::newRow("beside the screen nothing") << QList<int>{-120} << false << "P01";
    }

    void wheelOverTheCameraScreen()
    {
        QFETCH(QList<int>, turns);
        QFETCH(bool, overScreen);
        QFETCH(QString, shown);
        Harness h;
        Roriruv1 &w = startOnSecondOfFour(h);
        // Over the landscape frame the picture lies in, or over the viewfinder.
        // The frames pass the wheel on to the window, which gets it here
        // directly: Qt passes on only the wheel events of the system.
        QWidget *under = overScreen ? static_cast<QWidget *>(w.Image2) : w.Label2;
        const QPointF at = QRectF(under->geometry()).center();
        for (int turn : turns) {
            // The pixel delta is empty, so only the angle delta can move the pictures.
            QWheelEvent wheel(at, w.mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&w, &wheel);
        }
        QCOMPARE(shownBaseName(w), shown);
    }

    void dropping()
    {
        Harness h;
        const QString other = h.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("Q1.jpg")), 40, 30));
        QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("Q2.jpg")), 40, 30));
        QVERIFY(writeBytes(QDir(other).filePath(QStringLiteral("notes.txt")), "x"));
        Roriruv1 &w = startOnSecondOfFour(h);

        // Neither a text file nor a remote picture is taken.
        QVERIFY(!drop(w, {QDir(other).filePath(QStringLiteral("notes.txt"))}));
        {
            std::unique_ptr<QMimeData> data(new QMimeData);
            data->setUrls({QUrl(QStringLiteral("https://example.org/x.jpg"))});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &enter);
            QVERIFY(!enter.isAccepted());
        }
        QCOMPARE(w.Dir1->path(), h.pictures());

        // A picture: its folder in the lists, the picture on the screen.
        QVERIFY(drop(w, {QDir(other).filePath(QStringLiteral("Q2.jpg"))}));
        // The lists move to the picture's folder, where Q1 comes first and Q2 is at index 1.
        QCOMPARE(w.File1->path(), other);
        QCOMPARE(shownBaseName(w), QStringLiteral("Q2"));
        QCOMPARE(w.state.CurrentIndex, 1);

        // A folder: shown in the lists, which open.
        QVERIFY(drop(w, {h.pictures()}));
        QCOMPARE(w.Dir1->path(), h.pictures());
        QCOMPARE(w.File1->path(), h.pictures());
        QVERIFY(!w.Dir1->isHidden());
        QCOMPARE(shownBaseName(w), QStringLiteral("Q2")); // still shown until a step
        QCOMPARE(h.desktop.beeps, 0);

        // A picture that went between the drag and the drop: nothing happens.
        const QString gone = QDir(other).filePath(QStringLiteral("Q1.jpg"));
        std::unique_ptr<QMimeData> data(urlsOf({gone}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        // The enter is accepted while Q1 still exists. The file is removed before the drop, and
        // the drop then changes neither the screen nor the lists.
        QVERIFY(enter.isAccepted());
        QVERIFY(QFile::remove(gone));
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &dropped);
        QCOMPARE(shownBaseName(w), QStringLiteral("Q2"));
        QCOMPARE(w.File1->path(), h.pictures());
    }

    // Folders and pictures the lists of the window have not seen yet.
    void droppingWhatIsNew_data()
    {
        QTest::addColumn<QByteArray>("folder"); // below the test's folder
        QTest::addColumn<QByteArray>("name");   // the picture dropped; empty: the folder
        QTest::addColumn<QString>("shown");     // the base name on the screen afterwards
        QTest::addColumn<int>("beeps");
        QTest::newRow("picture added to the folder shown")
            << QByteArray("pictures") << QByteArray("P02b.jpg") << "P02b" << 0;
        QTest::newRow(".jpeg picture added to the folder shown")
            << QByteArray("pictures") << QByteArray("P02b.jpeg") << "P02b" << 0;
        QTest::newRow(".JPEG picture added to the folder shown")
            << QByteArray("pictures") << QByteArray("P02b.JPEG") << "P02b" << 0;
        // The list never has a hidden name, so the drop beeps once and P01 stays shown.
        QTest::newRow("hidden picture added to the folder shown, which the list never has")
            << QByteArray("pictures") << QByteArray(".P02b.jpg") << "P01" << 1;
        QTest::newRow("folder whose name is not UTF-8")
            << QByteArray("caf\xe9") << QByteArray() << "P01" << 0;
        // The byte that is not UTF-8 appears in the caption as the text "\xFF".
        QTest::newRow("picture whose folder and name are not UTF-8")
            << QByteArray("caf\xe9") << QByteArray("Q\xff.jpg") << "Q\\xFF" << 0;
    }

    void droppingWhatIsNew()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QFETCH(int, beeps);
        Harness h;
        const testing::RemovedBelow cleanUp{h.root()};
        // The folder whose name is not UTF-8 is made from raw bytes with mkdir, since a QString
        // path could not name it.
        const QByteArray raw = rawPath(h.root(), "caf\xe9");
        QVERIFY(::mkdir(raw.constData(), 0755) == 0);
        QVERIFY(writeRaw(raw + "/Q0.jpg", plainJpeg(QSize(40, 30), Qt::red)));
        QVERIFY(writeRaw(raw + "/Q\xff.jpg", plainJpeg(QSize(40, 30), Qt::blue)));
        Roriruv1 &w = startOnSecondOfFour(h);
        // Written after the list of the folder shown was read.
        const QString place = fs::fromNative(rawPath(h.root(), folder));
        const QString dropped =
            name.isEmpty() ? place : platform::joinPath(place, fs::fromNative(name));
        if (folder == "pictures")
            QVERIFY(writeRaw(fs::toNative(dropped), plainJpeg(QSize(40, 30), Qt::green)));

        QVERIFY(drop(w, {dropped}));
        QCOMPARE(shownBaseName(w), shown);
        QCOMPARE(h.desktop.beeps, beeps);
        QCOMPARE(w.File1->path(), place);
        QCOMPARE(w.Dir1->path(), place);
        // The browser stays hidden when a picture is dropped and opens when a folder is dropped.
        QCOMPARE(w.Dir1->isHidden(), !name.isEmpty());
        // When the picture was taken, the entry at CurrentIndex is its name, as decoded from the
        // native bytes.
        if (!name.isEmpty() && beeps == 0)
            QCOMPARE(w.File1->entry(w.state.CurrentIndex), fs::fromNative(name));
    }

    void tooltips_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tip");
        const QList<std::pair<const char *, const char *>> rows = {
            {"Label1", "Left button ends the program, right button minimizes its windows"},
            {"Command1", "Shows or hides the folder browser"},
            {"Command2(0)", "Next picture"},
            {"Command2(1)", "Previous picture"},
            {"Command4", "Reads the picture's exposure details"},
            {"Command5", "Moves the picture shown to the trash"},
            {"Command6", "Shows the picture larger"},
            {"Command7", "Shows the folder's pictures in turn"},
            {"Command8", "Shows nine pictures at once"},
            {"Label2", "Double-click: memorize or recall the details"},
            {"Label3", "Double-click: rename or download"},
            {"Image1", "The picture shown, upright"},
            {"Image2", "The picture shown, wide"},
            {"File1", "The folder's pictures; choosing one shows it"},
            {"Dir1", "A double click opens a folder"},
            {"Drive1", "The drive whose folders are listed"},
            {"Frame1", "Download from the card, or rename"},
            {"Label4", "Drawing of the memory card"},
            {"Command3", "Downloads from the card, or renames the picture shown"},
            {"Text1", "New name of the picture, or the download's progress"},
            {"Image4", "Shows the zoomed picture at its largest"},
            {"Image3", "Opens the help"},
        };
        // Each row is named after its control, so a failure names the control.
        for (const auto &[name, tip] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(tip);
    }

    void tooltips()
    {
        QFETCH(QString, control);
        QFETCH(QString, tip);
        Harness h;
        Roriruv1 &w = h.start();
        QWidget *c = w.findChild<QWidget *>(control);
        QVERIFY(c);
        QCOMPARE(c->toolTip(), tip);
    }

    // Every control the pointer can reach says what it does.
    void everyControlUnderThePointerHasATooltip()
    {
        Harness h;
        Roriruv1 &w = h.start();
        for (QWidget *c : w.findChildren<QWidget *>()) {
            // Only the direct children of the window or of Frame1 count as controls. Those that
            // pass the mouse through are skipped, since the pointer never reaches them.
            const bool control = c->parentWidget() == &w || c->parentWidget() == w.Frame1;
            if (!control || c->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            QVERIFY2(!c->toolTip().isEmpty(), qPrintable(c->objectName()));
        }
    }

    // The help file and the manual page list every key of the table.
    void everyKeyIsDocumented_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("help file") << "resources/Tarvo.hlp";
        QTest::newRow("manual page") << "packaging/tarvo.1.in";
    }

    void everyKeyIsDocumented()
    {
        QFETCH(QString, file);
        // The file is read from the folder given by TARVO_SOURCE_DIR, and an empty text means it
        // was not found.
        QString text =
            QString::fromUtf8(readBytes(qEnvironmentVariable("TARVO_SOURCE_DIR") + '/' + file));
        QVERIFY(!text.isEmpty());
        // Removing the backslashes turns the roff "Ctrl\-Q" into "Ctrl-Q", so it matches the key
        // text.
        text.remove(QLatin1Char('\\')); // roff escapes: "Ctrl\-Q"
        for (const app::KeyBinding &b : app::keyBindings()) {
            for (const QKeyCombination &k : b.keys) {
                // Key_unknown entries name no real key and need no documentation.
                if (k.key() == Qt::Key_unknown)
                    continue;
                // The key's text must appear anywhere in the file, and the failure message names
                // both the key and the file.
                const QString name = app::keyText(k);
                QVERIFY2(text.contains(name), qPrintable(name + QStringLiteral(" in ") + file));
            }
        }
    }
};

QTEST_MAIN(TestDesktopInput)
#include "test_desktopinput.moc"
