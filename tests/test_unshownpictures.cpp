// SPDX-License-Identifier: GPL-3.0-or-later
// A file of the picture list that cannot be shown says why, where its
// picture would be: on the camera screen, in the zoom window and in its
// multi-view cell; the title line still names it.

#include <QBuffer>
#include <QTest>

#include "app/widgets/controls.h"
#include "support/contrast.h"
#include "support/harness.h"
#include "support/hugepictures.h"
#include "support/unreadablefolder.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;
using app::Roriruv1;

namespace {

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A JPEG's start that ends inside its frame header.
QByteArray cutJpeg()
{
    return QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
                      "\xFF\xC0\x00\x11\x08\x00",
                      27);
}

// The dark plate of a reason in a picture of its box, and the light pixels
// of the text on it.
struct ReasonPixels {
    int text = 0;
    int plate = 0;
};
ReasonPixels reasonPixels(const QImage &shot)
{
    ReasonPixels found;
    QRect plate;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) {
                ++found.plate;
                plate |= QRect(x, y, 1, 1);
            }
        }
    }
    for (int y = plate.top(); y <= plate.bottom(); ++y) {
        for (int x = plate.left(); x <= plate.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) > 150)
                ++found.text;
        }
    }
    return found;
}

} // namespace

class TestUnshownPictures : public QObject
{
    Q_OBJECT

  private slots:
    void reasonWhereThePictureWouldBe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("place");

        struct Bad {
            const char *row;
            QString name;
            QByteArray bytes;
            bool unreadable;
            QString reason;
        };
        QByteArray good;
        {
            Harness scratch;
            QVERIFY(writeJpeg(scratch.picture("g.jpg"), 64, 48));
            good = readBytes(scratch.picture("g.jpg"));
        }
        const QList<Bad> bad = {
            {"text named .jpg", "notes.jpg", "Nothing but text.\n", false, "Not a picture"},
            {"empty", "empty.jpg", QByteArray(), false, "Empty file"},
            {"cut-short JPEG", "cut.jpg", cutJpeg(), false, "JPEG picture is damaged"},
            {"huge JPEG", "huge.jpg", jpegClaiming(QSize(40000, 40000), false), false,
             QStringLiteral("Too large to show: 40000 \u00D7 40000")},
            {"PNG named .jpg", "png.jpg", pngBytes(), false, "A PNG picture, not a JPEG"},
            {"unreadable", "locked.jpg", good, true, "Unreadable: Permission denied"},
        };
        for (const Bad &b : bad) {
            for (const char *place : {"camera screen", "zoom", "multi view"})
                QTest::addRow("%s, %s", b.row, place)
                    << b.name << b.bytes << b.unreadable << b.reason << QString::fromLatin1(place);
        }
    }

    void reasonWhereThePictureWouldBe()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unreadable);
        QFETCH(QString, reason);
        QFETCH(QString, place);

        Harness h;
        QVERIFY(writeBytes(h.picture(name), bytes));
        // Made before the window, so that its decoding threads cannot read
        // the file either.
        std::unique_ptr<UnreadableFolder> locked;
        if (unreadable) {
            locked = std::make_unique<UnreadableFolder>(h.picture(name));
            if (!locked->isActive())
                QSKIP(qPrintable(locked->why()));
        }
        Roriruv1 &w = h.start();
        w.show();
        w.state.CurrentIndex = -1;
        w.Command2_Click(0);
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        // The title line names the file as for any picture.
        QVERIFY2(w.Label3->caption().startsWith(name.section(QLatin1Char('.'), 0, 0) + ' '),
                 qPrintable(w.Label3->caption()));
        QVERIFY(w.state.PictureShown);

        app::ImageBox *box = nullptr;
        if (place == QLatin1String("camera screen")) {
            box = w.Image1;
            QCOMPARE(w.Image2->reason(), QString());
        } else if (place == QLatin1String("zoom")) {
            w.Command6_Click();
            QVERIFY(w.Zoomed && w.Zoomed->isVisible());
            box = w.Zoomed->Image1;
        } else {
            w.Command8_Click();
            QVERIFY(w.MultiView);
            box = w.MultiView->Image2[0];
            QCOMPARE(w.MultiView->Image1[0]->reason(), QString());
            QCOMPARE(w.MultiView->Label1[0]->caption(), name.left(8));
        }
        QVERIFY(box->picture().isNull());
        QCOMPARE(box->reason(), reason);
        QCOMPARE(box->accessibleDescription(), reason);

        // Drawn: light text on a dark plate.
        const QImage shot = box->grab().toImage();
        const ReasonPixels pixels = reasonPixels(shot);
        QVERIFY2(pixels.text > 15, qPrintable(QString::number(pixels.text)));
        QVERIFY2(pixels.plate > pixels.text, qPrintable(QString::number(pixels.plate)));
    }

    // The next picture that loads takes the reason's place.
    void pictureAfterAReasonShowsNoReason()
    {
        Harness h;
        QVERIFY(writeBytes(h.picture("A.jpg"), "not a picture"));
        QVERIFY(writeJpeg(h.picture("B.jpg"), 64, 48));
        Roriruv1 &w = h.start();
        w.state.CurrentIndex = -1;
        const QString ownDescription = w.Image1->accessibleDescription();
        w.Command2_Click(0);
        QCOMPARE(w.Image1->reason(), QStringLiteral("Not a picture"));
        w.Command2_Click(0);
        QCOMPARE(w.Image1->reason(), QString());
        // Without a reason the box says again what it is.
        QCOMPARE(w.Image1->accessibleDescription(), ownDescription);
        QCOMPARE(w.Image2->reason(), QString());
        QVERIFY(!w.Image2->picture().isNull());
        w.Command2_Click(1);
        QCOMPARE(w.Image1->reason(), QStringLiteral("Not a picture"));
        QVERIFY(w.Image2->picture().isNull());
    }
};

QTEST_MAIN(TestUnshownPictures)
#include "test_unshownpictures.moc"
