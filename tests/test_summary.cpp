// SPDX-License-Identifier: GPL-3.0-or-later
// The five-line exposure summary: rows, camera models, rounding, locale and
// the values that cannot be computed.

#include "details/summary.h"

#include <QtTest>

#include <cmath>
#include <limits>

using Rows = QMap<int, QByteArray>;

namespace {

// English (United States) keeps a decimal point in the zoom factor; commaLocale checks the German
// comma.
const QLocale English(QLocale::English, QLocale::UnitedStates);
// 128.5 KiB: the size line divides by 1024 and rounds half to even, so 128.5 shows as 128.
constexpr qint64 WorkedLength = 128 * 1024 + 512;
// lengthOf turns any negative length into an empty optional, which the size line shows as "?".
constexpr qint64 UnknownLength = -1;

// The details list of the worked example, with some rows replaced. An empty
// replacement for a row past the others shortens the list to that row.
QList<QByteArray> detailsRows(const Rows &changes, int count = 27)
{
    // Row 0 is "picture" and every other row reads "rN=x", except the rows the summary reads.
    // Those are then set to the worked values. changes overwrite rows by index, so each key must
    // be below count.
    QList<QByteArray> rows;
    for (int i = 0; i < count; ++i)
        rows << (i == 0 ? QByteArray("picture") : "r" + QByteArray::number(i) + "=x");
    rows[2] = "r2=8000";
    rows[3] = "r3=0";
    rows[4] = "r4=2";
    rows[9] = "r9=F5.6";
    rows[12] = "r12=DCHT";
    rows[26] = "r26=547";
    for (auto it = changes.begin(); it != changes.end(); ++it)
        rows[it.key()] = it.value();
    return rows;
}

QString caption(const QStringList &lines)
{
    // The expected captions join their five lines with CRLF, as buildSummary is expected to.
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<qint64> lengthOf(qint64 length)
{
    return length < 0 ? std::nullopt : std::optional<qint64>(length);
}

} // namespace

class TestSummary : public QObject
{
    Q_OBJECT

  private slots:
    void summary_data();
    void summary();
    void shortAndEmptyLists_data();
    void shortAndEmptyLists();
    void commaLocale_data();
    void commaLocale();
    void leadingNumber_data();
    void leadingNumber();
    void roundToInt16_data();
    void roundToInt16();
};

void TestSummary::summary_data()
{
    QTest::addColumn<Rows>("changes");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QStringList>("expected");

    const QStringList worked{"r9=F5.6", "Shutter= 1/125", "Zoom= 56mm-1.5x", " HQ - Kb  128",
                             "Flash = NO"};
    // with() replaces one line of the worked caption, numbered from 1.
    auto with = [&worked](int line, const QString &text) {
        QStringList lines = worked;
        lines[line - 1] = text;
        return lines;
    };

    QTest::newRow("worked example") << Rows{} << WorkedLength << worked;

    // Camera models and zoom positions.
    QTest::newRow("DCHC") << Rows{{12, "r12=DCHC"}} << WorkedLength << with(3, "Zoom= 77mm-1.5x");
    // The factor is cut to one decimal and keeps ".0". The next row's factor of exactly 3 drops
    // the decimals.
    QTest::newRow("DCHT at 1332, factor cut")
        << Rows{{26, "r26=1332"}} << WorkedLength << with(3, "Zoom= 110mm-3.0x");
    QTest::newRow("DCHC at 1332, whole factor")
        << Rows{{12, "r12=DCHC"}, {26, "r26=1332"}} << WorkedLength << with(3, "Zoom= 150mm-3x");
    // The factor is cut, not rounded, so 2.9x does not become 3.0x.
    QTest::newRow("DCHT at 1288, cut not rounded")
        << Rows{{26, "r26=1288"}} << WorkedLength << with(3, "Zoom= 107mm-2.9x");
    QTest::newRow("DCHT at 257, base focal length")
        << Rows{{26, "r26=257"}} << WorkedLength << with(3, "Zoom= 36mm-1x");
    // The model code is taken from the last four characters of row 12. "Camera DCHT" and the bare
    // "DCHT" both match, while "dcht", "XYZW" and the three-character "CHT" do not.
    QTest::newRow("model code at the row's end")
        << Rows{{12, "r12=Camera DCHT"}} << WorkedLength << worked;
    QTest::newRow("row 12 is just the code") << Rows{{12, "DCHT"}} << WorkedLength << worked;
    QTest::newRow("lower-case model code")
        << Rows{{12, "r12=dcht"}} << WorkedLength << with(3, "Zoom= mm-x");
    QTest::newRow("other model code")
        << Rows{{12, "r12=XYZW"}} << WorkedLength << with(3, "Zoom= mm-x");
    QTest::newRow("row 12 shorter than a code")
        << Rows{{12, "CHT"}} << WorkedLength << with(3, "Zoom= mm-x");
    // For an unknown model, row 26 is never read, so even a bad zoom position leaves "mm-x"
    // without "?".
    QTest::newRow("unknown model ignores a bad zoom position")
        << Rows{{12, "r12=XYZW"}, {26, "r26=abc"}} << WorkedLength << with(3, "Zoom= mm-x");
    QTest::newRow("focal length rounds to 0")
        << Rows{{26, "r26=-266"}} << WorkedLength << with(3, "Zoom= 0mm-0x");
    QTest::newRow("negative focal length")
        << Rows{{26, "r26=-400"}} << WorkedLength << with(3, "Zoom= -9mm--0.x");

    // Shutter: halves go to the even neighbour.
    QTest::newRow("exposure 80000")
        << Rows{{2, "r2=80000"}} << WorkedLength << with(2, "Shutter= 1/12");
    QTest::newRow("exposure 16000")
        << Rows{{2, "r2=16000"}} << WorkedLength << with(2, "Shutter= 1/62");
    QTest::newRow("exposure 2000000")
        << Rows{{2, "r2=2000000"}} << WorkedLength << with(2, "Shutter= 1/0");
    QTest::newRow("exposure 31, largest denominator")
        << Rows{{2, "r2=31"}} << WorkedLength << with(2, "Shutter= 1/32258");
    // The sign is kept: -8000 gives -125.
    QTest::newRow("negative exposure")
        << Rows{{2, "r2=-8000"}} << WorkedLength << with(2, "Shutter= 1/-125");
    // 1000000 / 8000.5 is 124.99, which rounds to 125.
    QTest::newRow("exposure with decimals")
        << Rows{{2, "r2=8000.5"}} << WorkedLength << with(2, "Shutter= 1/125");
    // Only the leading number is read, so "8000us" counts as 8000.
    QTest::newRow("exposure with unit")
        << Rows{{2, "r2=8000us"}} << WorkedLength << with(2, "Shutter= 1/125");

    // Rows without "=" are their own value.
    QTest::newRow("rows 2 and 26 without =")
        << Rows{{2, "8000"}, {26, "  547"}} << WorkedLength << worked;
    // The value starts after the first "=", so "=8000" is not a number.
    QTest::newRow("value after the first =")
        << Rows{{2, "r2==8000"}} << WorkedLength << with(2, "Shutter= 1/?");

    // File size: rounded, halves to even.
    QTest::newRow("length 512") << Rows{} << qint64(512) << with(4, " HQ - Kb  0");
    QTest::newRow("length 513") << Rows{} << qint64(513) << with(4, " HQ - Kb  1");
    QTest::newRow("length 1536") << Rows{} << qint64(1536) << with(4, " HQ - Kb  2");
    QTest::newRow("length 2560") << Rows{} << qint64(2560) << with(4, " HQ - Kb  2");
    QTest::newRow("empty file") << Rows{} << qint64(0) << with(4, " HQ - Kb  0");

    // Quality and flash.
    QTest::newRow("SQ") << Rows{{4, "r4=1"}} << WorkedLength << with(4, " SQ - Kb  128");
    QTest::newRow("SHQ") << Rows{{4, "r4=3"}} << WorkedLength << with(4, " SHQ- Kb  128");
    // A row 4 other than 1, 2 or 3 shows its whole text in place of the quality.
    QTest::newRow("row 4 not 1 to 3")
        << Rows{{4, "r4=7"}} << WorkedLength << with(4, "r4=7 Kb  128");
    // An empty row 4 leaves no quality text at all, so the line begins with " Kb".
    QTest::newRow("empty row 4") << Rows{{4, ""}} << WorkedLength << with(4, " Kb  128");
    QTest::newRow("flash fired") << Rows{{3, "r3=1"}} << WorkedLength << with(5, "Flash = YES");
    // A flash row ending in 0 reads as no flash, even with a 1 before it.
    QTest::newRow("flash row ending in 0") << Rows{{3, "r3=10"}} << WorkedLength << worked;
    QTest::newRow("empty flash row") << Rows{{3, ""}} << WorkedLength << worked;

    // Row 9 is shown as it is, Latin-1.
    QTest::newRow("row 9 in Latin-1")
        << Rows{{9, "r9=\xe9t\xe9"}} << WorkedLength << with(1, QString::fromUtf8("r9=été"));
    // Row 9 becomes the first line unchanged, so an empty row gives an empty line.
    QTest::newRow("empty row 9") << Rows{{9, ""}} << WorkedLength << with(1, "");

    // Values that cannot be computed are shown as "?".
    QTest::newRow("exposure 0") << Rows{{2, "r2=0"}} << WorkedLength << with(2, "Shutter= 1/?");
    QTest::newRow("exposure 0.0") << Rows{{2, "r2=0.0"}} << WorkedLength << with(2, "Shutter= 1/?");
    QTest::newRow("exposure empty") << Rows{{2, "r2="}} << WorkedLength << with(2, "Shutter= 1/?");
    QTest::newRow("exposure not a number")
        << Rows{{2, "r2=abc"}} << WorkedLength << with(2, "Shutter= 1/?");
    // 1000000 / 30 is 33333.3, above 32767. -30 likewise gives -33333, below -32768. Both fail to
    // fit in 16 bits and show "?".
    QTest::newRow("exposure 30, beyond 16 bits")
        << Rows{{2, "r2=30"}} << WorkedLength << with(2, "Shutter= 1/?");
    QTest::newRow("exposure -30, beyond 16 bits")
        << Rows{{2, "r2=-30"}} << WorkedLength << with(2, "Shutter= 1/?");
    QTest::newRow("zoom position not a number")
        << Rows{{26, "r26=abc"}} << WorkedLength << with(3, "Zoom= ?mm-?x");
    QTest::newRow("zoom position empty")
        << Rows{{26, "r26="}} << WorkedLength << with(3, "Zoom= ?mm-?x");
    // Here the focal length, not the factor, fails to fit in 16 bits, and both numbers show "?".
    QTest::newRow("focal length beyond 16 bits")
        << Rows{{26, "r26=1000000"}} << WorkedLength << with(3, "Zoom= ?mm-?x");
    // 32767 × 1024 + 511 gives 32767.499, which rounds to 32767. One byte more gives 32767.5,
    // which rounds to the even 32768 and no longer fits.
    QTest::newRow("largest size") << Rows{} << qint64(32767) * 1024 + 511
                                  << with(4, " HQ - Kb  32767");
    QTest::newRow("size rounds beyond 16 bits")
        << Rows{} << qint64(32767) * 1024 + 512 << with(4, " HQ - Kb  ?");
    QTest::newRow("picture file gone") << Rows{} << UnknownLength << with(4, " HQ - Kb  ?");
}

void TestSummary::summary()
{
    QFETCH(Rows, changes);
    QFETCH(qint64, length);
    QFETCH(QStringList, expected);
    // lengthOf passes an empty optional for UnknownLength, which stands for a file whose size is
    // unknown.
    QCOMPARE(details::buildSummary(detailsRows(changes), lengthOf(length), English),
             caption(expected));
}

void TestSummary::shortAndEmptyLists_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty list") << 0
                                << QStringList{"", "Shutter= 1/?", "Zoom= mm-x", " Kb  128",
                                               "Flash = NO"};
    // Rows 12 and 26 are past the end: the form for other models.
    QTest::newRow("ten rows") << 10
                              << QStringList{"r9=F5.6", "Shutter= 1/125", "Zoom= mm-x",
                                             " HQ - Kb  128", "Flash = NO"};
    // Row 26 is past the end while the model is known: no zoom position.
    QTest::newRow("26 rows") << 26
                             << QStringList{"r9=F5.6", "Shutter= 1/125", "Zoom= ?mm-?x",
                                            " HQ - Kb  128", "Flash = NO"};
}

void TestSummary::shortAndEmptyLists()
{
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    // The full worked list is cut to its first count rows, so rows from index count onward are
    // missing.
    const QList<QByteArray> rows = detailsRows({}).mid(0, count);
    // WorkedLength converts implicitly to the optional length buildSummary takes.
    QCOMPARE(details::buildSummary(rows, WorkedLength, English), caption(expected));
}

void TestSummary::commaLocale_data()
{
    QTest::addColumn<Rows>("changes");
    QTest::addColumn<QString>("zoomLine");
    QTest::newRow("worked example") << Rows{} << "Zoom= 56mm-1,5x";
    QTest::newRow("DCHT at 1332") << Rows{{26, "r26=1332"}} << "Zoom= 110mm-3,0x";
    QTest::newRow("whole factor has no separator")
        << Rows{{12, "r12=DCHC"}, {26, "r26=1332"}} << "Zoom= 150mm-3x";
}

void TestSummary::commaLocale()
{
    QFETCH(Rows, changes);
    QFETCH(QString, zoomLine);
    // In the German locale, the zoom factor uses a decimal comma.
    const QString text =
        details::buildSummary(detailsRows(changes), WorkedLength, QLocale(QLocale::German));
    // value(2) picks the third line, the zoom line, and yields an empty string if there are fewer
    // lines.
    QCOMPARE(text.split(QStringLiteral("\r\n")).value(2), zoomLine);
    // Numbers that are no factor keep their digits as they are.
    QVERIFY(text.contains(QStringLiteral("Shutter= 1/125\r\n")));
}

void TestSummary::leadingNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("digits") << QByteArray("8000") << true << 8000.0;
    QTest::newRow("leading blanks") << QByteArray("  \t547") << true << 547.0;
    QTest::newRow("plus sign") << QByteArray("+12") << true << 12.0;
    QTest::newRow("minus sign") << QByteArray("-12") << true << -12.0;
    QTest::newRow("fraction") << QByteArray("8000.5") << true << 8000.5;
    QTest::newRow("point first") << QByteArray(".5") << true << 0.5;
    QTest::newRow("point last") << QByteArray("5.") << true << 5.0;
    QTest::newRow("text after the number") << QByteArray("12abc") << true << 12.0;
    // Exponents are not read, so "1e3" stops at the "e" and gives 1.
    QTest::newRow("no exponent") << QByteArray("1e3") << true << 1.0;
    // Only a point separates decimals, so a comma ends the number at 8000.
    QTest::newRow("comma ends the number") << QByteArray("8000,5") << true << 8000.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    QTest::newRow("letters") << QByteArray("abc") << false << 0.0;
    QTest::newRow("point alone") << QByteArray(".") << false << 0.0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0.0;
    // The sign must touch the digits; a blank between them makes the text no number.
    QTest::newRow("blank between sign and digits") << QByteArray("- 5") << false << 0.0;
    // 400 nines overflow to infinity, yet they still count as a number. roundToInt16 then rejects
    // infinity.
    QTest::newRow("too many digits")
        << QByteArray(400, '9') << true << std::numeric_limits<double>::infinity();
}

void TestSummary::leadingNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> number = details::leadingNumber(text);
    QCOMPARE(number.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*number, value);
}

void TestSummary::roundToInt16_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("result");
    // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -2.5 gives -2.
    // Anything just above a half rounds up.
    QTest::newRow("0.5") << 0.5 << true << 0;
    QTest::newRow("1.5") << 1.5 << true << 2;
    QTest::newRow("2.5") << 2.5 << true << 2;
    QTest::newRow("-2.5") << -2.5 << true << -2;
    QTest::newRow("2.5000001") << 2.5000001 << true << 3;
    QTest::newRow("32767.49") << 32767.49 << true << 32767;
    // 32767.5 rounds to the even 32768 and does not fit. -32768.5 rounds to the even -32768 and
    // does fit.
    QTest::newRow("32767.5") << 32767.5 << false << 0;
    QTest::newRow("-32768.5") << -32768.5 << true << -32768;
    QTest::newRow("-32768.51") << -32768.51 << false << 0;
    // Infinity and NaN never fit, whatever their sign.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false << 0;
}

void TestSummary::roundToInt16()
{
    QFETCH(double, value);
    QFETCH(bool, fits);
    QFETCH(int, result);
    const std::optional<qint16> rounded = details::roundToInt16(value);
    QCOMPARE(rounded.has_value(), fits);
    if (fits)
        QCOMPARE(int(*rounded), result);
}

QTEST_GUILESS_MAIN(TestSummary)
#include "test_summary.moc"
