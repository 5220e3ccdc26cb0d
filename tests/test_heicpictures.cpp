// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC/HEIF pictures as a phone writes them: listed, shown upright in the
// right colours by the camera screen and the multi view, their Exif in the
// OK summary and the title line, erased like any picture; and those that
// cannot be shown (damaged, empty, too large) say why.

#include <QColorSpace>
#include <QLineEdit>
#include <QTest>

#include <fcntl.h>

#include <sys/stat.h>
#include <utime.h>

#include "app/widgets/controls.h"
#include "browse/lists.h"
#include "browse/titleline.h"
#include "details/exif.h"
#include "details/memofile.h"
#include "fs/fileio.h"
#include "pictures/heif.h"
#include "pictures/heiffile.h"
#include "pictures/heiflibrary.h"
#include "pictures/loader.h"
#include "support/colourprofile.h"
#include "support/harness.h"
#include "support/heicfiles.h"
#include "support/heicgrid.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

Q_DECLARE_METATYPE(pictures::HeifLibrary::State)

using namespace testing;
using app::Roriruv1;

namespace {

const QDateTime Modified(QDate(2025, 1, 2), QTime(3, 4, 5));
const QDateTime Taken(QDate(2023, 5, 6), QTime(7, 8, 9));
const QStringList CameraExif = {"-DateTimeOriginal=2023:05:06 07:08:09", "-FNumber=2.8",
                                "-ExposureTime=0.01", "-ISO=200", "-FocalLength=4.2"};
const QString CameraSummaryStart = QStringLiteral("F2.8\r\nShutter= 1/100\r\n");

// The JPEG heif-enc starts from, with `exif` written into it by exiftool.
QString makeJpeg(const QString &path, const QImage &image, const QStringList &exif)
{
    if (!writeBytes(path, jpegOf(image)))
        return QStringLiteral("cannot write ") + path;
    return exif.isEmpty() ? QString() : exifTool(path, exif);
}

// The Exif heif-enc would copy, as libheif's encoder takes it.
QByteArray exifOf(const QStringList &tags)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("e.jpg"));
    if (!makeJpeg(jpeg, quartersImage(16, 16), tags).isEmpty())
        return {};
    const fs::OpenedFile file = fs::openRegular(jpeg, O_RDONLY);
    return details::readExifSegment(file.fd.get()).mid(6);
}

// The four quarters as a phone's grid: 2 x 2 tiles, each a quarter's colour.
QByteArray quartersGrid(HeicGridOptions o = {})
{
    o.tile = QSize(256, 192);
    return encodeHeicGrid(quartersImage(512, 384), o);
}

// The grid pictures of the four quarters, with the camera's Exif.
QByteArray gridFixture(const QString &kind)
{
    HeicGridOptions o;
    o.exif = exifOf(CameraExif);
    if (kind.startsWith(QLatin1String("gridturn")))
        o.rotation = 90;
    if (kind.endsWith(QLatin1String("thumb")))
        o.thumbnail = quartersImage(160, 120); // turned by its own 'irot' as well
    else if (kind == QLatin1String("grididat"))
        o.descriptorInIdat = true;
    if (kind == QLatin1String("gridcrop")) {
        // 4 x 3 tiles of 256, cut to 1000 x 750: what they hold past the
        // edges (magenta) is never shown.
        o.tile = QSize(256, 256);
        return encodeHeicGrid(quartersImage(1000, 750), o);
    }
    if (kind == QLatin1String("gridodd")) {
        // Tiles of 200 x 150: coded 200 x 152, cut by their conformance window.
        o.tile = QSize(200, 150);
        return encodeHeicGrid(quartersImage(400, 300), o);
    }
    if (kind == QLatin1String("grid12mp")) {
        // A phone's 12 MP: 8 x 6 tiles of 512, cut to 4032 x 3024.
        return encodeHeicGrid(quartersImage(4032, 3024), o);
    }
    return quartersGrid(o);
}

void setModified(const QString &path)
{
    struct utimbuf times = {time_t(Modified.toSecsSinceEpoch()),
                            time_t(Modified.toSecsSinceEpoch())};
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// Presses OK; when it blinks (no details), runs `whileBlinking`, then ends
// the loop by showing the picture again. Returns whether it blinked.
bool pressOkAnd(Harness &h, Roriruv1 &w, const std::function<void()> &whileBlinking)
{
    bool blinked = false;
    auto pressing = std::make_shared<bool>(true);
    h.desktop.after(0.5, [&, pressing] {
        if (!*pressing)
            return;
        blinked = w.state.Timer1Enabled;
        if (whileBlinking)
            whileBlinking();
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
    });
    w.Command4_Click();
    *pressing = false;
    return blinked;
}
bool pressOk(Harness &h, Roriruv1 &w)
{
    return pressOkAnd(h, w, {});
}

// The picture a pair of image boxes (landscape, portrait) shows.
QImage shownIn(app::ImageBox *landscape, app::ImageBox *portrait)
{
    return !landscape->picture().isNull() ? landscape->picture().image : portrait->picture().image;
}

QString coloursText(const QList<QColor> &colours)
{
    QStringList names;
    for (const QColor &c : colours)
        names << QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    return names.join(QLatin1Char(' '));
}

bool sameColours(const QList<QColor> &seen, const QList<QColor> &expected, int tolerance = 28)
{
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (!near(seen.value(i), expected[i], tolerance))
            return false;
    }
    return true;
}

// Whether a shrunk picture keeps the proportions of another, within rounding.
bool sameShape(QSize a, QSize b)
{
    return std::abs(double(a.width()) / a.height() - double(b.width()) / b.height()) < 0.02;
}

// What sRGB values a colour given in `space` has.
QColor inSrgb(const QColor &colour, const QColorSpace &space)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(colour);
    one.setColorSpace(space);
    one.convertToColorSpace(QColorSpace::SRgb);
    return one.pixelColor(0, 0);
}

// A green that P3 and Adobe RGB hold and sRGB does not: converted, its red
// and blue fall by about 40.
const QColor P3Colour(40, 200, 60);

// The ISO box `type`'s payload offset in `file`; -1 when it has none.
qsizetype boxPayload(const QByteArray &file, const char *type)
{
    const qsizetype at = file.indexOf(type);
    return at < 0 ? -1 : at + 4;
}

} // namespace

class TestHeicPictures : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixtures;

    // Makes the fixture of a kind in the fixture folder; its path.
    QString fixture(const QString &kind)
    {
        const QString jpeg = m_fixtures.filePath(kind + QStringLiteral(".jpg"));
        const QString heic = m_fixtures.filePath(kind + QStringLiteral(".heic"));
        if (QFileInfo::exists(heic))
            return heic;
        const QImage quarters = quartersImage(640, 480);
        QString failed;
        if (kind == QLatin1String("plain")) {
            failed = makeJpeg(jpeg, quarters, {});
            if (failed.isEmpty())
                failed = heifEnc(jpeg, heic, {"-q", "90"});
        } else if (kind == QLatin1String("exif")) {
            failed = makeJpeg(jpeg, quarters, CameraExif);
            if (failed.isEmpty())
                failed = heifEnc(jpeg, heic, {"-q", "90"});
        } else if (kind == QLatin1String("exifturn")) {
            // A JPEG turned by its Exif only: heif-enc keeps the Exif, with
            // its Orientation, and writes no transform.
            failed = makeJpeg(jpeg, quarters, CameraExif + QStringList{"-Orientation#=6"});
            if (failed.isEmpty())
                failed = heifEnc(jpeg, heic, {"-q", "90"});
        } else if (kind == QLatin1String("thumbnail")) {
            failed = makeJpeg(jpeg, quarters, CameraExif);
            if (failed.isEmpty())
                failed = heifEnc(jpeg, heic, {"-q", "90", "-t", "160"});
        } else if (kind == QLatin1String("p3")) {
            // heif-enc 1.15 writes the nclx it is given into the coded
            // picture only, so the box is made through libheif.
            QImage solid(320, 240, QImage::Format_RGB32);
            solid.fill(P3Colour);
            HeicOptions o;
            o.quality = 95;
            o.nclxPrimaries = 12;
            if (!writeBytes(heic, encodeHeic(solid, o)))
                failed = QStringLiteral("cannot encode ") + kind;
        } else if (kind == QLatin1String("adobergb")) {
            // An ICC profile, which heif-enc takes over from the JPEG.
            if (!writeBytes(jpeg, withColourProfile(plainJpeg(QSize(320, 240), P3Colour),
                                                    QColorSpace(QColorSpace::AdobeRgb))))
                failed = QStringLiteral("cannot write ") + jpeg;
            else
                failed = heifEnc(jpeg, heic, {"-q", "95"});
        } else if (kind.startsWith(QLatin1String("grid"))) {
            if (!writeBytes(heic, gridFixture(kind)))
                failed = QStringLiteral("cannot encode ") + kind;
        } else if (kind.startsWith(QLatin1String("turn"))) {
            HeicOptions o;
            o.orientation = kind.mid(4).toInt();
            o.exif = exifOf(CameraExif + QStringList{"-Orientation#=1"});
            if (!writeBytes(heic, encodeHeic(quarters, o)))
                failed = QStringLiteral("cannot encode ") + kind;
        }
        if (!failed.isEmpty())
            qWarning().noquote() << failed;
        return heic;
    }

  private slots:
    void initTestCase() { QVERIFY(m_fixtures.isValid()); }

    // Each kind of HEIC file through the whole window: listed, shown in its
    // colours the right way up, OK's summary, the title line's date, the
    // multi view, and the erase.
    void kindsThroughTheWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        // The quarters' colours as shown, top left to bottom right.
        QTest::addColumn<QList<QColor>>("colours");
        QTest::addColumn<bool>("exif");

        const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 220), yellow(230, 220, 0);
        const QList<QColor> upright{red, green, blue, yellow};
        const QColor p3 = inSrgb(P3Colour, QColorSpace(QColorSpace::Primaries::DciP3D65,
                                                       QColorSpace::TransferFunction::SRgb));
        QTest::newRow("plain .heic") << "plain"
                                     << "IMG_0001.heic" << upright << false;
        QTest::newRow("Exif, .HEIC") << "exif"
                                     << "IMG_0002.HEIC" << upright << true;
        QTest::newRow("Exif, .heif") << "exif"
                                     << "IMG_0003.heif" << upright << true;
        QTest::newRow("Exif, .HeIf") << "exif"
                                     << "IMG_0004.HeIf" << upright << true;
        QTest::newRow("thumbnail") << "thumbnail"
                                   << "IMG_0005.heic" << upright << true;
        // The file's own transforms turn it, as the Exif Orientation says.
        QTest::newRow("turned 90 clockwise")
            << "turn6"
            << "IMG_0006.heic" << QList<QColor>{blue, red, yellow, green} << true;
        QTest::newRow("turned 180")
            << "turn3"
            << "IMG_0007.heic" << QList<QColor>{yellow, blue, green, red} << true;
        QTest::newRow("mirrored") << "turn2"
                                  << "IMG_0008.heic" << QList<QColor>{green, red, yellow, blue}
                                  << true;
        QTest::newRow("turned 270 clockwise")
            << "turn8"
            << "IMG_0009.heic" << QList<QColor>{green, yellow, red, blue} << true;
        // An Exif Orientation inside a HEIF file is not applied again.
        QTest::newRow("Exif Orientation only") << "exifturn"
                                               << "IMG_0010.heic" << upright << true;
        // Display P3 by its nclx box, shown in sRGB.
        QTest::newRow("Display P3") << "p3"
                                    << "IMG_0011.heic" << QList<QColor>{p3, p3, p3, p3} << false;
        const QColor adobe = inSrgb(P3Colour, QColorSpace(QColorSpace::AdobeRgb));
        QTest::newRow("Adobe RGB ICC profile")
            << "adobergb"
            << "IMG_0013.heic" << QList<QColor>{adobe, adobe, adobe, adobe} << false;
        // Content decides, not the name.
        QTest::newRow("HEIC named .jpg") << "exif"
                                         << "IMG_0012.jpg" << upright << true;
        // Grids of tiles, as phones write them.
        QTest::newRow("grid of 2 x 2 tiles") << "grid"
                                             << "IMG_0014.HEIC" << upright << true;
        QTest::newRow("grid, edges cut off") << "gridcrop"
                                             << "IMG_0015.HEIC" << upright << true;
        QTest::newRow("grid turned 90 anticlockwise")
            << "gridturn"
            << "IMG_0016.HEIC" << QList<QColor>{green, yellow, red, blue} << true;
        QTest::newRow("grid turned, with a thumbnail")
            << "gridturnthumb"
            << "IMG_0019.HEIC" << QList<QColor>{green, yellow, red, blue} << true;
        QTest::newRow("grid with a thumbnail") << "gridthumb"
                                               << "IMG_0017.HEIC" << upright << true;
        QTest::newRow("grid, descriptor in idat") << "grididat"
                                                  << "IMG_0018.HEIC" << upright << true;
    }
    void kindsThroughTheWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QList<QColor>, colours);
        QFETCH(bool, exif);

        const QByteArray bytes = readBytes(fixture(kind));
        QVERIFY2(!bytes.isEmpty(), "the fixture could not be made");
        Harness h;
        h.desktop.trashDir = h.tmp.filePath(QStringLiteral("trash"));
        QVERIFY(QDir().mkpath(h.desktop.trashDir));
        QVERIFY(writeBytes(h.picture(name), bytes));
        QVERIFY(writeJpeg(h.picture(QStringLiteral("ZZZ.jpg")), 64, 48));
        setModified(h.picture(name));
        Roriruv1 &w = h.start();
        w.show();

        // Listed.
        QCOMPARE(w.File1->entries(), QStringList({name, QStringLiteral("ZZZ.jpg")}));

        // Shown, upright and in its colours, with no reason.
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        QCOMPARE(w.Image1->reason(), QString());
        QCOMPARE(w.Image2->reason(), QString());
        const QImage shown = shownIn(w.Image1, w.Image2);
        QVERIFY(!shown.isNull());
        const bool turnedSideways =
            kind == "turn6" || kind == "turn8" || kind.startsWith("gridturn");
        QCOMPARE(shown.width() < shown.height(), turnedSideways);
        QVERIFY2(sameColours(quarterColours(shown), colours),
                 qPrintable(coloursText(quarterColours(shown))));

        // The zoom window, decoded for its own size.
        w.Command6_Click();
        QVERIFY(w.Zoomed && w.Zoomed->isVisible());
        const QImage zoomed = w.Zoomed->Image1->picture().image;
        QCOMPARE(zoomed.width() < zoomed.height(), turnedSideways);
        QVERIFY2(sameColours(quarterColours(zoomed), colours),
                 qPrintable(coloursText(quarterColours(zoomed))));
        w.Zoomed->close();

        // The title line: the date taken, else the file's time.
        QCOMPARE(w.Label3->caption(),
                 browse::titleLineText(name, exif ? Taken : Modified, QLocale::system()));

        // OK: the Exif summary, or the no-details mode.
        const bool blinked = pressOk(h, w);
        QCOMPARE(blinked, !exif);
        if (exif) {
            QVERIFY2(w.Label2->caption().startsWith(CameraSummaryStart),
                     qPrintable(w.Label2->caption()));
            QCOMPARE(w.state.List1.value(1), QByteArray("Exif"));
        }

        // The multi view's first cell.
        w.Command8_Click();
        QVERIFY(w.MultiView);
        QCOMPARE(w.MultiView->Image1[0]->reason(), QString());
        QCOMPARE(w.MultiView->Image2[0]->reason(), QString());
        const QImage cell = shownIn(w.MultiView->Image1[0], w.MultiView->Image2[0]);
        QVERIFY(!cell.isNull());
        QVERIFY2(sameColours(quarterColours(cell), colours),
                 qPrintable(coloursText(quarterColours(cell))));
        w.MultiView->close();

        // Erased: into the trash whole, and the next picture is shown.
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
        QTest::mouseClick(w.Command5, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(h.picture(name)));
        QCOMPARE(readBytes(QDir(h.desktop.trashDir).filePath(name)), bytes);
        QCOMPARE(w.File1->entries(), QStringList({QStringLiteral("ZZZ.jpg")}));
    }

    // A HEIC picture in the zoom window and on paper, renamed, and its Exif
    // summary memorized under its new name and recalled by it once the
    // picture has lost its Exif.
    void zoomPrintRenameMemorizeRecall()
    {
        const QByteArray withExif = readBytes(fixture(QStringLiteral("exif")));
        const QByteArray withoutExif = readBytes(fixture(QStringLiteral("plain")));
        QVERIFY(!withExif.isEmpty() && !withoutExif.isEmpty());
        Harness h;
        QTemporaryDir pdfs;
        h.desktop.pdfDir = pdfs.path();
        QVERIFY(writeBytes(h.picture(QStringLiteral("IMG_0001.HEIC")), withExif));
        Roriruv1 &w = h.start();
        w.show();
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);

        w.Command6_Click();
        QVERIFY(w.Zoomed && w.Zoomed->isVisible());
        const QImage zoomed = w.Zoomed->Image1->picture().image;
        const QList<QColor> upright{QColor(220, 0, 0), QColor(0, 200, 0), QColor(0, 0, 220),
                                    QColor(230, 220, 0)};
        QVERIFY2(sameColours(quarterColours(zoomed), upright),
                 qPrintable(coloursText(quarterColours(zoomed))));
        // The wide zoom's picture is decoded for its size, not the camera
        // screen's.
        QVERIFY(zoomed.width() >= pictures::LargestView.width());
        h.desktop.answers = {platform::Answer::Yes};
        QTest::mousePress(w.Zoomed->Image1, Qt::RightButton);
        QCOMPARE(h.desktop.printed.size(), 1);
        QVERIFY(near(colourAt(h.desktop.printed[0], 0.3, 0.3), QColor(220, 0, 0), 40));
        w.Zoomed->close();
        h.desktop.messages.clear();

        w.Label3_DblClick();
        w.Text1->setText(QStringLiteral("HOLIDAYS"));
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QVERIFY2(h.desktop.messages.isEmpty(), qPrintable(h.desktop.messageTexts().join('\n')));
        QCOMPARE(readBytes(h.picture(QStringLiteral("HOLIDAYS.heic"))), withExif);
        QCOMPARE(w.File1->entries(), QStringList{QStringLiteral("HOLIDAYS.heic")});
        QVERIFY(w.Label3->caption().startsWith(QStringLiteral("HOLIDAYS ")));

        QVERIFY(!pressOk(h, w));
        const QString summary = w.Label2->caption();
        QVERIFY2(summary.startsWith(CameraSummaryStart), qPrintable(summary));
        w.Label2_MouseMove();
        w.Label2_DblClick();
        QVERIFY(readBytes(h.picture(details::MemoFileName))
                    .startsWith("HOLIDAYS.heic|Exif|F=14/5|T=1/100|"));

        // The same picture without its Exif: OK finds the memorized line.
        QVERIFY(writeBytes(h.picture(QStringLiteral("HOLIDAYS.heic")), withoutExif));
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
        QString recalled;
        QVERIFY(pressOkAnd(h, w, [&] {
            w.Label2_MouseMove();
            w.Label2_DblClick();
            recalled = w.Label2->caption();
        }));
        QVERIFY2(recalled.startsWith(CameraSummaryStart), qPrintable(recalled));
    }

    // The loader alone: the size the plan gives and the picture's own size
    // in hundredths of a millimetre follow the turn; Exif comes over whole.
    void planOfATurnedPicture()
    {
        const QString path = fixture(QStringLiteral("turn6"));
        const pictures::DecodePlan plan = pictures::planPicture(path, pictures::LargestView, 1.0);
        QVERIFY2(plan.willLoad(), qPrintable(plan.refusal));
        QCOMPARE(plan.format, pictures::PictureFormat::Heif);
        QCOMPARE(plan.upright, QSize(480, 640));
        QVERIFY(plan.cost > 480 * 640 * 4);
        QVERIFY(plan.cost < 480 * 640 * 20);
        const details::ExifFacts facts =
            details::parseExif(QByteArray("Exif\0\0", 6) + pictures::exifBytes(plan));
        QCOMPARE(facts.dateTaken, Taken);
        const pictures::Picture picture = pictures::decodePicture(plan);
        QCOMPARE(picture.image.size(), QSize(480, 640));
        QCOMPARE(picture.widthHmm, pictures::pixelsToHmm(480));
        QCOMPARE(picture.heightHmm, pictures::pixelsToHmm(640));
    }

    // Grids through the loader alone: the picture's size is the grid's
    // output, not its tiles' (what lies past the edges is never shown), and
    // each quarter is in its place up to the corners, at whole size and
    // shrunk for the wide zoom.
    void gridSizesAndCorners_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<QList<QColor>>("colours");
        const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 220), yellow(230, 220, 0);
        const QList<QColor> upright{red, green, blue, yellow};
        const QSize whole(8000, 8000);
        QTest::newRow("2 x 2 tiles, whole") << "grid" << whole << QSize(512, 384) << upright;
        QTest::newRow("4 x 3 tiles cut to 1000 x 750, whole")
            << "gridcrop" << whole << QSize(1000, 750) << upright;
        QTest::newRow("4 x 3 tiles cut to 1000 x 750, wide zoom")
            << "gridcrop" << pictures::LargestView << QSize(1000, 750) << upright;
        QTest::newRow("2 x 2 tiles of 200 x 150, whole")
            << "gridodd" << whole << QSize(400, 300) << upright;
        QTest::newRow("turned, whole")
            << "gridturn" << whole << QSize(384, 512) << QList<QColor>{green, yellow, red, blue};
        QTest::newRow("12 MP of 8 x 6 tiles, whole")
            << "grid12mp" << whole << QSize(4032, 3024) << upright;
        QTest::newRow("12 MP of 8 x 6 tiles, wide zoom")
            << "grid12mp" << pictures::LargestView << QSize(4032, 3024) << upright;
    }
    void gridSizesAndCorners()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, view);
        QFETCH(QSize, upright);
        QFETCH(QList<QColor>, colours);
        const QString path = fixture(kind);
        const pictures::DecodePlan plan = pictures::planPicture(path, view, 1.0);
        QVERIFY2(plan.willLoad(), qPrintable(plan.refusal));
        QCOMPARE(plan.upright, upright);
        const pictures::Picture picture = pictures::decodePicture(plan);
        QVERIFY2(!picture.isNull(), qPrintable(picture.problem));
        QCOMPARE(picture.widthHmm, pictures::pixelsToHmm(upright.width()));
        QCOMPARE(picture.heightHmm, pictures::pixelsToHmm(upright.height()));
        const QImage &image = picture.image;
        if (view == QSize(8000, 8000))
            QCOMPARE(image.size(), upright);
        else
            QVERIFY(image.width() >= view.width() && image.width() <= upright.width());
        QVERIFY(sameShape(image.size(), upright));
        QVERIFY2(sameColours(quarterColours(image), colours),
                 qPrintable(coloursText(quarterColours(image))));
        const QList<QColor> corners{colourAt(image, 0, 0), colourAt(image, 0.9999, 0),
                                    colourAt(image, 0, 0.9999), colourAt(image, 0.9999, 0.9999)};
        QVERIFY2(sameColours(corners, colours, 40), qPrintable(coloursText(corners)));
        // The Exif item comes with it.
        const details::ExifFacts facts =
            details::parseExif(QByteArray("Exif\0\0", 6) + pictures::exifBytes(plan));
        QCOMPARE(facts.dateTaken, Taken);
    }

    // The thumbnail is decoded in the primary picture's place only when it
    // covers the view: told apart here by its other colour.
    void thumbnailWhenItCoversTheView_data()
    {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<bool>("grid"); // the primary picture is a grid of tiles
        QTest::newRow("wide zoom") << pictures::LargestView << 1.0 << true << false;
        QTest::newRow("wide zoom at 2x") << pictures::LargestView << 2.0 << false << false;
        QTest::newRow("full screen") << QSize(1920, 1080) << 1.0 << false << false;
        QTest::newRow("multi-view cell") << QSize(120, 90) << 1.0 << true << false;
        QTest::newRow("grid, wide zoom") << pictures::LargestView << 1.0 << true << true;
        QTest::newRow("grid, wide zoom at 2x") << pictures::LargestView << 2.0 << false << true;
        QTest::newRow("grid, full screen") << QSize(1920, 1080) << 1.0 << false << true;
    }
    void thumbnailWhenItCoversTheView()
    {
        QFETCH(QSize, view);
        QFETCH(qreal, ratio);
        QFETCH(bool, thumbnail);
        QFETCH(bool, grid);
        QImage primary(1600, 1200, QImage::Format_RGB32);
        primary.fill(QColor(200, 40, 40));
        QImage thumb(1600, 1200, QImage::Format_RGB32);
        thumb.fill(QColor(40, 40, 200));
        HeicOptions o;
        o.thumbnail = thumb;
        o.thumbnailBox = 800;
        // A grid of 4 x 3 tiles of 512, as a phone's, with its 800 x 600
        // thumbnail.
        HeicGridOptions g;
        g.thumbnail = thumb.scaled(800, 600);
        const QString path = m_fixtures.filePath(grid ? QStringLiteral("twocoloursgrid.heic")
                                                      : QStringLiteral("twocolours.heic"));
        if (!QFileInfo::exists(path))
            QVERIFY(writeBytes(path, grid ? encodeHeicGrid(primary, g) : encodeHeic(primary, o)));
        const pictures::Picture picture = pictures::loadPicture(path, view, ratio);
        QVERIFY2(!picture.isNull(), qPrintable(picture.problem));
        QVERIFY(near(colourAt(picture.image, 0.5, 0.5),
                     thumbnail ? QColor(40, 40, 200) : QColor(200, 40, 40)));
        // The picture's own size is the primary's either way.
        QCOMPARE(picture.widthHmm, pictures::pixelsToHmm(1600));
        // Never larger than the view needs twice over.
        QVERIFY(picture.image.width() < 2 * view.width() * ratio || picture.image.width() <= 800);
    }

    // Files that cannot be shown say why, on the camera screen and in the
    // log's words; the command line's judgement by the first bytes agrees.
    void reasons_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("byFirstBytes"); // notAPictureReason()
        const QByteArray good = readBytes(fixture(QStringLiteral("exif")));
        const QString damaged = QStringLiteral("HEIC picture is damaged");
        QTest::newRow("empty") << QByteArray() << "Empty file"
                               << "Empty file";
        QTest::newRow("cut in its boxes") << good.left(200) << damaged << QString();
        QTest::newRow("cut in its picture data")
            << good.left(good.size() - 400) << damaged << QString();
        QByteArray noMeta = good;
        const qsizetype meta = boxPayload(noMeta, "meta");
        QVERIFY(meta > 0);
        noMeta.replace(meta - 4, 4, "xxxx");
        QTest::newRow("no meta box") << noMeta << damaged << QString();
        QByteArray huge = good;
        const qsizetype ispe = boxPayload(huge, "ispe");
        QVERIFY(ispe > 0);
        huge.replace(ispe + 4, 8, QByteArray("\x00\x00\x9C\x40\x00\x00\x9C\x40", 8));
        QTest::newRow("claims 40000 x 40000")
            << huge << QStringLiteral("Too large to show: 40000 \u00D7 40000") << QString();
        // libheif makes the picture as large as its coding says: one coded
        // larger than it states would take memory nobody judged.
        QByteArray coded = good;
        coded.replace(ispe + 4, 8, QByteArray("\x00\x00\x00\x40\x00\x00\x00\x30", 8));
        QTest::newRow("states 64 x 48, coded larger") << coded << damaged << QString();
        QByteArray wide = good;
        wide.replace(ispe + 4, 8, QByteArray("\x00\x00\x75\x30\x00\x00\x27\x10", 8));
        QTest::newRow("claims 30000 x 10000, over the pixel limit")
            << wide << QStringLiteral("Too large to show: 30000 \u00D7 10000") << QString();

        // Grids of tiles: each would be decoded by libheif into a picture
        // with holes (or of a size nobody checked), or fail half way.
        HeicGridOptions missing;
        missing.dimgTiles = 3;
        QTest::newRow("grid naming 3 of its 4 tiles")
            << quartersGrid(missing) << damaged << QString();
        HeicGridOptions cutTile;
        cutTile.cutTile = 1;
        QTest::newRow("grid with a tile's data cut short")
            << quartersGrid(cutTile) << damaged << QString();
        const QByteArray grid = quartersGrid();
        QTest::newRow("grid cut in its last tile")
            << grid.left(grid.size() - 10) << damaged << QString();
        HeicGridOptions smallTiles;
        smallTiles.tile = QSize(128, 96);
        smallTiles.claimedTile = QSize(256, 192);
        smallTiles.claimedOutput = QSize(512, 384);
        QTest::newRow("grid of tiles coded smaller than they say")
            << encodeHeicGrid(quartersImage(256, 192), smallTiles) << damaged << QString();
        HeicGridOptions largeTiles;
        largeTiles.claimedTile = QSize(128, 96);
        largeTiles.claimedOutput = QSize(256, 192);
        QTest::newRow("grid of tiles coded larger than they say")
            << quartersGrid(largeTiles) << damaged << QString();
        HeicGridOptions shortDescriptor;
        shortDescriptor.descriptorBytes = 6;
        QTest::newRow("grid descriptor cut short")
            << quartersGrid(shortDescriptor) << damaged << QString();
        HeicGridOptions beyond;
        beyond.claimedOutput = QSize(700, 500);
        QTest::newRow("grid larger than its tiles cover")
            << quartersGrid(beyond) << damaged << QString();
        HeicGridOptions hugeDescriptor;
        hugeDescriptor.claimedOutput = QSize(60000, 60000);
        hugeDescriptor.claimedIspe = QSize(512, 384);
        QTest::newRow("grid descriptor of 60000 x 60000 under a stated 512 x 384")
            << quartersGrid(hugeDescriptor) << damaged << QString();
        HeicGridOptions hugeGrid;
        hugeGrid.claimedOutput = QSize(60000, 60000);
        QTest::newRow("grid claims 60000 x 60000")
            << quartersGrid(hugeGrid) << QStringLiteral("Too large to show: 60000 \u00D7 60000")
            << QString();
        HeicGridOptions overBudget;
        overBudget.claimedTile = QSize(6000, 4500);
        overBudget.claimedOutput = QSize(12000, 9000);
        QTest::newRow("grid of 2 x 2 tiles of 6000 x 4500, over the memory limit")
            << quartersGrid(overBudget) << QStringLiteral("Too large to show: 12000 \u00D7 9000")
            << QString();
    }
    void reasons()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(QString, byFirstBytes);
        Harness h;
        const QString name = QStringLiteral("IMG_0001.HEIC");
        QVERIFY(writeBytes(h.picture(name), bytes));
        QCOMPARE(pictures::notAPictureReason(h.picture(name)), byFirstBytes);
        const pictures::Picture direct =
            pictures::loadPicture(h.picture(name), pictures::LargestView, 1.0);
        QVERIFY(direct.isNull());
        QCOMPARE(direct.problem, reason);

        Roriruv1 &w = h.start();
        w.show();
        QCOMPARE(w.File1->entries(), QStringList{name});
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        QVERIFY(w.Label3->caption().startsWith(QStringLiteral("IMG_0001 ")));
        QCOMPARE(w.Image1->reason(), reason);
        // OK on it: no Exif to be read from a damaged file, and no crash.
        pressOk(h, w);
    }

    // Without a usable libheif a HEIC picture says why, and nothing is read
    // from it: a library that is not there, and one without libheif's
    // functions in it.
    void withoutLibheif_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<pictures::HeifLibrary::State>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not installed")
            << QByteArray("libheif-missing.so.99") << pictures::HeifLibrary::State::Missing
            << QStringLiteral("HEIC pictures cannot be shown: libheif is not installed");
        QTest::newRow("without its functions")
            << QByteArray("libc.so.6") << pictures::HeifLibrary::State::Incomplete
            << QStringLiteral("HEIC pictures cannot be shown: libheif is too old");
    }
    void withoutLibheif()
    {
        QFETCH(QByteArray, soname);
        QFETCH(pictures::HeifLibrary::State, state);
        QFETCH(QString, reason);
        QVERIFY(pictures::heifLibrary().loaded());
        const pictures::HeifLibrary heif = pictures::openHeifLibrary(soname.constData());
        QCOMPARE(heif.state, state);
        QVERIFY2(heif.error.contains(QString::fromLatin1(soname)), qPrintable(heif.error));

        const fs::OpenedFile file = fs::openRegular(fixture(QStringLiteral("exif")), O_RDONLY);
        QVERIFY(file.ok());
        pictures::DecodePlan plan;
        const auto source =
            pictures::planHeif(plan, file.fd.get(), file.info.size, pictures::LargestView, heif);
        QVERIFY(!plan.willLoad());
        QCOMPARE(plan.problem, reason);
        QVERIFY2(plan.refusal.contains(heif.error), qPrintable(plan.refusal));
        QCOMPARE(source->file->outcome(), pictures::HeifFile::Outcome::NoLibrary);
        QCOMPARE(source->file->bytesRead(), 0);
        QVERIFY(source->file->exifPayload().isEmpty());
    }
};

QTEST_MAIN(TestHeicPictures)
#include "test_heicpictures.moc"
