// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a viewer window: one page holding the window as shown, and a
// clear message instead of a silent PDF file when there is no printer.

#include <QDirIterator>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTest>

#include "platform/desktopplatform.h"
#include "support/harness.h"
#include "support/viewerwindows.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;

namespace {

int pdfPages(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(page));
}

QStringList pdfFilesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")},
                    QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

void rightClick(viewers::ViewerWindow *window, bool zoom)
{
    if (zoom)
        QTest::mousePress(static_cast<viewers::Roriruv2 *>(window)->Image1, Qt::RightButton);
    else
        QTest::mousePress(static_cast<viewers::Roriruv3 *>(window)->Image1[0], Qt::RightButton);
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

  private slots:
    void onePageOfTheWindowAsShown_data() { addViewerRows(); }
    void onePageOfTheWindowAsShown()
    {
        QFETCH(bool, zoom);
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 64, 48, QColor(0, 200, 0)));
        QTemporaryDir pdfs;
        h.desktop.pdfDir = pdfs.path();
        h.start();
        viewers::ViewerWindow *window = openViewer(h, zoom);
        QVERIFY(window);
        const QImage shown = window->clientArea()->grab().toImage();
        h.desktop.answers = {platform::Answer::Yes};
        rightClick(window, zoom);

        QCOMPARE(h.desktop.beeps, 1);
        QCOMPARE(h.desktop.printed.size(), 1);
        QCOMPARE(h.desktop.printed[0], shown);
        // The picture is on the page, not only the background.
        const QPoint inPicture = zoom ? QPoint(200, 200) : QPoint(50, 50);
        QVERIFY(qAbs(shown.pixelColor(inPicture).green() - 200) < 30);
        QCOMPARE(h.desktop.pdfFiles.size(), 1);
        const QByteArray pdf = readBytes(h.desktop.pdfFiles[0]);
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdfPages(pdf), 1);
    }

    void noPrinterIsReportedAndWritesNothing_data() { addViewerRows(); }
    void noPrinterIsReportedAndWritesNothing()
    {
        QFETCH(bool, zoom);
        Harness h;
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 64, 48));
        QTemporaryDir pdfs;
        h.desktop.pdfDir = pdfs.path();
        h.desktop.hasPrinter = false;
        h.start();
        viewers::ViewerWindow *window = openViewer(h, zoom);
        h.desktop.answers = {platform::Answer::Yes};
        rightClick(window, zoom);

        QCOMPARE(h.desktop.beeps, 1);
        QVERIFY(h.desktop.printed.isEmpty());
        QCOMPARE(h.desktop.messages.size(), 2);
        QCOMPARE(h.desktop.messages[1].text,
                 QStringLiteral("Unable to print: No printer is installed."));
        QCOMPARE(h.desktop.messages[1].title, QStringLiteral("TarvoProX1"));
        QCOMPARE(h.desktop.messages[1].icon, platform::MsgIcon::Error);
        QCOMPARE(h.desktop.messages[1].buttons, platform::MsgButtons::Ok);
        QVERIFY(pdfFilesUnder(pdfs.path()).isEmpty());
        QVERIFY(pdfFilesUnder(h.root()).isEmpty());
        // Nothing was printed, so the window stays open either way.
        QVERIFY(window->isVisible());
    }

    void desktopWithoutPrinterRefusesAndWritesNoFile()
    {
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a printer installed");
        QTemporaryDir home;
        QTemporaryDir work;
        const QByteArray oldHome = qgetenv("HOME");
        const QString oldCwd = QDir::currentPath();
        qputenv("HOME", home.path().toLocal8Bit());
        QDir::setCurrent(work.path());

        QWidget window;
        window.resize(120, 80);
        window.show();
        platform::DesktopPlatform desktop;
        QString error;
        const bool printed = desktop.printWindow(&window, &error);

        QDir::setCurrent(oldCwd);
        qputenv("HOME", oldHome);
        QVERIFY(!printed);
        QVERIFY(!error.isEmpty());
        QVERIFY(pdfFilesUnder(home.path()).isEmpty());
        QVERIFY(pdfFilesUnder(work.path()).isEmpty());
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
