// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server with a 21:9 panorama, shows it with
// the real pointer and looks at the camera screen: the panorama keeps its
// shape, with the camera screen's grey above and below it.

#include <QTemporaryDir>
#include <QTest>

#include "xprogram.h"

class XTestPictureShape : public QObject
{
    Q_OBJECT

  private slots:
    void panoramaKeepsItsShapeOnTheCameraScreen()
    {
        QTemporaryDir dir;
        QImage picture(2520, 1080, QImage::Format_RGB32);
        picture.fill(QColor(0, 200, 0));
        QVERIFY(picture.save(dir.filePath("PIC00001.JPG"), "JPEG", 95));

        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const QPoint origin = program.origin;

        xtest::click(origin + xtest::PlusButton);
        // The landscape frame (1260, 2500, 2215 x 1655 twips: 84, 167, 148 x
        // 110 pixels) shows the panorama 148 x 63 pixels, centred: from
        // 23 pixels below its top.
        const QPoint frame = origin + QPoint(84, 167);
        const QPoint middle = frame + QPoint(74, 55);
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(middle), QColor(0, 200, 0));
                 }),
                 "the panorama did not reach the camera screen");
        const QImage shot = xtest::screen();
        int firstGreen = -1, lastGreen = -1;
        for (int y = 0; y < 110; ++y) {
            if (xtest::near(shot.pixelColor(middle.x(), frame.y() + y), QColor(0, 200, 0))) {
                if (firstGreen < 0)
                    firstGreen = y;
                lastGreen = y;
            }
        }
        const QString rows = QStringLiteral("green from row %1 to row %2 of the frame")
                                 .arg(firstGreen)
                                 .arg(lastGreen);
        QVERIFY2(qAbs(firstGreen - 23) <= 1 && qAbs(lastGreen - 85) <= 1, qPrintable(rows));
        // Above and below it the camera screen's grey; the picture's whole
        // width is used.
        for (const QPoint at : {frame + QPoint(74, 5), frame + QPoint(74, 104),
                                frame + QPoint(20, 12), frame + QPoint(120, 98)})
            QVERIFY(xtest::near(shot.pixelColor(at), QColor(128, 128, 128), 8));
        QVERIFY(xtest::near(shot.pixelColor(frame + QPoint(1, 55)), QColor(0, 200, 0)));
        QVERIFY(xtest::near(shot.pixelColor(frame + QPoint(146, 55)), QColor(0, 200, 0)));

        program.kill();
    }
};

XTEST_MAIN(XTestPictureShape)

#include "xtest_pictureshape.moc"
