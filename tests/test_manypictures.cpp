// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of more pictures than a 16-bit index can count: choosing, paging
// and erasing beyond entry 32767 act on the picture that is named.

#include <QFileInfo>
#include <QTest>

#include <unistd.h>

#include "browse/lists.h"
#include "support/harness.h"

using namespace testing;

namespace {

QString pictureName(int number)
{
    return QStringLiteral("PIC%1.JPG").arg(number, 5, 10, QLatin1Char('0'));
}

// Hard links to one small picture keep 33,000 pictures cheap.
bool writePictures(Harness &h, int count)
{
    const QString first = h.picture(pictureName(1));
    if (!writeJpeg(first, 40, 30))
        return false;
    const QByteArray source = QFile::encodeName(first);
    for (int i = 2; i <= count; ++i) {
        if (::link(source.constData(), QFile::encodeName(h.picture(pictureName(i))).constData()) !=
            0)
            return false;
    }
    return true;
}

QString shownName(app::Roriruv1 &w)
{
    return w.Label3->caption().section(QLatin1Char(' '), 0, 0);
}

} // namespace

class TestManyPictures : public QObject
{
    Q_OBJECT

  private slots:
    void indexBeyond16Bits()
    {
        constexpr int Count = 33000;
        Harness h;
        h.desktop.trashDir = h.tmp.filePath(QStringLiteral("trash"));
        QVERIFY(writePictures(h, Count));
        app::Roriruv1 &w = h.start();
        QCOMPARE(w.File1->count(), Count);

        // Chosen in the file list.
        const int last = Count - 1;
        w.File1->item(last)->setSelected(true);
        w.File1_Click();
        QCOMPARE(w.state.CurrentIndex, last);
        QCOMPARE(shownName(w), QStringLiteral("PIC33000"));
        QCOMPARE(w.state.CurrentPicturePath, h.picture(pictureName(Count)));
        QVERIFY(!w.state.CurrentPicture.isNull());

        // The plus button at the end stays; the minus button steps back.
        w.Command2_Click(0);
        QCOMPARE(shownName(w), QStringLiteral("PIC33000"));
        w.Command2_Click(1);
        QCOMPARE(w.state.CurrentIndex, last - 1);
        QCOMPARE(shownName(w), QStringLiteral("PIC32999"));

        // Erasing acts on the picture shown, and the next one follows.
        w.Command2_Click(1);
        QCOMPARE(shownName(w), QStringLiteral("PIC32998"));
        QTest::mouseClick(w.Command5, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("PIC32998.JPG"))));
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("PIC32999.JPG"))));
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("PIC00001.JPG"))));
        QCOMPARE(w.File1->count(), Count - 1);
        QCOMPARE(shownName(w), QStringLiteral("PIC32999"));
        QCOMPARE(w.state.CurrentPicturePath, h.picture(QStringLiteral("PIC32999.JPG")));
    }
};

QTEST_MAIN(TestManyPictures)
#include "test_manypictures.moc"
