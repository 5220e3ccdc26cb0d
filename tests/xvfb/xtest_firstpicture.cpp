// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started on a picture: the one named is on the camera
// screen from the first paint, sharp, and the neighbours are decoded ahead
// once it shows. A damaged picture says why in the frame; a folder shows
// no picture at start.

#include <QFile>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "xprogram.h"

namespace {

const QColor Red(220, 0, 0), Green(0, 200, 0), Blue(0, 0, 220);

// An 800 x 600 picture, `left` on its left half and `right` on its right,
// dated 2020 (a file changed just now is never kept).
bool writePicture(const QString &path, const QColor &left, const QColor &right)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(right);
    QPainter(&picture).fillRect(0, 0, 400, 600, left);
    if (!picture.save(path, "JPEG", 95))
        return false;
    const timespec times[2] = {{1580000000, 0}, {1580000000, 5}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Pixels along the middle row of the landscape frame that are neither
// colour: the width of the edge between the halves.
int edgeWidth(const QImage &screen, QPoint origin, const QColor &left, const QColor &right)
{
    int between = 0;
    const int y = origin.y() + 221;
    for (int x = origin.x() + 90; x < origin.x() + 226; ++x) {
        const QColor c = screen.pixelColor(x, y);
        if (!xtest::near(c, left, 40) && !xtest::near(c, right, 40))
            ++between;
    }
    return between;
}

} // namespace

class XTestFirstPicture : public QObject
{
    Q_OBJECT

  private slots:
    void thePictureNamedShowsSharpAndItsNeighboursAreDecodedAhead()
    {
        QTemporaryDir dir;
        QVERIFY(writePicture(dir.filePath("PIC00001.JPG"), Red, Red));
        QVERIFY(writePicture(dir.filePath("PIC00002.JPG"), Green, Blue));
        QVERIFY(writePicture(dir.filePath("PIC00003.JPG"), Red, Red));

        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvo.loader.debug=true"));
        program.process.setProcessEnvironment(env);
        QVERIFY2(program.start(dir.path(), {dir.filePath("PIC00002.JPG")}),
                 qPrintable(program.why));
        const QPoint origin = program.origin;
        // With the camera back: no other picture was there first.
        QVERIFY2(xtest::waitUntil([&] {
                     const QImage s = xtest::screen();
                     return xtest::near(s.pixelColor(origin + QPoint(100, 221)), Green) &&
                            xtest::near(s.pixelColor(origin + QPoint(215, 221)), Blue);
                 }),
                 "the picture named is not on the camera screen");
        // Drawn from a decode at the frame's size: the edge stays an edge.
        QVERIFY2(edgeWidth(xtest::screen(), origin, Green, Blue) <= 3, "the picture is blurred");

        QByteArray log;
        QVERIFY2(xtest::waitUntil([&] {
                     log += program.process.readAllStandardError();
                     return log.contains("decoded ahead: ") && log.contains("/PIC00003.JPG (kept)");
                 }),
                 "the next picture was not decoded ahead after the first showed");
        // JPEGs, the artwork and the window icon are read by their own
        // readers: no other image plugin installed is loaded to be asked.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.process.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QSet<QByteArray> plugins;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            if (line.contains("/imageformats/"))
                plugins.insert(line.mid(line.lastIndexOf('/') + 1));
        }
        QCOMPARE(plugins, QSet<QByteArray>{"libqjpeg.so"});
        program.kill();
    }

    // A picture that begins as a JPEG but is damaged further on opens the
    // window with no picture in the frame (the portrait frame says why).
    void aDamagedPictureNamedOpensTheWindowWithoutAPicture()
    {
        QTemporaryDir dir;
        QVERIFY(writePicture(dir.filePath("PIC00001.JPG"), Green, Blue));
        QFile f(dir.filePath("PIC00001.JPG"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(600));
        f.close();
        xtest::Program program;
        QVERIFY2(program.start(dir.path(), {dir.filePath("PIC00001.JPG")}),
                 qPrintable(program.why));
        QTest::qWait(500);
        // No picture in the frame: neither half's colour anywhere on its row.
        const QImage s = xtest::screen();
        for (int x = program.origin.x() + 90; x < program.origin.x() + 226; x += 4) {
            const QColor c = s.pixelColor(x, program.origin.y() + 221);
            QVERIFY(!xtest::near(c, Green, 40) && !xtest::near(c, Blue, 40));
        }
        program.kill();
    }
};

XTEST_MAIN(XTestFirstPicture)

#include "xtest_firstpicture.moc"
