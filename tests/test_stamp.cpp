// SPDX-License-Identifier: GPL-3.0-or-later
// Date stamps and title lines in the user's regional format.

#include <QtTest>

#include "browse/titleline.h"

class TestStamp : public QObject
{
    Q_OBJECT

  private slots:
    void formatStamp_data();
    void formatStamp();
    void titleLine_data();
    void titleLine();
};

// Each row pairs a locale name with a local time and the exact stamp expected. All rows but the
// last use the same day, so only the locale and the time of day change the text.
void TestStamp::formatStamp_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("stamp");

    const QDate day(1998, 10, 29);
    QTest::newRow("US afternoon") << "en_US" << QDateTime(day, QTime(14, 5, 9))
                                  << "10/29/98 2:05:09 PM";
    QTest::newRow("US just after midnight")
        << "en_US" << QDateTime(day, QTime(0, 0, 1)) << "10/29/98 12:00:01 AM";
    // A time of exactly 00:00:00 drops the time part. The next row shows that half a second past
    // midnight still counts as midnight, because milliseconds are not compared.
    QTest::newRow("US midnight gives the date alone")
        << "en_US" << QDateTime(day, QTime(0, 0)) << "10/29/98";
    QTest::newRow("milliseconds do not count")
        << "en_US" << QDateTime(day, QTime(0, 0, 0, 500)) << "10/29/98";
    QTest::newRow("German") << "de_DE" << QDateTime(day, QTime(14, 5, 9)) << "29.10.98 14:05:09";
    // Unlike the US and German rows, the French short date keeps all four year digits.
    QTest::newRow("French, four-digit year")
        << "fr_FR" << QDateTime(day, QTime(14, 5, 9)) << "29/10/1998 14:05:09";
    // The zone leads the time format in Chinese and follows quoted text in
    // Canadian French.
    QTest::newRow("zone first") << "zh_CN" << QDateTime(day, QTime(14, 5, 9))
                                << "1998/10/29 14:05:09";
    QTest::newRow("quoted text kept")
        << "fr_CA" << QDateTime(day, QTime(14, 5, 9)) << "1998-10-29 14 h 05 min 09 s";
    // A default-constructed QDateTime is invalid and must give an empty stamp.
    QTest::newRow("invalid time") << "en_US" << QDateTime() << "";
}

void TestStamp::formatStamp()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, time);
    QFETCH(QString, stamp);
    // The QLocale is built from the row's name, so the result depends on the row and not on the
    // machine's own locale.
    QCOMPARE(browse::formatStamp(time, QLocale(locale)), stamp);
}

void TestStamp::titleLine_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QString>("title");

    const QDateTime changed(QDate(1998, 10, 29), QTime(14, 5, 9));
    const QDateTime midnight(QDate(1998, 10, 29), QTime(0, 0));
    QTest::newRow("camera name") << "PIC00012.JPG" << changed << "PIC00012 10/29/98 2:05:09 PM";
    // The title keeps the name only up to its first dot, so a.b.jpg gives "a", not "a.b".
    QTest::newRow("several dots") << "a.b.jpg" << changed << "a 10/29/98 2:05:09 PM";
    QTest::newRow("no dot") << "picture" << changed << "picture 10/29/98 2:05:09 PM";
    // A name that starts with a dot keeps nothing, which leaves only the separating space before
    // the stamp.
    QTest::newRow("leading dot") << ".hidden.jpg" << changed << " 10/29/98 2:05:09 PM";
    QTest::newRow("space in the name") << "my pic.jpg" << midnight << "my pic 10/29/98";
}

void TestStamp::titleLine()
{
    QFETCH(QString, fileName);
    QFETCH(QDateTime, modified);
    QFETCH(QString, title);
    // en_US is fixed so these titles match the US rows of formatStamp, including the midnight rule
    // in the last row.
    QCOMPARE(browse::titleLineText(fileName, modified, QLocale(QStringLiteral("en_US"))), title);
}

QTEST_GUILESS_MAIN(TestStamp)
#include "test_stamp.moc"
