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
    const QString ids = xtest::run({"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString &id : ids.split('\n', Qt::SkipEmptyParts)) {
        const QString shell = xtest::run({"getwindowgeometry", "--shell", id});
        int x = 0, y = 0, w = 0, h = 0;
        for (const QString &line : shell.split('\n')) {
            const QString value = line.section('=', 1);
            if (line.startsWith("X="))
                x = value.toInt();
            else if (line.startsWith("Y="))
                y = value.toInt();
            else if (line.startsWith("WIDTH="))
                w = value.toInt();
            else if (line.startsWith("HEIGHT="))
                h = value.toInt();
        }
        found << Geometry{id, QRect(x, y, w, h)};
    }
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

        QProcess program;
        QVERIFY(xtest::startIn(program, dir.path()));
        const qint64 pid = program.processId();

        QPoint origin;
        QString id;
        QVERIFY2(xtest::waitForCamera(&origin, &id), "the camera window did not appear");
        QVERIFY(xtest::waitForCameraBack(origin));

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
        QVERIFY(xtest::waitUntil([&] {
            return xtest::near(xtest::screen().pixelColor(zoom.center()), green);
        }));
        // Its one-pixel border.
        QVERIFY(xtest::near(xtest::screen().pixelColor(zoom.left(), zoom.center().y()), Qt::black, 8));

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
        QVERIFY(xtest::waitUntil([&] {
            return xtest::near(xtest::screen().pixelColor(inCell0), green);
        }));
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
        program.waitForFinished();
    }
};

XTEST_MAIN(XTestViewers)

#include "xtest_viewers.moc"
