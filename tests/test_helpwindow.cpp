// SPDX-License-Identifier: GPL-3.0-or-later
// The help window shows the help file from its contents on, and says so
// inside itself when the file cannot be read; its text stays readable under
// a dark desktop theme.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "platform/helpwindow.h"
#include "support/contrast.h"
#include "support/harness.h"

class TestHelpWindow : public QObject
{
    Q_OBJECT

  private slots:
    void showsTheShippedHelpFile()
    {
        const QString shipped =
            qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/resources/Tarvo.hlp");
        QWidget owner;
        platform::HelpWindow help(&owner);
        help.open(shipped);
        QVERIFY(help.isVisible());
        QVERIFY(help.shownText().contains(QLatin1String("Contents")));
        QVERIFY(help.shownText().contains(QLatin1String("OK")));
        QVERIFY(!help.shownText().contains(QLatin1String("could not be opened")));
    }

    void saysSoWhenTheFileIsMissing()
    {
        QTemporaryDir dir;
        QWidget owner;
        platform::HelpWindow help(&owner);
        help.open(dir.filePath(QStringLiteral("Tarvo.hlp")));
        QVERIFY(help.isVisible());
        QVERIFY(help.shownText().contains(QLatin1String("could not be opened")));
        QVERIFY(help.shownText().contains(QLatin1String("Tarvo.hlp")));
    }

    // Under a dark theme the page stays light: the heading, the body text
    // and the table headers of the shipped help file keep a contrast of at
    // least 4.5 : 1 against their background.
    void readableUnderADarkTheme()
    {
        struct RestorePalette {
            QPalette before = QApplication::palette();
            ~RestorePalette() { QApplication::setPalette(before); }
        } restore;
        QPalette dark(QColor(230, 230, 230), QColor(53, 53, 53), QColor(80, 80, 80),
                      QColor(20, 20, 20), QColor(40, 40, 40), QColor(230, 230, 230), Qt::white,
                      QColor(30, 30, 30), QColor(45, 45, 45));
        dark.setColor(QPalette::Link, QColor(61, 174, 233));
        QApplication::setPalette(dark);

        QWidget owner;
        platform::HelpWindow help(&owner);
        help.open(qEnvironmentVariable("TARVO_SOURCE_DIR") +
                  QStringLiteral("/resources/Tarvo.hlp"));
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        auto *browser = help.findChild<QTextBrowser *>();
        QVERIFY(browser);
        QWidget *page = browser->viewport();

        // The top: the heading, the lines of the introduction, the next
        // heading and the first links of the contents.
        const QList<testing::TextLine> lines = testing::textLines(page->grab().toImage());
        QVERIFY(lines.size() >= 12);
        for (int i = 0; i < 12; ++i)
            QVERIFY2(lines[i].contrast >= 4.5,
                     qPrintable(QStringLiteral("line %1: %2").arg(i).arg(lines[i].contrast)));

        // The first table's first header cell, on its own light background:
        // the rows and then the run of columns of that colour.
        browser->scrollToAnchor(QStringLiteral("glance"));
        const QImage table = page->grab().toImage();
        const QRgb headerColour = qRgb(0xdd, 0xe6, 0xf0);
        const auto headerPixels = [&](int y) {
            int n = 0;
            for (int x = 0; x < table.width(); ++x)
                n += (table.pixel(x, y) | 0xff000000u) == headerColour;
            return n;
        };
        int top = 0;
        while (top < table.height() && headerPixels(top) < 20)
            ++top;
        int bottom = top;
        while (bottom + 1 < table.height() && headerPixels(bottom + 1) >= 20)
            ++bottom;
        QVERIFY2(bottom - top > 8, "no table header found");
        const int middle = top + 1; // the padding above the text
        int left = 0;
        while (left < table.width() && (table.pixel(left, middle) | 0xff000000u) != headerColour)
            ++left;
        int right = left;
        while (right + 1 < table.width() &&
               (table.pixel(right + 1, middle) | 0xff000000u) == headerColour)
            ++right;
        const QList<testing::TextLine> header =
            testing::textLines(table.copy(left, top, right - left + 1, bottom - top + 1));
        QVERIFY(!header.isEmpty());
        QVERIFY2(header[0].contrast >= 4.5, qPrintable(QString::number(header[0].contrast)));
    }
};

QTEST_MAIN(TestHelpWindow)
#include "test_helpwindow.moc"
