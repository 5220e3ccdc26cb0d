// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server in a folder of pictures, presses
// the plus button with the real pointer and looks at the camera screen and
// the access lamp.

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "xprogram.h"

class XTestCamera : public QObject
{
    Q_OBJECT

  private slots:
    void plusShowsThePictureOnTheCameraScreen()
    {
        QTemporaryDir dir;
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(0, 200, 0));
        QVERIFY(picture.save(dir.filePath("PIC00001.JPG"), "JPEG", 95));

        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const QPoint origin = program.origin;
        const QImage before = xtest::screen();
        QVERIFY(xtest::near(before.pixelColor(origin + xtest::LandscapeFrame),
                            QColor(128, 128, 128), 8));
        QVERIFY(xtest::near(before.pixelColor(origin + QPoint(382, 192)), QColor(192, 0, 0), 8));

        // The plus button.
        xtest::click(origin + xtest::PlusButton);
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(origin + xtest::LandscapeFrame),
                                        QColor(0, 200, 0));
                 }),
                 "the picture did not reach the landscape frame");
        const QImage after = xtest::screen();
        // The portrait frame's own area outside the landscape frame stays grey.
        QVERIFY(xtest::near(after.pixelColor(origin + QPoint(150, 163)), QColor(128, 128, 128), 8));
        QVERIFY(xtest::near(after.pixelColor(origin + QPoint(382, 192)), QColor(192, 0, 0), 8));

        program.kill();
    }

    // The keyboard alone: the menu button has the focus at start, and Enter
    // clicks it, which shows the browser panel on its black backdrop.
    void enterOnTheFocusedMenuButtonShowsTheBrowser()
    {
        QTemporaryDir dir;
        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const QPoint origin = program.origin;
        const QString &id = program.id;
        // Right of the camera back: the desktop colour, until the backdrop
        // of the browser panel (7165, 2010, 1245 x 2775 twips) covers it.
        const QPoint backdrop = origin + QPoint(520, 300);
        QVERIFY(xtest::near(xtest::screen().pixelColor(backdrop), QColor(0, 128, 128), 8));

        xtest::run({"windowfocus", "--sync", id});
        xtest::run({"key", "Return"});
        QVERIFY2(xtest::waitUntil([&] {
                     return xtest::near(xtest::screen().pixelColor(backdrop), Qt::black, 8);
                 }),
                 "Enter did not open the browser panel");
        // The file list beside it is white.
        QVERIFY(xtest::near(xtest::screen().pixelColor(origin + QPoint(460, 200)), Qt::white, 8));

        program.kill();
    }
};

XTEST_MAIN(XTestCamera)

#include "xtest_camera.moc"
