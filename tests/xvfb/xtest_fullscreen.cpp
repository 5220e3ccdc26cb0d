// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server and opens the full-screen view with
// F11: a window that covers the screen and shows the picture fitted and
// centred on black; Right shows the next picture; 1 shows a fine
// checkerboard one picture pixel to one screen pixel; Escape goes back to
// the camera window on the last picture seen. Everything is measured in the
// screen's own pixels, so the test holds at any scale factor
// (QT_SCALE_FACTOR for both the program and the test).

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "xprogram.h"

namespace {

const QColor Green(0, 200, 0);
const QColor Blue(0, 0, 220);

bool writeFilled(const QString &path, QSize size, const QColor &colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "JPEG", 95);
}

// Black and white in squares of one pixel.
bool writeCheckerboard(const QString &path, QSize size)
{
    QImage picture(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = picture.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x + y) % 2 ? 255 : 0;
    }
    return picture.save(path, "JPEG", 100);
}

double scaleFactor()
{
    bool ok = false;
    const double s = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && s > 0 ? s : 1.0;
}

// The mean grey of a 16 x 16 block at `at`: a shrunk checkerboard is grey
// on the whole, whatever its single pixels are.
int meanGray(const QImage &shot, QPoint at)
{
    int sum = 0;
    for (int y = at.y(); y < at.y() + 16; ++y)
        for (int x = at.x(); x < at.x() + 16; ++x)
            sum += qGray(shot.pixel(x, y));
    return sum / 256;
}

// Every pixel of a 12 x 12 block at `at` differs strongly from its right
// and lower neighbours: a checkerboard drawn pixel for pixel.
bool checkerboardAt(const QImage &shot, QPoint at)
{
    for (int y = at.y(); y < at.y() + 12; ++y) {
        for (int x = at.x(); x < at.x() + 12; ++x) {
            const int here = qGray(shot.pixel(x, y));
            if (qAbs(here - qGray(shot.pixel(x + 1, y))) < 160 ||
                qAbs(here - qGray(shot.pixel(x, y + 1))) < 160)
                return false;
        }
    }
    return true;
}

} // namespace

class XTestFullScreen : public QObject
{
    Q_OBJECT

    QString m_id;

    void key(const QString &window, const QString &name)
    {
        xtest::run({"windowfocus", "--sync", window});
        xtest::run({"key", name});
    }

  private slots:
    void fullScreenViewShowsStepsZoomsAndReturns()
    {
        QTemporaryDir dir;
        // Larger than the screens the test runs on.
        QVERIFY(writeFilled(dir.filePath("A.jpg"), QSize(4000, 2000), Green));
        QVERIFY(writeFilled(dir.filePath("B.jpg"), QSize(1400, 2100), Blue));
        QVERIFY(writeCheckerboard(dir.filePath("C.jpg"), QSize(3000, 2000)));

        xtest::Program program;
        // Named on the command line, the first picture is shown at once.
        QVERIFY2(program.start(dir.path(), {dir.filePath("A.jpg")}), qPrintable(program.why));
        const double scale = scaleFactor();
        const QPoint frame = program.origin + (QPointF(xtest::LandscapeFrame) * scale).toPoint();
        QVERIFY(xtest::waitUntil(
            [&] { return xtest::near(xtest::screen().pixelColor(frame), Green, 40); }));

        key(program.id, "F11");
        const QString view = xtest::waitForWindow("^Tarvo full screen$");
        QVERIFY2(!view.isEmpty(), "F11 opened no full-screen view");
        const QSize screen = xtest::screen().size();
        QVERIFY(xtest::waitUntil([&] { return xtest::geometryOf(view) == QRect({0, 0}, screen); }));
        const int w = screen.width(), h = screen.height();

        // 2:1, fitted to the width and centred between black bands.
        const int band = (h - w / 2) / 2;
        QVERIFY(band > 8);
        QVERIFY2(xtest::waitUntil([&] {
                     const QImage shot = xtest::screen();
                     return xtest::near(shot.pixelColor(w / 2, h / 2), Green) &&
                            xtest::near(shot.pixelColor(w / 2, band + 4), Green) &&
                            xtest::near(shot.pixelColor(3, band + 4), Green) &&
                            xtest::near(shot.pixelColor(w / 2, band - 4), Qt::black, 8) &&
                            xtest::near(shot.pixelColor(w / 2, h - band + 4), Qt::black, 8);
                 }),
                 "the first picture is not fitted and centred");

        // Right: the portrait picture, fitted to the height, centred.
        key(view, "Right");
        const int side = (w - h * 2 / 3) / 2;
        QVERIFY2(xtest::waitUntil([&] {
                     const QImage shot = xtest::screen();
                     return xtest::near(shot.pixelColor(w / 2, h / 2), Blue) &&
                            xtest::near(shot.pixelColor(side + 4, 3), Blue) &&
                            xtest::near(shot.pixelColor(side - 4, h / 2), Qt::black, 8) &&
                            xtest::near(shot.pixelColor(w - side + 4, h / 2), Qt::black, 8);
                 }),
                 "Right did not show the next picture fitted");

        // The checkerboard: grey when fitted, its own pixels at 100%.
        key(view, "Right");
        QVERIFY2(xtest::waitUntil([&] {
                     return qAbs(meanGray(xtest::screen(), QPoint(w / 2, h / 2)) - 128) < 20;
                 }),
                 "the checkerboard is not shown fitted");
        QVERIFY(!checkerboardAt(xtest::screen(), QPoint(w / 2, h / 2)));
        key(view, "1");
        QVERIFY2(xtest::waitUntil([&] {
                     const QImage shot = xtest::screen();
                     return checkerboardAt(shot, QPoint(w / 2, h / 2)) &&
                            checkerboardAt(shot, QPoint(20, 20)) &&
                            checkerboardAt(shot, QPoint(w - 40, h - 40));
                 }),
                 "1 did not show the checkerboard pixel for pixel");

        // Escape: back to the camera, which shows the checkerboard (grey in
        // its small frame).
        key(view, "Escape");
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::run({"search", "--onlyvisible", "--name", "^Tarvo full screen$"})
                         .isEmpty();
                 }),
                 "Escape did not close the view");
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(frame), QColor(128, 128, 128),
                                        40);
                 }),
                 "the camera does not show the last picture seen");
        // And the camera has the keys again: Left shows the blue picture.
        key(program.id, "Left");
        QVERIFY2(xtest::waitUntil(
                     [&] { return xtest::near(xtest::screen().pixelColor(frame), Blue, 40); }),
                 "Left in the camera window did nothing");
        program.kill();
    }
};

XTEST_MAIN(XTestFullScreen)
#include "xtest_fullscreen.moc"
