// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server, shows a picture with the plus
// button, then opens the Zoomed Picture and the Multi View windows with the
// real pointer and measures them on the screen. The viewer windows have no
// title, so they are found among the program's windows by their size.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "xprogram.h"

namespace {

struct Geometry {
    QString id;
    QRect rect;
};

QList<Geometry> visibleWindowsOf(qint64 pid)
{
    QList<Geometry> found;
    for (const QString &id : xtest::visibleWindowsOf(pid))
        found << Geometry{id, xtest::geometryOf(id)};
    return found;
}

bool windowOfSize(qint64 pid, QSize size, QRect *rect)
{
    for (const Geometry &g : visibleWindowsOf(pid)) {
        if (g.rect.size() == size) {
            *rect = g.rect;
            return true;
        }
    }
    return false;
}

} // namespace

class XTestViewers : public QObject
{
    Q_OBJECT

  private slots:
    void zoomAndMultiViewOpenAtTheirSizes()
    {
        QTemporaryDir dir;
        const QColor green(0, 200, 0);
        for (int i = 1; i <= 3; ++i) {
            QImage picture(800, 600, QImage::Format_RGB32);
            picture.fill(green);
            QVERIFY(picture.save(dir.filePath(QStringLiteral("PIC0000%1.JPG").arg(i)), "JPEG", 95));
        }

        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const qint64 pid = program.process.processId();
        const QPoint origin = program.origin;

        // The plus button, then the zoom button (3435, 735, 525 x 195 twips).
        xtest::click(origin + xtest::PlusButton);
        QVERIFY(xtest::waitUntil([&] {
            return xtest::near(xtest::screen().pixelColor(origin + xtest::LandscapeFrame), green);
        }));
        xtest::click(origin + QPoint(246, 55));

        // Picture only, landscape: 6325 x 4665 twips at (720, 1905).
        QRect zoom;
        QVERIFY2(xtest::waitUntil([&] { return windowOfSize(pid, QSize(422, 311), &zoom); }),
                 "no zoom window of 422 x 311 pixels");
        QCOMPARE(zoom.topLeft(), origin + QPoint(48, 127));
        QVERIFY(xtest::waitUntil(
            [&] { return xtest::near(xtest::screen().pixelColor(zoom.center()), green); }));
        // Its one-pixel border.
        QVERIFY(
            xtest::near(xtest::screen().pixelColor(zoom.left(), zoom.center().y()), Qt::black, 8));

        // The multi view button (4995, 735): nine slots, three pictures.
        xtest::click(origin + QPoint(350, 55));
        QRect multi;
        QVERIFY2(xtest::waitUntil([&] { return windowOfSize(pid, QSize(366, 407), &multi); }),
                 "no multi view window of 366 x 407 pixels");
        QCOMPARE(multi.topLeft(), origin + QPoint(411, 127));
        // Cell 0's landscape slot at (90, 270) twips shows the first picture;
        // cell 5 is empty and shows the window's colour.
        const QPoint inCell0 = multi.topLeft() + QPoint(1 + 6 + 56, 1 + 18 + 42);
        const QPoint inCell5 = multi.topLeft() + QPoint(1 + 248 + 56, 1 + 150 + 42);
        QVERIFY(xtest::waitUntil(
            [&] { return xtest::near(xtest::screen().pixelColor(inCell0), green); }));
        QVERIFY(xtest::near(xtest::screen().pixelColor(inCell5), QColor(255, 224, 192), 8));

        // A left click on a slot closes the multi view; one on the zoom
        // image closes the zoom window.
        xtest::click(inCell0);
        QVERIFY2(xtest::waitUntil([&] { return !windowOfSize(pid, QSize(366, 407), &multi); }),
                 "the multi view stayed open");
        xtest::click(zoom.topLeft() + QPoint(30, 200));
        QVERIFY2(xtest::waitUntil([&] { return !windowOfSize(pid, QSize(422, 311), &zoom); }),
                 "the zoom window stayed open");

        program.kill();
    }

    // Pressed again near the folder's end while it is open, the multi view
    // holds only the new pictures: the cells past the end are empty, and no
    // earlier landscape picture stays around a new portrait one.
    void multiViewPressedAgainHoldsOnlyTheNewPictures()
    {
        // Ten pictures: eight landscape ones in alternating colours, then
        // two portrait ones.
        QTemporaryDir dir;
        const QColor colours[10] = {QColor(0, 200, 0),  QColor(200, 0, 0), QColor(0, 200, 0),
                                    QColor(200, 0, 0),  QColor(0, 200, 0), QColor(200, 0, 0),
                                    QColor(0, 200, 0),  QColor(200, 0, 0), QColor(0, 0, 220),
                                    QColor(220, 220, 0)};
        for (int i = 0; i < 10; ++i) {
            QImage picture(i < 8 ? QSize(800, 600) : QSize(600, 800), QImage::Format_RGB32);
            picture.fill(colours[i]);
            QVERIFY(picture.save(
                dir.filePath(QStringLiteral("PIC%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0'))),
                "JPEG", 95));
        }
        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const qint64 pid = program.process.processId();
        const QPoint origin = program.origin;

        // Cells in twips: landscape slot, portrait slot and name label, each
        // by its top-left corner; in pixels a fifteenth, inside the border.
        struct Cell {
            QPoint landscape, portrait, label;
        };
        const Cell cells[9] = {
            {{90, 270}, {315, 45}, {300, 1770}},        {{1905, 270}, {2100, 60}, {2100, 1770}},
            {{3720, 270}, {3930, 60}, {3900, 1770}},    {{90, 2250}, {300, 2040}, {300, 3750}},
            {{1905, 2250}, {2130, 2040}, {2100, 3750}}, {{3720, 2250}, {3930, 2040}, {3930, 3750}},
            {{90, 4290}, {300, 4080}, {270, 5790}},     {{1905, 4290}, {2100, 4080}, {2100, 5790}},
            {{3720, 4290}, {3930, 4080}, {3930, 5790}},
        };
        const QColor window(255, 224, 192);
        QRect multi;
        const auto at = [&](QPoint twips, QPoint offset) {
            return multi.topLeft() + QPoint(1, 1) + twips / 15 + offset;
        };
        const auto pixel = [](QPoint p) { return xtest::screen().pixelColor(p); };

        // The multi view on the first nine pictures.
        xtest::click(origin + QPoint(350, 55));
        QVERIFY2(xtest::waitUntil([&] { return windowOfSize(pid, QSize(366, 407), &multi); }),
                 "no multi view window");
        QVERIFY(xtest::waitUntil([&] {
            return xtest::near(pixel(at(cells[7].landscape, QPoint(56, 42))), colours[7]);
        }));

        // Plus nine times: the ninth picture, the first portrait one.
        for (int i = 0; i < 9; ++i) {
            xtest::click(origin + xtest::PlusButton);
            QVERIFY2(xtest::waitUntil([&] {
                         return xtest::near(pixel(origin + xtest::LandscapeFrame), colours[i]);
                     }),
                     qPrintable(QStringLiteral("picture %1 not shown").arg(i + 1)));
        }

        // Again: pictures 9 and 10 in cells 0 and 1, portrait.
        xtest::click(origin + QPoint(350, 55));
        QVERIFY(xtest::waitUntil([&] {
            return windowOfSize(pid, QSize(366, 407), &multi) &&
                   xtest::near(pixel(at(cells[1].portrait, QPoint(42, 56))), colours[9]);
        }));
        QVERIFY(xtest::near(pixel(at(cells[0].portrait, QPoint(42, 56))), colours[8]));
        const QImage screen = xtest::screen();
        for (int k = 0; k < 9; ++k) {
            // Left of the portrait slot, inside the landscape slot: empty in
            // every cell; the middle of the cell too past the end.
            const QPoint landscapeOnly = at(cells[k].landscape, QPoint(4, 42));
            QVERIFY2(xtest::near(screen.pixelColor(landscapeOnly), window, 8),
                     qPrintable(QStringLiteral("cell %1 keeps an earlier picture").arg(k)));
            if (k < 2)
                continue;
            QVERIFY2(
                xtest::near(screen.pixelColor(at(cells[k].landscape, QPoint(56, 42))), window, 8),
                qPrintable(QStringLiteral("cell %1 is not empty").arg(k)));
            // Its name label: no ink.
            const QRect label(at(cells[k].label, QPoint(0, 0)), QSize(87, 17));
            for (int y = label.top(); y <= label.bottom(); ++y)
                for (int x = label.left(); x <= label.right(); ++x)
                    QVERIFY2(screen.pixelColor(x, y).lightness() > 150,
                             qPrintable(QStringLiteral("cell %1 keeps a name").arg(k)));
        }

        program.kill();
    }
};

XTEST_MAIN(XTestViewers)

#include "xtest_viewers.moc"
