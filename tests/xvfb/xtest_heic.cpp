// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server on a phone's folder that holds a
// HEIC picture of four coloured quarters, made by heif-enc or written as a
// phone's grid of tiles, and looks at the camera screen: each quarter in its
// place and colour.

#include <QTemporaryDir>
#include <QTest>

#include "support/harness.h"
#include "support/heicfiles.h"
#include "support/heicgrid.h"
#include "xprogram.h"

class XTestHeic : public QObject
{
    Q_OBJECT

    // Starts the program on `dir` and waits for the four quarters on the
    // camera screen.
    void showsQuarters(const QString &dir)
    {
        xtest::Program program;
        QVERIFY2(program.start(dir), qPrintable(program.why));
        xtest::click(program.origin + xtest::PlusButton);

        // The landscape frame: 148 x 110 pixels from (84, 167); a 4:3
        // picture fills it.
        const QPoint frame = program.origin + QPoint(84, 167);
        const QList<QPair<QPoint, QColor>> quarters = {
            {frame + QPoint(37, 27), QColor(220, 0, 0)},
            {frame + QPoint(111, 27), QColor(0, 200, 0)},
            {frame + QPoint(37, 82), QColor(0, 0, 220)},
            {frame + QPoint(111, 82), QColor(230, 220, 0)},
        };
        auto allRight = [&] {
            const QImage shot = xtest::screen();
            for (const auto &[at, colour] : quarters) {
                if (!xtest::near(shot.pixelColor(at), colour, 30))
                    return false;
            }
            return true;
        };
        if (!xtest::waitUntil(allRight)) {
            const QImage shot = xtest::screen();
            QStringList seen;
            for (const auto &[at, colour] : quarters)
                seen << shot.pixelColor(at).name();
            QFAIL(qPrintable(QStringLiteral("the quarters show ") + seen.join(' ')));
        }
        program.kill();
    }

  private slots:
    void heicPictureInItsColours()
    {
        QTemporaryDir dir;
        const QString jpeg = QDir(QDir::tempPath()).filePath(QStringLiteral("xtest_heic.jpg"));
        QVERIFY(testing::writeBytes(jpeg, testing::jpegOf(testing::quartersImage(640, 480))));
        const QString made =
            testing::heifEnc(jpeg, dir.filePath(QStringLiteral("IMG_0001.HEIC")), {"-q", "90"});
        QFile::remove(jpeg);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        showsQuarters(dir.path());
    }

    // A phone's grid: 3 x 2 tiles of 256, cut to 640 x 480.
    void gridPictureInItsColours()
    {
        QTemporaryDir dir;
        testing::HeicGridOptions o;
        o.tile = QSize(256, 256);
        const QByteArray grid = testing::encodeHeicGrid(testing::quartersImage(640, 480), o);
        QVERIFY(testing::writeBytes(dir.filePath(QStringLiteral("IMG_0001.HEIC")), grid));
        showsQuarters(dir.path());
    }
};

XTEST_MAIN(XTestHeic)

#include "xtest_heic.moc"
