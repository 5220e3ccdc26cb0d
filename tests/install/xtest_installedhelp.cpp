// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the installed program in an empty folder, presses the help icon with
// the real pointer and reads the help window: it shows the help file that was
// installed with the program, opened at its contents.

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "xvfb/xprogram.h"

class XTestInstalledHelp : public QObject
{
    Q_OBJECT

  private slots:
    void helpIconShowsTheInstalledHelp()
    {
        QTemporaryDir empty;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QVERIFY(xtest::startIn(program, empty.path()));

        QPoint origin;
        QString id;
        QVERIFY2(xtest::waitForCamera(&origin, &id), "the camera window did not appear");
        QVERIFY(xtest::waitForCameraBack(origin));

        // The help icon: 10785, 225, 825 x 765 twips.
        xtest::click(origin + QPoint(746, 40));
        QPoint helpAt;
        QString helpId;
        QVERIFY2(xtest::waitUntil(
                     [&] { return xtest::findWindow("TarvoProX1 Help", &helpAt, &helpId); }),
                 "the help window did not appear");

        // Select its whole text and copy it: the clipboard then holds what
        // the window shows.
        QGuiApplication::clipboard()->clear();
        QString copied;
        QVERIFY2(xtest::waitUntil(
                     [&] {
                         xtest::run({"windowactivate", "--sync", helpId});
                         xtest::run({"key", "--window", helpId, "ctrl+a", "ctrl+c"});
                         QCoreApplication::processEvents();
                         copied = QGuiApplication::clipboard()->text();
                         return !copied.isEmpty();
                     },
                     10000),
                 "nothing could be copied from the help window");
        QVERIFY2(copied.contains("Contents"), qPrintable(copied.left(400)));
        QVERIFY2(copied.contains("Tarvo Pro by Vornak"), qPrintable(copied.left(400)));
        QVERIFY2(!copied.contains("could not be opened"), qPrintable(copied.left(400)));

        program.kill();
        program.waitForFinished();
    }
};

XTEST_MAIN(XTestInstalledHelp)

#include "xtest_installedhelp.moc"
