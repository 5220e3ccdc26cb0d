// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a picture that carries Exif and no camera block: OK
// shows the five summary lines in the viewfinder, a double click memorizes
// them, and once an editor has dropped the Exif, OK blinks and a double click
// recalls the very same lines.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/exifbytes.h"
#include "xprogram.h"

namespace {

// Places on the camera window, from its top-left corner.
const QRect Viewfinder(33, 52, 97, 68); // Label2
constexpr QPoint OkButton(289, 278);    // Command4
constexpr QPoint MinusButton(290, 226); // Command2(1)
const QColor MarkBorder(128, 0, 0);     // Shape6, the no-details mark
const QColor Blue(90, 140, 200), Green(40, 160, 60);
const QColor ViewfinderBack(192, 255, 255);

const QByteArray MemoLine =
    "IMG_0001.JPG|Exif|F=71/10|T=1/125|FL=56/1|LENS=36/1|ISO=100|FLASH=1|\r\n";

QImage viewfinderOf(QPoint origin)
{
    return xtest::screen().copy(Viewfinder.translated(origin));
}

// Lines of text: bands of at least four consecutive rows with ink (a frame's
// edge at the border is thinner).
int textBands(const QImage &viewfinder)
{
    int bands = 0, rows = 0;
    for (int y = 0; y <= viewfinder.height(); ++y) {
        bool ink = false;
        for (int x = 2; y < viewfinder.height() && x < viewfinder.width() - 2 && !ink; ++x)
            ink = !xtest::near(viewfinder.pixelColor(x, y), ViewfinderBack, 60);
        if (ink) {
            ++rows;
            continue;
        }
        if (rows >= 4)
            ++bands;
        rows = 0;
    }
    return bands;
}

// The JPEG with a comment segment that brings its length, with and without
// its Exif, into the same kilobyte, so that line 4 reads the same.
QByteArray pictureWithExif()
{
    const QByteArray exif = testing::ExifBytes::camera().segment();
    QByteArray jpeg = testing::withSegmentsAfterSoi(testing::plainJpeg(320, 240), exif);
    const int pad = int((1000 - jpeg.size() % 1024 + 1024) % 1024) + 1024 - 4;
    QByteArray comment("\xFF\xFE", 2);
    comment += char((pad + 2) >> 8);
    comment += char((pad + 2) & 0xff);
    comment += QByteArray(pad, ' ');
    return jpeg.left(2 + exif.size()) + comment + jpeg.mid(2 + exif.size());
}

bool holdsColour(const QImage &image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (xtest::near(image.pixelColor(x, y), colour, 30))
                return true;
    return false;
}

bool shows(QPoint origin, QColor colour)
{
    return xtest::waitUntil([&] {
        return xtest::near(xtest::screen().pixelColor(origin + xtest::LandscapeFrame), colour, 30);
    });
}

} // namespace

class XTestExif : public QObject
{
    Q_OBJECT

  private slots:
    void summaryMemorizedAndRecalledAfterTheExifIsGone()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("IMG_0001.JPG"));
        const QByteArray withExif = pictureWithExif();
        const QByteArray stripped = testing::withoutApp1(withExif);
        QCOMPARE(qRound(withExif.size() / 1024.0), qRound(stripped.size() / 1024.0));
        QFile out(picture);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(withExif) == withExif.size());
        out.close();
        QImage other(320, 240, QImage::Format_RGB32);
        other.fill(Green);
        QVERIFY(other.save(dir.filePath(QStringLiteral("IMG_0002.JPG")), "JPG"));

        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const QPoint origin = program.origin;
        xtest::click(origin + xtest::PlusButton);
        QVERIFY(shows(origin, Blue));

        // OK: five lines of text in the viewfinder, no lamps.
        xtest::click(origin + OkButton);
        const bool fiveLines =
            xtest::waitUntil([&] { return textBands(viewfinderOf(origin)) == 5; });
        const QImage shown = viewfinderOf(origin);
        if (!fiveLines)
            xtest::screen().save(QDir::temp().filePath(QStringLiteral("xtest_exif.png")));
        QVERIFY2(fiveLines, qPrintable(QStringLiteral("%1 bands").arg(textBands(shown))));

        // Memorized with a double click on the lit viewfinder.
        const QString memo = dir.filePath(QStringLiteral("Tarvo.det"));
        xtest::doubleClick(origin + Viewfinder.center());
        QVERIFY(xtest::waitUntil([&] {
            QFile f(memo);
            return f.open(QIODevice::ReadOnly) && f.readAll() == MemoLine;
        }));

        // An editor drops the Exif; the picture is shown anew, which empties
        // the viewfinder, and OK finds no details in it.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(stripped), stripped.size());
        out.close();
        xtest::click(origin + xtest::PlusButton);
        QVERIFY(shows(origin, Green));
        xtest::click(origin + MinusButton);
        QVERIFY(shows(origin, Blue));
        QCOMPARE(textBands(viewfinderOf(origin)), 0);
        xtest::click(origin + OkButton);
        QVERIFY(xtest::waitUntil([&] { return holdsColour(viewfinderOf(origin), MarkBorder); }));

        // Recall while the lamps blink: the same lines, pixel for pixel.
        xtest::doubleClick(origin + Viewfinder.center());
        // The pointer off the viewfinder, which then loses its white frame.
        xtest::run({"mousemove", "--sync", QString::number(origin.x() + 600),
                    QString::number(origin.y() + 450)});
        const bool same = xtest::waitUntil([&] { return viewfinderOf(origin) == shown; });
        if (!same) {
            xtest::screen().save(QDir::temp().filePath(QStringLiteral("xtest_exif.png")));
            shown.save(QDir::temp().filePath(QStringLiteral("xtest_exif_shown.png")));
        }
        QVERIFY(same);
    }
};

XTEST_MAIN(XTestExif)
#include "xtest_exif.moc"
