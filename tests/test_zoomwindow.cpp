// SPDX-License-Identifier: GPL-3.0-or-later
// The Zoomed Picture window: the zoom button, its three layouts, the WIDE
// icon, closing it with the left button and printing it with the right.

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "support/harness.h"
#include "viewers/roriruv2.h"

using namespace testing;
using app::Roriruv1;
using viewers::Roriruv2;

namespace {

// The viewfinder caption that makes a zoom use the remarks layout; its CRLF breaks let zoomLayouts
// check that the label keeps the caption as given but displays it with LF breaks.
const QString Summary =
    QStringLiteral("Shutter= 1/125\r\nFocal= 7mm x1.0\r\nHQ 812KB\r\nNo flash\r\nF5.6");

// Picture sizes by shape; the names sort in this order.
struct Shape {
    const char *name;
    int width, height;
};
// Entries 0, 1 and 2 of the file list are portrait, landscape and square in that order, so each
// test picks a shape by index: taller than wide, wider than tall, or equal sides.
constexpr Shape Portrait{"A-portrait.jpg", 48, 64};
constexpr Shape Landscape{"B-landscape.jpg", 64, 48};
constexpr Shape Square{"C-square.jpg", 50, 50};

// A failed write records a test failure but returns only from this helper, so the calling test
// goes on with fewer pictures.
void makeShapes(Harness &h)
{
    for (const Shape &s : {Portrait, Landscape, Square})
        QVERIFY(writeJpeg(h.picture(QString::fromLatin1(s.name)), s.width, s.height));
}

// Shows entry `index` on the camera screen as a click in the file list does.
void showEntry(Roriruv1 &w, int index)
{
    // Command2_Click moves one entry on, so the index is set one short of the target: showEntry(w,
    // 1) sets -1 + 1 = 0, and the click leaves CurrentIndex at 1, as zoomLayouts checks
    // afterwards.
    w.state.CurrentIndex = qint16(index - 1);
    w.Command2_Click(0);
}

// labelsShown and labelsHidden are not opposites: a mix of shown and hidden labels makes both
// false, so a test needs the one that matches the state it expects.
bool labelsShown(Roriruv2 &z)
{
    return !z.Label1[0]->isHidden() && !z.Label1[1]->isHidden() && !z.Label1[2]->isHidden();
}

bool labelsHidden(Roriruv2 &z)
{
    return z.Label1[0]->isHidden() && z.Label1[1]->isHidden() && z.Label1[2]->isHidden();
}

// The picture the frame of the shown picture holds.
const QImage &framePicture(Roriruv1 &w)
{
    // A positive Orientation selects Image2, the landscape frame; zero selects Image1, and the
    // square picture has Orientation 0 as well, so it uses that frame too.
    return (w.state.Orientation > 0 ? w.Image2 : w.Image1)->picture().image;
}

} // namespace

// Each test builds a fresh Harness with the three shapes and drives the camera window through its
// handlers. Command6_Click is the zoom button and Image4_Click the WIDE icon; window sizes are
// twips from the definition divided by 15.
class TestZoomWindow : public QObject
{
    Q_OBJECT

  private slots:
    // Without a shown picture the zoom button raises one plain OK box with the program title, and
    // ZoomMode stays 0; the WIDE icon then adds no second box.
    void noPictureShownOpensNothing()
    {
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        w.Command6_Click();
        QCOMPARE(h.desktop.messageTexts(), QStringList({"No image to Zoom"}));
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("TarvoProX1"));
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::None);
        QCOMPARE(h.desktop.messages[0].buttons, platform::MsgButtons::Ok);
        QVERIFY(!w.Zoomed);
        QCOMPARE(w.state.ZoomMode, qint16(0));
        // The WIDE icon with no window does nothing either.
        w.Image4_Click();
        QVERIFY(!w.Zoomed);
        QCOMPARE(h.desktop.messages.size(), 1);
    }

    // The window is top-level, frameless, has no parent and no title; its client area sits 1 px
    // inside each edge, so the outermost pixels show the black border.
    void windowAsDefined()
    {
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 0);
        w.Command6_Click();
        Roriruv2 *z = w.Zoomed;
        QVERIFY(z);
        QVERIFY(z->isWindow());
        QVERIFY(!z->parentWidget());
        QVERIFY(z->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(z->windowFlags() & Qt::WindowType_Mask, Qt::Window);
        QCOMPARE(z->windowTitle(), QString());
        const QImage shot = z->grab().toImage();
        // A one-pixel border inside the outer size, the grey background inside.
        QCOMPARE(shot.pixelColor(0, 200), QColor(0, 0, 0));
        QCOMPARE(shot.pixelColor(z->width() - 1, 200), QColor(0, 0, 0));
        QCOMPARE(shot.pixelColor(200, z->height() - 1), QColor(0, 0, 0));
        QCOMPARE(z->clientArea()->geometry(), QRect(1, 1, z->width() - 2, z->height() - 2));
        QCOMPARE(shot.pixelColor(1, 1), QColor(224, 224, 224));

        // Labels front to back (2, 1, 0), all over the picture.
        const QObjectList kids = z->clientArea()->children();
        // Widget children later in the list are stacked above earlier ones, so this order puts
        // Label1[2] on top and Image1 beneath every label.
        QVERIFY(kids.indexOf(z->Label1[2]) > kids.indexOf(z->Label1[1]));
        QVERIFY(kids.indexOf(z->Label1[1]) > kids.indexOf(z->Label1[0]));
        QVERIFY(kids.indexOf(z->Label1[0]) > kids.indexOf(z->Image1));

        QCOMPARE(z->Label1[0]->geometry(), QRect(161, 13, 111, 79));
        QCOMPARE(z->Label1[1]->geometry(), QRect(160, 114, 153, 21));
        QCOMPARE(z->Label1[2]->geometry(), QRect(6, 160, 61, 17));
        QCOMPARE(z->Label1[2]->caption(), QStringLiteral("REMARKS:"));
        QVERIFY(z->Label1[0]->caption().isEmpty() && z->Label1[1]->caption().isEmpty());
        for (int i = 0; i < 3; ++i) {
            const QFont f = z->Label1[i]->font();
            // Arial 8.25 points at 96 dpi, through its metric twin.
            QCOMPARE(f, app::arial(i != 0));
            QCOMPARE(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
            QCOMPARE(f.pixelSize(), 11);
            QCOMPARE(f.bold(), i != 0);
            QCOMPARE(z->Label1[i]->frameShape(), i == 0 ? QFrame::NoFrame : QFrame::Box);
            QCOMPARE(z->Label1[i]->palette().color(QPalette::Window), QColor(224, 224, 224));
        }
        QVERIFY(z->Label1[0]->alignment() & Qt::AlignLeft);
        QVERIFY(z->Label1[1]->alignment() & Qt::AlignHCenter);
        QVERIFY(z->Label1[2]->alignment() & Qt::AlignHCenter);
    }

    // The rows pair each shape with a window and picture size. Without remarks, 4665 × 6325 twips
    // gives 311 × 422 pixels for a portrait and the swapped size for a landscape; a square gets
    // the portrait size. With remarks, every shape gets the 361 × 267 window, and only a landscape
    // swaps its picture to 147 × 110.
    void zoomLayouts_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("remarks");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("image");
        // Twips in the table: 6325 x 4665 and so on, 15 to the pixel.
        QTest::newRow("portrait, picture only") << 0 << false << QSize(311, 422) << QSize(310, 419);
        QTest::newRow("landscape, picture only")
            << 1 << false << QSize(422, 311) << QSize(419, 310);
        QTest::newRow("square, picture only") << 2 << false << QSize(311, 422) << QSize(310, 419);
        QTest::newRow("portrait, remarks") << 0 << true << QSize(361, 267) << QSize(110, 147);
        QTest::newRow("landscape, remarks") << 1 << true << QSize(361, 267) << QSize(147, 110);
        QTest::newRow("square, remarks") << 2 << true << QSize(361, 267) << QSize(110, 147);
    }
    // ZoomMode is 2 when the viewfinder panel has a caption and 3 otherwise. A first zoom always
    // opens at (48, 127), and the picture always sits at (1, 3) inside the client area.
    void zoomLayouts()
    {
        QFETCH(int, entry);
        QFETCH(bool, remarks);
        QFETCH(QSize, window);
        QFETCH(QSize, image);
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, entry);
        if (remarks)
            w.Label2->setCaption(Summary);
        // The title is read before zooming so the test can check both that Label1[1] copies it and
        // that the main window keeps it.
        const QString title = w.Label3->caption();
        w.Command6_Click();

        QVERIFY(h.desktop.messages.isEmpty());
        QCOMPARE(w.state.ZoomMode, qint16(remarks ? 2 : 3));
        Roriruv2 *z = w.Zoomed;
        QVERIFY(z && z->isVisible());
        QCOMPARE(z->pos(), QPoint(48, 127));
        QCOMPARE(z->size(), window);
        QCOMPARE(z->Image1->geometry(), QRect(QPoint(1, 3), image));
        QCOMPARE(remarks ? labelsShown(*z) : labelsHidden(*z), true);
        if (remarks) {
            QCOMPARE(z->Label1[0]->caption(), Summary);
            QCOMPARE(z->Label1[1]->caption(), title);
            QCOMPARE(z->Label1[2]->caption(), QStringLiteral("REMARKS:"));
            QCOMPARE(z->Label1[0]->text(), QString(Summary).replace("\r\n", "\n"));
        }
        // The frame's own picture, shared rather than read again.
        QVERIFY(!z->Image1->isEmpty());
        QCOMPARE(z->Image1->picture().image.cacheKey(), framePicture(w).cacheKey());
        // The main window is left as it was.
        QCOMPARE(w.Label3->caption(), title);
        QCOMPARE(w.state.CurrentIndex, qint16(entry));
    }

    // Removing the file before zooming shows that the zoom copies the picture already in the frame
    // rather than reading the file, because the cache key still matches the frame's picture.
    void zoomReadsNoFileAndKeepsItsSnapshot()
    {
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 1);
        const qint64 shown = framePicture(w).cacheKey();
        QVERIFY(QFile::remove(h.picture(QString::fromLatin1(Landscape.name))));
        w.Command6_Click();
        QCOMPARE(w.Zoomed->Image1->picture().image.cacheKey(), shown);
        // The main window moves on; the zoom window does not follow.
        showEntry(w, 0);
        // A portrait entry leaves the landscape frame empty, yet the zoom window keeps its
        // landscape snapshot and its 422 × 311 size.
        QVERIFY(w.Image2->isEmpty());
        QCOMPARE(w.Zoomed->Image1->picture().image.cacheKey(), shown);
        QCOMPARE(w.Zoomed->size(), QSize(422, 311));
    }

    // The expected rectangles come from twips: a Top of 350 / 15 ≈ 23, 6150 / 15 = 410 and 8200 /
    // 15 ≈ 547; for a landscape, 675 / 15 = 45 and 1575 / 15 = 105. A portrait keeps Left at 48.
    void wideAfterRemarksZoom_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QSize>("image");
        // Portrait: Top 350, Left unchanged, 6150 x 8200; landscape: (675, 1575), 8200 x 6150.
        QTest::newRow("portrait") << 0 << QRect(48, 23, 410, 547) << QSize(410, 547);
        QTest::newRow("landscape") << 1 << QRect(45, 105, 547, 410) << QSize(547, 410);
    }
    // WIDE after a remarks zoom hides the three labels and enlarges both the window and the
    // picture, but keeps the same shared picture.
    void wideAfterRemarksZoom()
    {
        QFETCH(int, entry);
        QFETCH(QRect, window);
        QFETCH(QSize, image);
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, entry);
        w.Label2->setCaption(Summary);
        w.Command6_Click();
        const qint64 shown = w.Zoomed->Image1->picture().image.cacheKey();
        w.Image4_Click();
        Roriruv2 *z = w.Zoomed;
        QVERIFY(z->isVisible());
        QVERIFY(labelsHidden(*z));
        QCOMPARE(z->geometry(), window);
        QCOMPARE(z->Image1->geometry(), QRect(QPoint(1, 3), image));
        QCOMPARE(z->Image1->picture().image.cacheKey(), shown);
        // The captions stay; only the labels are hidden.
        QCOMPARE(z->Label1[0]->caption(), Summary);
    }

    // WIDE sizes the window by the orientation the camera window shows now (landscape), not by the
    // picture the zoom window holds. It hides labels only while the panel has a caption.
    void wideAfterMovingToTheOtherOrientation()
    {
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 0); // portrait
        w.Label2->setCaption(Summary);
        w.Command6_Click();
        const qint64 portrait = w.Zoomed->Image1->picture().image.cacheKey();
        showEntry(w, 1); // landscape; the display empties the viewfinder panel
        QVERIFY(w.Label2->caption().isEmpty());
        w.Image4_Click();
        Roriruv2 *z = w.Zoomed;
        // The old picture at the size of the new picture's orientation.
        QCOMPARE(z->Image1->picture().image.cacheKey(), portrait);
        QCOMPARE(z->geometry(), QRect(45, 105, 547, 410));
        QCOMPARE(z->Image1->size(), QSize(547, 410));
        // The panel is empty now, so the labels stay as the remarks zoom left them.
        QVERIFY(labelsShown(*z));
        QCOMPARE(z->Label1[0]->caption(), Summary);
    }

    // Both rows show WIDE on a square picture; they differ only in whether the panel still has a
    // caption when the icon is clicked.
    void wideOnASquarePicture_data()
    {
        QTest::addColumn<bool>("summaryAtWide");
        QTest::newRow("summary shown") << true;
        QTest::newRow("panel empty") << false;
    }
    // With Orientation 0, WIDE changes neither the window nor the picture size; the labels are
    // hidden exactly when the panel has a caption at that moment.
    void wideOnASquarePicture()
    {
        QFETCH(bool, summaryAtWide);
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 2);
        QCOMPARE(w.state.Orientation, qint16(0));
        w.Label2->setCaption(Summary);
        w.Command6_Click();
        const QRect before = w.Zoomed->geometry();
        const QSize imageBefore = w.Zoomed->Image1->size();
        if (!summaryAtWide)
            w.Label2->setCaption(QString());
        w.Image4_Click();
        Roriruv2 *z = w.Zoomed;
        QVERIFY(z->isVisible());
        QCOMPARE(z->geometry(), before);
        QCOMPARE(z->Image1->size(), imageBefore);
        QCOMPARE(labelsHidden(*z), summaryAtWide);
        QCOMPARE(labelsShown(*z), !summaryAtWide);
    }

    // A zoom while the window is open reuses the same object (the QPointer comparison), keeps
    // wherever WIDE moved it, and only resizes it for the new picture and mode.
    void zoomAgainWhileOpenKeepsThePlace()
    {
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 1);
        w.Label2->setCaption(Summary);
        const QString title = w.Label3->caption();
        w.Command6_Click();
        QPointer<Roriruv2> first = w.Zoomed;
        w.Image4_Click(); // moves the window to (45, 105)
        QCOMPARE(w.Zoomed->pos(), QPoint(45, 105));

        // A picture-only zoom of the next picture: sized again, not moved,
        // and the remarks keep their visibility and texts.
        showEntry(w, 0);
        w.Command6_Click();
        QCOMPARE(w.Zoomed.data(), first.data());
        QCOMPARE(w.state.ZoomMode, qint16(3));
        QCOMPARE(w.Zoomed->pos(), QPoint(45, 105));
        QCOMPARE(w.Zoomed->size(), QSize(311, 422));
        QCOMPARE(w.Zoomed->Image1->size(), QSize(310, 419));
        QCOMPARE(w.Zoomed->Image1->picture().image.cacheKey(), framePicture(w).cacheKey());
        // The WIDE icon hid them (the summary was shown then); a new remarks
        // zoom shows them again with the new texts.
        QVERIFY(labelsHidden(*w.Zoomed));
        w.Label2->setCaption(QStringLiteral("other"));
        w.Command6_Click();
        QVERIFY(labelsShown(*w.Zoomed));
        QCOMPARE(w.Zoomed->Label1[0]->caption(), QStringLiteral("other"));
        // Moving to entry 0 changed the camera window's Label3 caption, so the new remarks zoom
        // copies a title different from the one saved earlier.
        QVERIFY(w.Zoomed->Label1[1]->caption() != title);
        w.Label2->setCaption(QString());
        // With the panel empty this is a picture-only zoom, which leaves the labels shown and
        // their old captions in place.
        w.Command6_Click();
        QVERIFY(labelsShown(*w.Zoomed));
        QCOMPARE(w.Zoomed->Label1[0]->caption(), QStringLiteral("other"));
        QCOMPARE(w.Zoomed->pos(), QPoint(45, 105));
    }

    // A left click on the picture closes the window and drops w.Zoomed; the object is deleted
    // later, and the next zoom builds a window from its definition again.
    void leftClickClosesAndTheNextZoomStartsAfresh()
    {
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 1);
        w.Label2->setCaption(Summary);
        w.Command6_Click();
        w.Image4_Click(); // moved to (45, 105)
        w.Label2->setCaption(QString());
        w.Command6_Click(); // labels hidden by the WIDE icon stay hidden
        // Showing one label by hand checks that closing hides every label again, not just the ones
        // WIDE hid.
        w.Zoomed->Label1[0]->show();
        QPointer<Roriruv2> old = w.Zoomed;

        // While events are serviced the window is still there and shown.
        bool shownDuringService = false;
        // The callback runs during the single event service that the press causes, so it sees the
        // window before it is hidden.
        h.desktop.at(h.desktop.now, [&] { shownDuringService = old && old->isVisible(); });
        const int services = h.desktop.services;
        QTest::mousePress(old->Image1, Qt::LeftButton);
        QCOMPARE(h.desktop.services, services + 1);
        QVERIFY(shownDuringService);
        QVERIFY(!w.Zoomed);
        QVERIFY(old);
        QVERIFY(!old->isVisible());
        QVERIFY(labelsHidden(*old));
        QVERIFY(old->Image1->isEmpty());
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&w));
        // The window was scheduled with deleteLater; delivering the posted DeferredDelete events
        // destroys it, which clears the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);

        // The next zoom builds the window from its definition again.
        w.Command6_Click();
        QVERIFY(w.Zoomed);
        // The panel is empty, so this is a picture-only landscape zoom back at the position from
        // the definition, with empty captions.
        QCOMPARE(w.Zoomed->pos(), QPoint(48, 127));
        QCOMPARE(w.Zoomed->size(), QSize(422, 311));
        QVERIFY(labelsHidden(*w.Zoomed));
        QVERIFY(w.Zoomed->Label1[0]->caption().isEmpty());
    }

    // In the remarks layout the point (300, 250) lies inside the 359 × 265 client area but below
    // every label and right of the 110 × 147 picture, so those clicks land on the background.
    void otherButtonsAndPlacesDoNothing()
    {
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 0);
        w.Label2->setCaption(Summary);
        w.Command6_Click();
        Roriruv2 *z = w.Zoomed;
        QTest::mousePress(z->Image1, Qt::MiddleButton);
        QTest::mousePress(z->Label1[0], Qt::LeftButton);
        QTest::mousePress(z->Label1[2], Qt::RightButton);
        QTest::mousePress(z->clientArea(), Qt::LeftButton, {}, QPoint(300, 250));
        QTest::mousePress(z->clientArea(), Qt::RightButton, {}, QPoint(300, 250));
        QCOMPARE(w.Zoomed.data(), z);
        QVERIFY(z->isVisible());
        QVERIFY(h.desktop.messages.isEmpty());
        QCOMPARE(h.desktop.beeps, 0);
    }

    void rightClickAsksBeforePrinting_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    // A right click on the picture asks a Yes/No question. Only Yes beeps and prints, and the
    // window stays open with either answer.
    void rightClickAsksBeforePrinting()
    {
        QFETCH(bool, yes);
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 1);
        w.Label2->setCaption(Summary);
        w.Command6_Click();
        Roriruv2 *z = w.Zoomed;
        h.desktop.answers = {yes ? platform::Answer::Yes : platform::Answer::No};
        QTest::mousePress(z->Image1, Qt::RightButton);

        QCOMPARE(h.desktop.messages.size(), 1);
        QCOMPARE(h.desktop.messages[0].text,
                 QStringLiteral("Confirm printing of current picture ?"));
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("PRINT PICTURE"));
        QCOMPARE(h.desktop.messages[0].icon, platform::MsgIcon::Question);
        QCOMPARE(h.desktop.messages[0].buttons, platform::MsgButtons::YesNo);
        QCOMPARE(h.desktop.beeps, yes ? 1 : 0);
        QCOMPARE(h.desktop.printed.size(), yes ? 1 : 0);
        // The window stays open whatever the answer.
        QCOMPARE(w.Zoomed.data(), z);
        QVERIFY(z->isVisible());
        if (yes) {
            // The page is the window's client area as shown: picture and remarks.
            const QImage page = h.desktop.printed[0];
            QCOMPARE(page, z->clientArea()->grab().toImage());
            // The printed page is the client area as grabbed: 361 − 2 by 267 − 2 pixels, including
            // the grey background at (300, 250).
            QCOMPARE(page.size(), QSize(359, 265));
            QCOMPARE(page.pixelColor(300, 250), QColor(224, 224, 224));
        }
    }

    void minimizedWindowIsRestored_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("zoom button") << false;
        QTest::newRow("WIDE icon") << true;
    }
    // A right click on the power label minimizes the zoom window; the zoom button and the WIDE
    // icon both restore it.
    void minimizedWindowIsRestored()
    {
        QFETCH(bool, wide);
        Harness h;
        makeShapes(h);
        Roriruv1 &w = h.start();
        showEntry(w, 1);
        w.Command6_Click();
        QTest::mousePress(w.Label1, Qt::RightButton); // power label: minimize all
        QVERIFY(w.Zoomed->isMinimized());
        if (wide)
            w.Image4_Click();
        else
            w.Command6_Click();
        Roriruv2 *z = w.Zoomed;
        QVERIFY(!z->isMinimized());
        QVERIFY(z->isVisible());
        // WIDE gives the landscape rectangle (45, 105, 547 × 410); the zoom button gives the
        // picture-only landscape size at the first-zoom position.
        QCOMPARE(z->geometry(), wide ? QRect(45, 105, 547, 410) : QRect(48, 127, 422, 311));
    }
};

// QTEST_MAIN runs each private slot in declaration order, running a test once per row added by its
// _data slot.
QTEST_MAIN(TestZoomWindow)
#include "test_zoomwindow.moc"
