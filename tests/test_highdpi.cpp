// SPDX-License-Identifier: GPL-3.0-or-later
// The camera window on a high-DPI screen: the artwork is drawn from its
// double-size copy, so it is sharp, and every control still lies on its
// place on the artwork. ctest runs this at the scale factors 1, 1.25, 1.5
// and 2 (QT_SCALE_FACTOR).

#include <QTest>

#include "support/harness.h"

using namespace testing;
using app::Roriruv1;

namespace {

// Mean difference per channel of two images over a rectangle.
double meanDifference(const QImage &a, const QImage &b, const QRect &r)
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum +=
                qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
        }
    return sum / (3.0 * r.width() * r.height());
}

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

  private slots:
    void artworkIsSharpAndControlsOnTheirPlaces()
    {
        Harness h;
        Roriruv1 &w = h.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const qreal scale = w.devicePixelRatioF();
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.size(), (QSizeF(794, 547) * scale).toSize());
        const auto device = [scale](QPointF logical) { return (logical * scale).toPoint(); };

        // The maker's name under the screen, free of controls: the finest
        // detail of the artwork.
        const QRect patch(device({122, 310}), device({196, 336}));
        const QImage normal(QStringLiteral(":/resources/camera_back.jpg"));
        const QImage doubled(QStringLiteral(":/resources/camera_back@2x.jpg"));
        QCOMPARE(doubled.size(), normal.size() * 2);
        const QSize art = (QSizeF(normal.size()) * scale).toSize();
        if (scale == 1) {
            QCOMPARE(meanDifference(shot, normal, patch), 0.0);
        } else {
            // As sharp as the double-size drawing itself at this scale, and
            // much sharper than the design-size one blown up.
            const auto scaled = [art](const QImage &image) {
                return image.size() == art
                           ? image
                           : image.scaled(art, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            const QImage ideal = scaled(doubled);
            const double sharp = meanDifference(shot, ideal, patch);
            const double blown = meanDifference(scaled(normal), ideal, patch);
            qInfo("scale %.2f: %.2f levels from the sharp drawing, %.2f blown up", scale, sharp,
                  blown);
            QVERIFY2(sharp < 3 && sharp * 3 < blown,
                     qPrintable(QStringLiteral("%1 from the sharp drawing; blown up: %2")
                                    .arg(sharp)
                                    .arg(blown)));
        }

        // Controls on their places: the grey camera screen, the access lamp
        // on the grip, the light-cyan viewfinder panel, the menu button over
        // its white key, the help icon's yellow question mark.
        QVERIFY(near(shot.pixelColor(device({158, 221})), QColor(128, 128, 128)));
        QVERIFY(near(shot.pixelColor(device({382.5, 192.5})), QColor(192, 0, 0), 16));
        QVERIFY(near(shot.pixelColor(device({80, 100})), QColor(192, 255, 255)));
        QCOMPARE(w.Command1->geometry(), QRect(272, 124, 37, 13));
        QCOMPARE(w.Image3->geometry(), QRect(719, 15, 55, 51));
        QVERIFY(w.windowIcon().availableSizes().contains(QSize(64, 64)));
    }

    // The icons come in both sizes too.
    void iconsHaveDoubleSizeCopies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("window icon") << "window_icon";
        QTest::newRow("WIDE icon") << "wide_icon";
        QTest::newRow("help icon") << "help_icon";
    }
    void iconsHaveDoubleSizeCopies()
    {
        QFETCH(QString, name);
        const QImage normal(QStringLiteral(":/resources/%1.png").arg(name));
        const QImage doubled(QStringLiteral(":/resources/%1@2x.png").arg(name));
        QVERIFY(!normal.isNull());
        QCOMPARE(doubled.size(), normal.size() * 2);
        const app::Artwork art = app::loadArtwork(name + QStringLiteral(".png"));
        QCOMPARE(art.forRatio(1.0).size(), normal.size());
        QCOMPARE(art.forRatio(1.5).size(), doubled.size());
        QCOMPARE(art.forRatio(2.0).devicePixelRatio(), 2.0);
    }
};

QTEST_MAIN(TestHighDpi)
#include "test_highdpi.moc"
