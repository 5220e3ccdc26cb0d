// SPDX-License-Identifier: GPL-3.0-or-later
// The Multi View window: which pictures fill which cells, the names under
// them, the access lamp while they load, a second view while one is open,
// closing it and printing it.

#include <QApplication>
#include <QBuffer>
#include <QPointer>
#include <QTest>

#include "browse/lists.h"
#include "support/exifthumbnail.h"
#include "support/harness.h"
#include "support/hugepictures.h"
#include "viewers/roriruv3.h"

using namespace testing;
using app::Roriruv1;
using viewers::Roriruv3;

namespace {

// Drives the Multi View window through the camera window's Command8_Click, inside a Harness that
// supplies a temporary picture folder and a recording desktop. Helpers write folders of small
// JPEGs whose orientation follows the entry number, or large camera-like JPEGs with Exif
// thumbnails whose hue encodes the entry, so a test can tell from a cell's pixels which picture or
// thumbnail it holds. Each test builds its folder before h.start(), may step to an entry with
// showEntry, then opens the view. It then inspects the cell widgets, the working state, the access
// lamp Shape2 and the desktop's recorded messages, beeps and prints. Bright and Dark are the two
// lamp colours the tests expect to see.
const QColor Bright(255, 0, 0);
const QColor Dark(192, 0, 0);

// Entry i of the folder: P00.jpg, P01.jpeg, P02.JPEG, P03.jpg ... (a phone
// writes ".jpeg" as often as a camera ".JPG"); landscape when i is even,
// portrait when i is odd, square every fifth.
enum class Kind { Landscape, Portrait, Square };
// Square entries count as not landscape, so the tests expect them in a cell's portrait slot; e.g.
// entry 4 is square, entry 6 landscape and entry 7 portrait.
Kind kindOf(int i)
{
    if (i % 5 == 4)
        return Kind::Square;
    return i % 2 == 0 ? Kind::Landscape : Kind::Portrait;
}
// Zero-pads to two digits and cycles the three extensions: 1 gives P01.jpeg, exactly eight
// characters, and 2 gives P02.JPEG, so left(8) in the tests leaves these names whole.
QString nameOf(int i)
{
    static const char *const extensions[] = {".jpg", ".jpeg", ".JPEG"};
    return QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')) + QLatin1String(extensions[i % 3]);
}

// Each entry gets its own hue, i * 17 mod 360; QVERIFY inside a void helper returns only from the
// helper, so a failed write is recorded while the calling test carries on.
void makePictures(Harness &h, int n)
{
    for (int i = 0; i < n; ++i) {
        const Kind k = kindOf(i);
        // Landscape and portrait differ only by orientation, 64 x 48 against 48 x 64, and squares
        // are 40 x 40.
        const QSize size = k == Kind::Landscape  ? QSize(64, 48)
                           : k == Kind::Portrait ? QSize(48, 64)
                                                 : QSize(40, 40);
        QVERIFY(writeJpeg(h.picture(nameOf(i)), size.width(), size.height(),
                          QColor::fromHsv(i * 17 % 360, 200, 200)));
    }
}

// Puts CurrentIndex one below index and lets Command2_Click step onto it; entriesFillTheCells
// relies on CurrentIndex then equalling index.
void showEntry(Roriruv1 &w, int index)
{
    w.state.CurrentIndex = qint16(index - 1);
    w.Command2_Click(0);
}

// Records the access lamp's colour at each repaint.
class LampWatch : public QObject
{
  public:
    // Installs itself as the lamp's event filter at construction, so only paints from then on are
    // recorded.
    explicit LampWatch(app::ShapeBox *lamp) : m_lamp(lamp) { lamp->installEventFilter(this); }
    QList<QColor> colours;

  protected:
    // Returns false so the paint still goes ahead; the colour read is the one the lamp is about to
    // draw.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_lamp && e->type() == QEvent::Paint)
            colours << m_lamp->fillColour();
        return false;
    }

  private:
    app::ShapeBox *m_lamp;
};

// Pictures of a camera's size and detail, each with its Exif thumbnail:
// picture i is bright in the middle, its thumbnail dark, both of hue 30 i.
QColor pictureColour(int i)
{
    // Same hue as thumbnailColour(i) but value 230 against 90; shownIn tells a decode from a
    // thumbnail by this value alone.
    return QColor::fromHsv(i * 30 % 360, 255, 230);
}
QColor thumbnailColour(int i)
{
    return QColor::fromHsv(i * 30 % 360, 255, 90);
}

void makeCameraPictures(Harness &h, int n)
{
    // The noise image is built once and copied into every picture, so twelve pictures cost a
    // single noise pass.
    QImage scene(3000, 2000, QImage::Format_RGB32);
    // A fixed seed of 7 makes the noise, and so the JPEG bytes, the same on every run.
    quint32 noise = 7;
    for (int y = 0; y < scene.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            // Linear congruential step; quint32 arithmetic wraps modulo 2^32, and shifting off the
            // low 8 bits keeps the high bits as the pixel value.
            noise = noise * 1664525 + 1013904223;
            line[x] = noise >> 8;
        }
    }
    for (int i = 0; i < n; ++i) {
        // fill detaches the copy, so scene keeps its noise for the next picture.
        QImage picture = scene;
        picture.fill(pictureColour(i));
        for (int y = 0; y < 2000; ++y) // detail on the left that takes its time to decode
            memcpy(picture.scanLine(y), scene.constScanLine(y), 1500 * 4);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPEG", 92));
        // 160 x 107 keeps the picture's 3 : 2 shape to within rounding, since 3000 x 2000 scaled
        // to width 160 gives a height of 106.7.
        const QByteArray thumbnail = testing::thumbnailJpeg(QSize(160, 107), thumbnailColour(i));
        QVERIFY(writeBytes(h.picture(QStringLiteral("C%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                           testing::withExifThumbnail(bytes, thumbnail)));
    }
}

// Which picture a cell shows: 2 i for picture i's decode, 2 i + 1 for its
// thumbnail, -1 for nothing or anything else.
int shownIn(Roriruv3 &m, int k)
{
    // The portrait slot must be empty too, because every camera picture is landscape and belongs
    // in Image1.
    const QImage &image = m.Image1[k]->picture().image;
    if (image.isNull() || !m.Image2[k]->isEmpty())
        return -1;
    // Three quarters across lies in the right half, which is flat colour in a decode and in a
    // thumbnail alike.
    const QColor c = image.pixelColor(image.width() * 3 / 4, image.height() / 2).toHsv();
    // Rounds the hue to the nearest multiple of 30: hue 62 gives (62 + 15) / 30 = 2, so i = 2 and
    // off = 2; hue 355 gives 12 % 12 = 0 and off 355, which 360 - off turns into 5.
    const int i = (c.hue() + 15) / 30 % 12;
    const int off = qAbs(c.hue() - i * 30);
    // Up to 8 degrees of hue drift from JPEG coding is allowed; a low saturation means a grey or
    // noise pixel, not one of the flat colours.
    if (c.saturation() < 200 || std::min(off, 360 - off) > 8)
        return -1;
    // A value near 230 is a full decode and near 90 the Exif thumbnail; anything between counts as
    // neither.
    if (qAbs(c.value() - 230) <= 12)
        return 2 * i;
    if (qAbs(c.value() - 90) <= 12)
        return 2 * i + 1;
    return -1;
}

bool cellEmpty(Roriruv3 &m, int k)
{
    // A cell counts as empty only with both slots empty and no name beneath them.
    return m.Image1[k]->isEmpty() && m.Image2[k]->isEmpty() && m.Label1[k]->caption().isEmpty();
}

} // namespace

class TestMultiView : public QObject
{
    Q_OBJECT

  private slots:
    void windowAsDefined_data()
    {
        QTest::addColumn<int>("cell");
        // landscape, portrait and label hold each widget's top-left corner in pixels.
        QTest::addColumn<QPoint>("landscape");
        QTest::addColumn<QPoint>("portrait");
        QTest::addColumn<QPoint>("label");
        // Twips within the window, as the design places them.
        const int t[9][6] = {
            {90, 270, 315, 45, 300, 1770},        {1905, 270, 2100, 60, 2100, 1770},
            {3720, 270, 3930, 60, 3900, 1770},    {90, 2250, 300, 2040, 300, 3750},
            {1905, 2250, 2130, 2040, 2100, 3750}, {3720, 2250, 3930, 2040, 3930, 3750},
            {90, 4290, 300, 4080, 270, 5790},     {1905, 4290, 2100, 4080, 2100, 5790},
            {3720, 4290, 3930, 4080, 3930, 5790}};
        // Dividing twips by 15 gives pixels; e.g. cell 4's portrait slot at 2130, 2040 twips lands
        // at 142, 136, and every twip value in the table is a multiple of 15.
        for (int k = 0; k < 9; ++k)
            QTest::addRow("cell %d", k)
                << k << QPoint(t[k][0] / 15, t[k][1] / 15) << QPoint(t[k][2] / 15, t[k][3] / 15)
                << QPoint(t[k][4] / 15, t[k][5] / 15); // all whole pixels
    }
    void windowAsDefined()
    {
        QFETCH(int, cell);
        QFETCH(QPoint, landscape);
        QFETCH(QPoint, portrait);
        QFETCH(QPoint, label);
        Harness h;
        Roriruv1 &w = h.start();
        w.Command8_Click(); // an empty folder: the window as defined
        Roriruv3 *m = w.MultiView;
        QVERIFY(m && m->isVisible());
        // A top-level window with no parent, frame or title, so its geometry is in screen
        // coordinates.
        QVERIFY(!m->parentWidget());
        QVERIFY(m->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m->windowTitle(), QString());
        // 6165, 1905, 5490 x 6105 twips.
        QCOMPARE(m->geometry(), QRect(411, 127, 366, 407));

        // Every cell has the same sizes: 113 x 85 for landscape, the same turned for portrait, and
        // 87 x 17 for the name.
        QCOMPARE(m->Image1[cell]->geometry(), QRect(landscape, QSize(113, 85)));
        QCOMPARE(m->Image2[cell]->geometry(), QRect(portrait, QSize(85, 113)));
        QCOMPARE(m->Label1[cell]->geometry(), QRect(label, QSize(87, 17)));
        QVERIFY(cellEmpty(*m, cell));
        const QFont f = m->Label1[cell]->font();
        QCOMPARE(f, app::arial());
        // QFontInfo reports the family the font actually resolved to on this system, not the one
        // asked for.
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
        QVERIFY(!f.bold());
        QCOMPARE(m->Label1[cell]->frameShape(), QFrame::NoFrame);
        QVERIFY(m->Label1[cell]->alignment() & Qt::AlignHCenter);
        QCOMPARE(m->Label1[cell]->palette().color(QPalette::Window), QColor(255, 224, 192));

        // Front to back: every name label, every portrait slot, every landscape slot.
        const QObjectList kids = m->clientArea()->children();
        // children() lists siblings from bottom to top, so a later index paints over an earlier
        // one; comparing with Image1[8] and Image2[8], the last of each kind, puts every portrait
        // slot above all landscape slots and every label above all portrait slots.
        for (int k = 0; k < 9; ++k) {
            QVERIFY(kids.indexOf(m->Image2[k]) > kids.indexOf(m->Image1[8]));
            QVERIFY(kids.indexOf(m->Label1[k]) > kids.indexOf(m->Image2[8]));
        }
        // The corner pixel lies outside every cell, so it shows the window's own background, the
        // same colour as the labels.
        QCOMPARE(m->grab().toImage().pixelColor(3, 3), QColor(255, 224, 192));
    }

    void entriesFillTheCells_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current"); // -1: no picture shown yet
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("filled");
        // first is the entry shown, or 0 when none was; filled is what remains from first, at most
        // nine, e.g. 20 entries from entry 12 leave 20 - 12 = 8.
        QTest::newRow("nothing shown yet") << 20 << -1 << 0 << 9;
        QTest::newRow("entry 0") << 20 << 0 << 0 << 9;
        QTest::newRow("entry 5") << 20 << 5 << 5 << 9;
        QTest::newRow("entry 11: up to the last") << 20 << 11 << 11 << 9;
        QTest::newRow("entry 12: eight") << 20 << 12 << 12 << 8;
        QTest::newRow("entry 19: one") << 20 << 19 << 19 << 1;
        QTest::newRow("fewer than nine") << 4 << -1 << 0 << 4;
        QTest::newRow("empty folder") << 0 << -1 << 0 << 0;
    }
    void entriesFillTheCells()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, first);
        QFETCH(int, filled);
        Harness h;
        makePictures(h, count);
        Roriruv1 &w = h.start();
        if (current >= 0)
            showEntry(w, current);
        // Captured before opening, to show afterwards that the camera window's caption,
        // orientation and path are left as they were, apart from the path noted below.
        const QString title = w.Label3->caption();
        const qint16 orientation = w.state.Orientation;
        const QString path = w.state.CurrentPicturePath;
        w.Command8_Click();

        Roriruv3 *m = w.MultiView;
        QVERIFY(m && m->isVisible());
        QCoreApplication::processEvents(); // the activation arrives as an event
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m));
        for (int k = 0; k < 9; ++k) {
            // Cells past the folder's end must hold neither picture nor name.
            if (k >= filled) {
                QVERIFY2(cellEmpty(*m, k), qPrintable(QString::number(k)));
                continue;
            }
            const int i = first + k;
            // Entry i goes to cell k = i - first, its name cut to eight characters.
            QCOMPARE(m->Label1[k]->caption(), nameOf(i).left(8));
            const bool landscape = kindOf(i) == Kind::Landscape;
            QCOMPARE(m->Image1[k]->isEmpty(), !landscape);
            QCOMPARE(m->Image2[k]->isEmpty(), landscape);
        }
        // The camera window is as it was; the working storage holds the last
        // path placed and no picture.
        QCOMPARE(w.state.CurrentIndex, qint16(current));
        QCOMPARE(w.Label3->caption(), title);
        QCOMPARE(w.state.Orientation, orientation);
        // The path left behind is the last entry placed, e.g. first 12 and filled 8 give the path
        // of P19.jpeg; with nothing placed the earlier path stays.
        QCOMPARE(w.state.CurrentPicturePath, filled ? h.picture(nameOf(first + filled - 1)) : path);
        // No decoded picture is left in the working storage.
        QVERIFY(w.state.CurrentPicture.isNull());
        // The lamp ends dark once loading is over.
        QCOMPARE(w.Shape2->fillColour(), Dark);
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void indexPastTheEndOpensAnEmptyWindow()
    {
        Harness h;
        makePictures(h, 12);
        const QString other = h.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("Q.jpg")), 30, 20));
        Roriruv1 &w = h.start();
        // Entry 10 is shown in a twelve-entry folder, then the folder switches to one holding only
        // Q.jpg, leaving the index past its end.
        showEntry(w, 10);
        h.openFolder(other);
        w.Command8_Click();
        QVERIFY(w.MultiView && w.MultiView->isVisible());
        for (int k = 0; k < 9; ++k)
            QVERIFY(cellEmpty(*w.MultiView, k));
        QCOMPARE(w.Shape2->fillColour(), Dark);
    }

    void namesAreCutToEightCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("camera name") << "PIC00012.JPG"
                                     << "PIC00012";
        QTest::newRow("short name shown whole") << "P1.JPG"
                                                << "P1.JPG";
        QTest::newRow("eight exactly") << "ABCD.jpg"
                                       << "ABCD.jpg";
        // Cut at eight characters, not eight bytes: Öljyväri keeps both accented letters whole.
        QTest::newRow("accented letters")
            << QStringLiteral("Öljyväri-ä.jpg") << QStringLiteral("Öljyväri");
        // A character outside the basic plane is never cut in half.
        QTest::newRow("emoji at the cut")
            << QStringLiteral("Bild001\U0001F600.jpg") << QStringLiteral("Bild001");
    }
    void namesAreCutToEightCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        Harness h;
        QVERIFY(writeJpeg(h.picture(name), 40, 30));
        Roriruv1 &w = h.start();
        w.Command8_Click();
        QCOMPARE(w.MultiView->Label1[0]->caption(), label);
        // The 40 x 30 picture is landscape, so it lands in cell 0's landscape slot.
        QVERIFY(!w.MultiView->Image1[0]->isEmpty());
    }

    void thumbnailsAreDecodedSmall()
    {
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("big.jpg")), 1600, 1200));
        Roriruv1 &w = h.start();
        w.Command8_Click();
        const QImage &thumb = w.MultiView->Image1[0]->picture().image;
        QVERIFY(!thumb.isNull());
        // Still covers its slot, at an eighth of the stored size.
        QCOMPARE(thumb.size(), QSize(200, 150));
        // widthHmm records the stored 1600-pixel width, not the 200 of the reduced image.
        QCOMPARE(w.MultiView->Image1[0]->picture().widthHmm, pictures::pixelsToHmm(1600));
    }

    // A picture still much larger than its slot at the loader's smallest
    // reduction (here GIFs, whatever their name) is kept per cell at its
    // slot's size.
    void unreducedPicturesAreKeptAtTheSlotsSize()
    {
        Harness h;
        QVERIFY(
            writeBytes(h.picture(QStringLiteral("A.jpg")), testing::checkGif(QSize(2400, 1800))));
        QVERIFY(
            writeBytes(h.picture(QStringLiteral("B.jpg")), testing::checkGif(QSize(1800, 2400))));
        Roriruv1 &w = h.start();
        w.Command8_Click();
        Roriruv3 &m = *w.MultiView;
        // The kept image matches the slot in device pixels, so at a ratio of 2 a 113 x 85 slot
        // keeps 226 x 170.
        const qreal dpr = w.devicePixelRatioF();
        QCOMPARE(m.Image1[0]->picture().image.size(), (QSizeF(m.Image1[0]->size()) * dpr).toSize());
        QCOMPARE(m.Image1[0]->picture().widthHmm, pictures::pixelsToHmm(2400));
        QCOMPARE(m.Image2[1]->picture().image.size(), (QSizeF(m.Image2[1]->size()) * dpr).toSize());
        // B.jpg is portrait, stored 1800 x 2400, and sits in cell 1's portrait slot; its heightHmm
        // still comes from the stored 2400.
        QCOMPARE(m.Image2[1]->picture().heightHmm, pictures::pixelsToHmm(2400));
    }

    // Pressed again while open, the window is refilled as a fresh one: the
    // cells past the folder's end are empty, and no picture of the earlier
    // view stays beside or under a new one of the other orientation.
    void secondViewRefillsTheWholeWindow()
    {
        Harness h;
        makePictures(h, 20);
        Roriruv1 &w = h.start();
        w.Command8_Click(); // entries 0 to 8
        // A QPointer lets the test see whether the second press replaced or deleted the window.
        QPointer<Roriruv3> m = w.MultiView;

        showEntry(w, 15); // entries 15 to 19 go into cells 0 to 4
        w.Command8_Click();
        // The same object: the view is refilled, not rebuilt.
        QCOMPARE(w.MultiView.data(), m.data());
        QVERIFY(m->isVisible());
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(m->Label1[k]->caption(), nameOf(15 + k).left(8));
            const bool landscape = kindOf(15 + k) == Kind::Landscape;
            QCOMPARE(m->Image1[k]->isEmpty(), !landscape);
            QCOMPARE(m->Image2[k]->isEmpty(), landscape);
        }
        // Entries run out at 19, so cells 5 to 8 must keep nothing of entries 5 to 8 from the
        // first view.
        for (int k = 5; k < 9; ++k)
            QVERIFY2(cellEmpty(*m, k), qPrintable(QString::number(k)));
    }

    // A camera's thumbnail stands in for its picture while the picture
    // decodes, then the decode takes its slot, in the same place and size.
    // A second view opened at once (a fast step) shows only its own
    // pictures, before and after the first view's decodes end.
    void thumbnailsStandInUntilTheDecodeIsDone()
    {
        Harness h;
        makeCameraPictures(h, 12);
        Roriruv1 &w = h.start();
        w.Command8_Click(); // pictures 0 to 8
        Roriruv3 &m = *w.MultiView;
        int previewed = 0;
        for (int k = 0; k < Roriruv3::Cells; ++k) {
            const int shown = shownIn(m, k);
            // Both 2k and 2k + 1 halve to k, so the cell holds picture k in either form; the odd
            // form must match the Previewed flag.
            QVERIFY2(shown / 2 == k, qPrintable(QStringLiteral("cell %1: %2").arg(k).arg(shown)));
            QCOMPARE(shown % 2 == 1, m.Previewed[k]);
            previewed += m.Previewed[k];
        }
        QVERIFY(previewed > 0);
        // Remembers where cell 8 draws what it holds now, to check that the finished decode lands
        // in the same rectangle.
        const QRect place = app::pictureArea(m.Image1[8]->size(), m.Image1[8]->picture());

        showEntry(w, 3);
        w.Command8_Click(); // pictures 3 to 11, while 0 to 8 may still decode
        // Every cell must already show picture k + 3, as thumbnail or decode, never a leftover of
        // the first view.
        for (int k = 0; k < Roriruv3::Cells; ++k)
            QVERIFY2(shownIn(m, k) / 2 == k + 3, qPrintable(QString::number(k)));
        // Waits up to 30 seconds for every decode to replace its thumbnail.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(std::begin(m.Previewed), std::end(m.Previewed), [](bool b) { return b; }),
            30000);
        QTest::qWait(50); // what the first view's decodes may still have sent
        // Each cell must now hold the full decode 2 (k + 3), e.g. cell 0 shows 6, the decode of
        // C03.jpg.
        for (int k = 0; k < Roriruv3::Cells; ++k) {
            QVERIFY2(shownIn(m, k) == 2 * (k + 3),
                     qPrintable(QStringLiteral("cell %1: %2").arg(k).arg(shownIn(m, k))));
        }
        QCOMPARE(app::pictureArea(m.Image1[8]->size(), m.Image1[8]->picture()), place);
        // The decode records the stored 3000-pixel width.
        QCOMPARE(m.Image1[8]->picture().widthHmm, pictures::pixelsToHmm(3000));
    }

    void accessLampAlternatesAndEndsDark_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<QColor>>("colours");
        // Each list is every colour the lamp painted during one Command8_Click, in order, and each
        // ends Dark.
        QTest::newRow("from entry 5")
            << 20 << 5
            << QList<QColor>{Dark, Bright, Dark, Bright, Dark, Bright, Dark, Bright, Dark, Dark};
        QTest::newRow("three from the start")
            << 3 << -1 << QList<QColor>{Bright, Dark, Bright, Dark};
        // With nothing to load the lamp paints Dark just once.
        QTest::newRow("empty folder") << 0 << -1 << QList<QColor>{Dark};
    }
    void accessLampAlternatesAndEndsDark()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(QList<QColor>, colours);
        Harness h;
        makePictures(h, count);
        Roriruv1 &w = h.start();
        if (current >= 0)
            showEntry(w, current);
        // Flushes pending paints from start-up and showEntry so the watch records only those
        // caused by Command8_Click.
        QCoreApplication::processEvents();
        LampWatch watch(w.Shape2);
        w.Command8_Click();
        // The lists must match in length and colour, so an extra or a missing repaint fails the
        // test.
        QCOMPARE(watch.colours, colours);
    }

    void unreadablePicturesLeaveTheirCellEmpty()
    {
        Harness h;
        makePictures(h, 9); // first view: a picture in every cell
        Roriruv1 &w = h.start();
        w.Command8_Click();
        QPointer<Roriruv3> m = w.MultiView;

        // Now the folder holds broken files among good ones.
        QVERIFY(writeBytes(h.picture(nameOf(1)), "not a picture at all"));
        // Keeping only the first 20 bytes leaves a JPEG that starts well but ends early.
        QByteArray truncated = readBytes(h.picture(nameOf(2)));
        QVERIFY(writeBytes(h.picture(nameOf(2)), truncated.left(20)));
        QVERIFY(writeBytes(h.picture(nameOf(3)), QByteArray()));
        QVERIFY(QFile::remove(h.picture(nameOf(4)))); // vanished after the listing
        w.Command8_Click();
        QCOMPARE(w.MultiView.data(), m.data());
        // Each broken entry still gets its name, but both of its slots stay empty.
        for (int k = 1; k <= 4; ++k) {
            QVERIFY2(m->Image1[k]->isEmpty() && m->Image2[k]->isEmpty(),
                     qPrintable(QString::number(k)));
            QCOMPARE(m->Label1[k]->caption(), nameOf(k).left(8));
        }
        // The loop went on past them.
        for (int k : {0, 5, 6, 7, 8})
            QVERIFY(!m->Image1[k]->isEmpty() || !m->Image2[k]->isEmpty());
        // The failures raise no message box and still leave the lamp dark.
        QCOMPARE(w.Shape2->fillColour(), Dark);
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void leftClickOnAnySlotCloses_data()
    {
        QTest::addColumn<bool>("portraitSlot");
        QTest::addColumn<int>("cell");
        // The rows press a filled landscape slot, the empty portrait slot beside it, and a slot in
        // a cell past the one-entry folder's end.
        QTest::newRow("filled landscape slot") << false << 0;
        QTest::newRow("empty portrait slot") << true << 0;
        QTest::newRow("empty cell") << false << 6;
    }
    void leftClickOnAnySlotCloses()
    {
        QFETCH(bool, portraitSlot);
        QFETCH(int, cell);
        Harness h;
        makePictures(h, 1);
        Roriruv1 &w = h.start();
        w.Command8_Click();
        QPointer<Roriruv3> m = w.MultiView;
        QWidget *slot = portraitSlot ? m->Image2[cell] : m->Image1[cell];
        QTest::mousePress(slot, Qt::LeftButton);
        // The camera window's pointer is cleared at once, while the window object lives on, hidden
        // and with its slots emptied.
        QVERIFY(!w.MultiView);
        QVERIFY(m);
        QVERIFY(!m->isVisible());
        for (int k = 0; k < 9; ++k)
            QVERIFY(m->Image1[k]->isEmpty() && m->Image2[k]->isEmpty());
        QCoreApplication::processEvents(); // the activation arrives as an event
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&w));
        // Delivering deferred deletes destroys the window, so it was released for later deletion
        // rather than deleted at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m);
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void labelsBackgroundAndOtherButtonsDoNothing()
    {
        Harness h;
        makePictures(h, 2);
        Roriruv1 &w = h.start();
        w.Command8_Click();
        Roriruv3 *m = w.MultiView;
        // Neither name label, nor the background near the bottom left, nor a middle button on a
        // slot closes or prints.
        QTest::mousePress(m->Label1[0], Qt::LeftButton);
        QTest::mousePress(m->Label1[1], Qt::RightButton);
        QTest::mousePress(m->clientArea(), Qt::LeftButton, {}, QPoint(2, 400));
        QTest::mousePress(m->Image1[0], Qt::MiddleButton);
        QCOMPARE(w.MultiView.data(), m);
        QVERIFY(m->isVisible());
        QVERIFY(h.desktop.messages.isEmpty());
    }

    void closeThenReopenStartsEmpty()
    {
        Harness h;
        makePictures(h, 9);
        const QString other = h.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("Q1.jpg")), 30, 20));
        QVERIFY(writeJpeg(QDir(other).filePath(QStringLiteral("Q2.jpg")), 20, 30));
        Roriruv1 &w = h.start();
        w.Command8_Click();
        QPointer<Roriruv3> first = w.MultiView;
        // The closed window survives until deferred deletion, so the next press must build a
        // different window rather than reuse it.
        QTest::mousePress(first->Image1[0], Qt::LeftButton);
        h.openFolder(other);
        w.Command8_Click();
        QVERIFY(w.MultiView && w.MultiView.data() != first.data());
        // Q1.jpg at 30 x 20 is landscape and Q2.jpg at 20 x 30 portrait, so each goes into its own
        // kind of slot.
        QCOMPARE(w.MultiView->Label1[0]->caption(), QStringLiteral("Q1.jpg"));
        QCOMPARE(w.MultiView->Label1[1]->caption(), QStringLiteral("Q2.jpg"));
        QVERIFY(!w.MultiView->Image1[0]->isEmpty() && w.MultiView->Image2[0]->isEmpty());
        QVERIFY(w.MultiView->Image1[1]->isEmpty() && !w.MultiView->Image2[1]->isEmpty());
        for (int k = 2; k < 9; ++k)
            QVERIFY(cellEmpty(*w.MultiView, k));
    }

    void rightClickPrintsAndCloses_data()
    {
        // answer is what the confirm box returns, printer whether a printer exists, and closes
        // whether the view should end hidden and released.
        QTest::addColumn<platform::Answer>("answer");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("no") << platform::Answer::No << true << false;
        QTest::newRow("yes") << platform::Answer::Yes << true << true;
        QTest::newRow("yes, no printer") << platform::Answer::Yes << false << false;
    }
    void rightClickPrintsAndCloses()
    {
        QFETCH(platform::Answer, answer);
        QFETCH(bool, printer);
        QFETCH(bool, closes);
        Harness h;
        makePictures(h, 5);
        Roriruv1 &w = h.start();
        w.Command8_Click();
        QPointer<Roriruv3> m = w.MultiView;
        // Grabbed before the click: the printed page must equal what the client area showed.
        const QImage shown = m->clientArea()->grab().toImage();
        // Sets the answer the desktop gives to the confirm box, and whether it has a printer.
        h.desktop.answers = {answer};
        h.desktop.hasPrinter = printer;
        // The page is printed while the window is still shown.
        QTest::mousePress(m->Image2[3], Qt::RightButton);

        // In all three rows the first message is the confirm box, whatever the answer.
        QCOMPARE(h.desktop.messages[0].text,
                 QStringLiteral("Confirm printing of current picture ?"));
        QCOMPARE(h.desktop.messages[0].title, QStringLiteral("PRINT PICTURE"));
        const bool yes = answer == platform::Answer::Yes;
        // Only a yes beeps, with or without a printer.
        QCOMPARE(h.desktop.beeps, yes ? 1 : 0);
        QCOMPARE(h.desktop.printed.size(), yes && printer ? 1 : 0);
        if (yes && printer)
            QCOMPARE(h.desktop.printed[0], shown);
        // Yes without a printer adds an error box starting with "Unable to print: ", and the view
        // stays open.
        if (yes && !printer) {
            QCOMPARE(h.desktop.messages.size(), 2);
            QCOMPARE(h.desktop.messages[1].icon, platform::MsgIcon::Error);
            QVERIFY(h.desktop.messages[1].text.startsWith(QLatin1String("Unable to print: ")));
        } else {
            QCOMPARE(h.desktop.messages.size(), 1);
        }
        QCOMPARE(!w.MultiView, closes);
        QCOMPARE(m && m->isVisible(), !closes);
        // After a close, activation returns to the camera window once its event has been
        // processed.
        QCoreApplication::processEvents();
        if (closes)
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&w));
    }

    void minimizedViewIsRestoredByTheButton()
    {
        Harness h;
        makePictures(h, 3);
        Roriruv1 &w = h.start();
        w.Command8_Click();
        QTest::mousePress(w.Label1, Qt::RightButton); // power label: minimize all
        QVERIFY(w.MultiView->isMinimized());
        w.Command8_Click();
        QVERIFY(!w.MultiView->isMinimized());
        QVERIFY(w.MultiView->isVisible());
        // Restored at the same 411, 127, 366 x 407 it opened at.
        QCOMPARE(w.MultiView->geometry(), QRect(411, 127, 366, 407));
    }
};

// Runs every private slot as a test, each building its own Harness.
QTEST_MAIN(TestMultiView)
#include "test_multiview.moc"
