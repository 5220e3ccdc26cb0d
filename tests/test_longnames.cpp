// SPDX-License-Identifier: GPL-3.0-or-later
// Look-alike names in the camera window: the file and folder lists shorten
// a name too long for them so that neighbours still look different, and
// give the whole name as the entry's tooltip and accessible name; the title
// line's tooltip and accessible description hold its whole text.

#include <QAccessible>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include "app/widgets/controls.h"
#include "browse/lists.h"
#include "browse/titleline.h"
#include "support/harness.h"

using namespace testing;
using app::Roriruv1;

namespace {

const QStringList Pictures = {QStringLiteral("IMG_20150410_102030.jpeg"),
                              QStringLiteral("IMG_20150410_102031.jpeg"),
                              QStringLiteral("IMG_20150410_102032.jpeg")};
const QStringList Folders = {QStringLiteral("Holiday 2015 in Greece, day 1"),
                             QStringLiteral("Holiday 2015 in Greece, day 2")};

Roriruv1 &startWithLookAlikes(Harness &h)
{
    for (const QString &name : Pictures)
        writeJpeg(h.picture(name), 16, 12);
    for (const QString &name : Folders)
        QDir(h.pictures()).mkdir(name);
    Roriruv1 &w = h.start();
    w.Command1_Click(); // the browser
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("the camera window was not exposed");
    return w;
}

// The tooltip that the pointer resting on `row` of `list` shows.
QString tooltipAt(QListWidget *list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &help);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}

// What a screen reader is told an entry is.
QString accessibleNameOf(QListWidget *list, int row)
{
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
    if (!view)
        return {};
    QAccessibleInterface *cell = view->child(row);
    return cell ? cell->text(QAccessible::Name) : QString();
}

} // namespace

class TestLongNames : public QObject
{
    Q_OBJECT

  private slots:
    void fileListTellsLookAlikesApart()
    {
        Harness h;
        Roriruv1 &w = startWithLookAlikes(h);
        QCOMPARE(w.File1->entries(), Pictures);
        QStringList shown;
        for (int row = 0; row < Pictures.size(); ++row) {
            shown << app::WholeNameDelegate::shownText(w.File1, row);
            // Too long for the list: shortened, but to its distinct end.
            QVERIFY2(shown.last() != Pictures[row], qPrintable(shown.last()));
            QVERIFY2(shown.last().startsWith(QChar(0x2026)) &&
                         shown.last().endsWith(Pictures[row].right(7)),
                     qPrintable(shown.last()));
            QCOMPARE(tooltipAt(w.File1, row), Pictures[row]);
            QCOMPARE(accessibleNameOf(w.File1, row), Pictures[row]);
        }
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), Pictures.size());
    }

    void folderListTellsLookAlikesApart()
    {
        Harness h;
        Roriruv1 &w = startWithLookAlikes(h);
        QCOMPARE(w.Dir1->subfolders(), Folders);
        const int first = w.Dir1->count() - 2;
        QStringList shown;
        for (int row = first; row < w.Dir1->count(); ++row) {
            const QString whole = w.Dir1->item(row)->text();
            shown << app::IndentedNameDelegate::shownText(w.Dir1, row);
            const QString name = Folders[row - first];
            QVERIFY2(shown.last() != whole, qPrintable(shown.last()));
            // The indent stays, the day shows.
            QVERIFY2(shown.last().startsWith(whole.left(whole.indexOf(name))) &&
                         shown.last().endsWith(name.right(3)),
                     qPrintable(shown.last()));
            QCOMPARE(tooltipAt(w.Dir1, row), name);
            QCOMPARE(accessibleNameOf(w.Dir1, row), name);
        }
        QVERIFY(shown[0] != shown[1]);
        // A short name is drawn as it is.
        QCOMPARE(app::IndentedNameDelegate::shownText(w.Dir1, 0), QStringLiteral("/"));
    }

    // The caption keeps its text and place; the tooltip and the accessible
    // description give it whole, with the picture's place in the list.
    void titleLineIsWholeInItsTooltip()
    {
        Harness h;
        Roriruv1 &w = startWithLookAlikes(h);
        const QString ownTip = w.Label3->toolTip();
        const QString ownDescription = w.Label3->accessibleDescription();
        const QRect place = w.Label3->geometry();
        w.state.CurrentIndex = 0;
        w.pressPlus();
        const QString caption = w.Label3->caption();
        QVERIFY(caption.startsWith(QLatin1String("IMG_20150410_102031 ")));
        const QString stamp = caption.section(QLatin1Char(' '), 1);
        const QString whole = QStringLiteral("IMG_20150410_102031.jpeg, %1, 2 / 3").arg(stamp);
        QCOMPARE(w.Label3->accessibleDescription(), whole);
        QCOMPARE(w.Label3->toolTip(), whole + QLatin1Char('\n') + ownTip);
        QCOMPARE(w.Label3->geometry(), place);

        // A rename: the new name, the same place.
        w.Label3_DblClick();
        w.Text1->setText(QStringLiteral("AB"));
        w.Command3_Click();
        QVERIFY(w.Label3->caption().startsWith(QLatin1String("AB______ ")));
        QCOMPARE(w.Label3->accessibleDescription(),
                 QStringLiteral("AB______.jpeg, %1, 1 / 3").arg(stamp));

        // Another folder: the picture has no place in its list.
        w.Dir1->setPath(h.picture(Folders[0]));
        QCOMPARE(w.Label3->accessibleDescription(), QStringLiteral("AB______.jpeg, %1").arg(stamp));

        // No picture: the label's own words.
        w.ClearDisplay();
        QCOMPARE(w.Label3->toolTip(), ownTip);
        QCOMPARE(w.Label3->accessibleDescription(), ownDescription);
    }

    void titleLineWholeText_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("whole");
        QTest::newRow("camera name")
            << "PIC00012 4/10/15 8:12:09 PM"
            << "PIC00012.JPG" << 6 << "PIC00012.JPG, 4/10/15 8:12:09 PM, 6 / 248";
        QTest::newRow("cut time") << "PIC00012 10 Apr 2015 20:12:09"
                                  << "PIC00012.JPG" << 6
                                  << "PIC00012.JPG, 10 Apr 2015 20:12:09, 6 / 248";
        QTest::newRow("name with blanks and dots")
            << "My trip 4/10/15"
            << "My trip.2015.jpg" << 1 << "My trip.2015.jpg, 4/10/15, 1 / 248";
        QTest::newRow("no place") << "PIC00012 4/10/15"
                                  << "PIC00012.JPG" << 0 << "PIC00012.JPG, 4/10/15";
        QTest::newRow("caption of another name")
            << "ABC_____ 4/10/15"
            << "ABC.jpg" << 2 << "ABC.jpg, ABC_____ 4/10/15, 2 / 248";
    }

    void titleLineWholeText()
    {
        QFETCH(QString, caption);
        QFETCH(QString, fileName);
        QFETCH(int, number);
        QFETCH(QString, whole);
        QCOMPARE(browse::titleLineWhole(caption, fileName, number, 248), whole);
    }
};

QTEST_MAIN(TestLongNames)
#include "test_longnames.moc"
