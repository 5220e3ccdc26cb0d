// SPDX-License-Identifier: GPL-3.0-or-later
// Names shortened for a narrow list: two neighbours never look alike.
// Widths are counted in characters here; the lists measure with their font.

#include <QTest>

#include "browse/shortnames.h"

namespace {

qreal characters(const QString &s)
{
    return qreal(s.size());
}

bool hasHalfAPair(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && !(i + 1 < s.size() && s.at(i + 1).isLowSurrogate()))
            return true;
        if (s.at(i).isLowSurrogate() && !(i > 0 && s.at(i - 1).isHighSurrogate()))
            return true;
    }
    return false;
}

} // namespace

class TestShortNames : public QObject
{
    Q_OBJECT

  private slots:
    // Two neighbours in a list `room` characters wide, and what each shows.
    void neighboursStayApart_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("firstShown");
        QTest::addColumn<QString>("secondShown");
        const QList<
            std::tuple<const char *, const char *, const char *, int, const char *, const char *>>
            rows = {
                // Alike at the start: the end is kept.
                {"camera numbers", "P1015250.JPG", "P1015251.JPG", 9, "…5250.JPG", "…5251.JPG"},
                {"phone stamps", "IMG_20150410_102030.jpeg", "IMG_20150410_102031.jpeg", 12,
                 "…102030.jpeg", "…102031.jpeg"},
                {"different lengths", "IMG_20150410_102030.jpeg", "IMG_20150410_102030_1.jpeg", 12,
                 "…102030.jpeg", "…2030_1.jpeg"},
                {"extension only", "IMG_20150410_102030.jpeg", "IMG_20150410_102030.jpg", 10,
                 "…2030.jpeg", "…02030.jpg"},
                // Alike at the end: the start is kept, with the extension.
                {"shared end", "Beach at sunset.jpg", "City at sunset.jpg", 10, "Beach….jpg",
                 "City ….jpg"},
                {"folders alike at the end", "Beach 2015 summer", "Lakes 2015 summer", 8,
                 "Beach 2…", "Lakes 2…"},
                // Alike at the start, differing early enough: the usual form.
                {"start reaches the difference", "PIC00099 from the summer holiday.jpg",
                 "PIC00100 from the winter.jpg", 14, "PIC00099 ….jpg", "PIC00100 ….jpg"},
                // Alike at both ends: the difference between ellipses.
                {"alike at both ends", "Greece day 1 beach.jpg", "Greece day 2 beach.jpg", 10,
                 "…y 1 ….jpg", "…y 2 ….jpg"},
                {"folders alike at both ends", "Greece day 1 at the beach",
                 "Greece day 2 at the beach", 8, "…y 1 at…", "…y 2 at…"},
                // Names that fit stay whole.
                {"fits", "PIC00001.JPG", "PIC00002.JPG", 12, "PIC00001.JPG", "PIC00002.JPG"},
            };
        for (const auto &[tag, first, second, room, firstShown, secondShown] : rows)
            QTest::newRow(tag) << QString::fromUtf8(first) << QString::fromUtf8(second) << room
                               << QString::fromUtf8(firstShown) << QString::fromUtf8(secondShown);
    }

    void neighboursStayApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, room);
        QFETCH(QString, firstShown);
        QFETCH(QString, secondShown);
        // Each is the other's neighbour, above or below.
        const QString a = browse::shortName(first, QString(), second, room, characters);
        const QString b = browse::shortName(second, first, QString(), room, characters);
        QCOMPARE(a, firstShown);
        QCOMPARE(b, secondShown);
        QVERIFY(a != b);
        QVERIFY(a.size() <= room);
        QVERIFY(b.size() <= room);
    }

    // A name between two others stays apart from both, and the three shown
    // names fit, whichever way they are alike.
    void betweenTwoNeighbours()
    {
        const QStringList names = {QStringLiteral("IMG_20150410_102029.jpeg"),
                                   QStringLiteral("IMG_20150410_102030.jpeg"),
                                   QStringLiteral("IMG_20150410_102030_1.jpeg"),
                                   QStringLiteral("IMG_20150411_102030.jpeg")};
        for (int room = 7; room <= 20; ++room) {
            QStringList shown;
            for (qsizetype i = 0; i < names.size(); ++i)
                shown << browse::shortName(names[i], i > 0 ? names[i - 1] : QString(),
                                           i + 1 < names.size() ? names[i + 1] : QString(), room,
                                           characters);
            for (qsizetype i = 0; i < shown.size(); ++i) {
                QVERIFY2(shown[i].size() <= room, qPrintable(shown[i]));
                if (i > 0)
                    QVERIFY2(shown[i] != shown[i - 1],
                             qPrintable(QStringLiteral("%1: %2").arg(room).arg(shown[i])));
            }
        }
    }

    // Too narrow for anything but the ellipsis; characters beyond the
    // Basic Multilingual Plane are never cut in two.
    void edges()
    {
        QCOMPARE(browse::shortName(QStringLiteral("PIC00001.JPG"), {}, {}, 1, characters),
                 QStringLiteral("…"));
        QCOMPARE(browse::shortName(QStringLiteral("PIC00001.JPG"), {}, {}, 0, characters),
                 QStringLiteral("…"));
        const QString smiles = QString::fromUtf8("😀😀😀😀😀😀.jpg");
        const QString others = QString::fromUtf8("😀😀😀😀😀😁.jpg");
        for (int room = 1; room <= smiles.size(); ++room) {
            for (const QString &s : {browse::shortName(smiles, others, {}, room, characters),
                                     browse::shortName(smiles, {}, {}, room, characters),
                                     browse::shortName(others, smiles, {}, room, characters)}) {
                QVERIFY2(!hasHalfAPair(s), qPrintable(QStringLiteral("%1 in %2").arg(s).arg(room)));
                QVERIFY(s.size() <= std::max(room, 1));
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestShortNames)
#include "test_shortnames.moc"
