// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of the tools: --help prints the usage and succeeds, a
// wrong command line is an error that makes nothing, and a right one does
// the tool's work.

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestTools : public QObject
{
    Q_OBJECT

  private slots:
    // The status is the tool's exit code; 2 marks every command-line error here, 0 help and real
    // work.
    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("usageOn");  // "out", "err"; empty: neither
        QTest::addColumn<QStringList>("made"); // files made below the working folder

        // The program paths come from build-time macros, so the test runs the tools it was built
        // with.
        const QString makedemo = QStringLiteral(MAKEDEMO_PROGRAM);
        const QString drawart = QStringLiteral(DRAWART_PROGRAM);
        const QStringList nothing;
        // Both tools share the same rows for help and for errors, named after each tool's base
        // name.
        for (const QString &program : {makedemo, drawart}) {
            const QString tool = QFileInfo(program).baseName();
            QTest::addRow("%s --help", qPrintable(tool))
                << program << QStringList{"--help"} << 0 << "out" << nothing;
            QTest::addRow("%s -h", qPrintable(tool))
                << program << QStringList{"-h"} << 0 << "out" << nothing;
            // --help after a folder still prints the usage and makes nothing, so the folder is
            // never made.
            QTest::addRow("%s folder --help", qPrintable(tool))
                << program << QStringList{"out", "--help"} << 0 << "out" << nothing;
            QTest::addRow("%s unknown option", qPrintable(tool))
                << program << QStringList{"--bogus"} << 2 << "err" << nothing;
            QTest::addRow("%s unknown option after the folder", qPrintable(tool))
                << program << QStringList{"out", "-x"} << 2 << "err" << nothing;
            QTest::addRow("%s no folder", qPrintable(tool))
                << program << QStringList{} << 2 << "err" << nothing;
            QTest::addRow("%s two folders", qPrintable(tool))
                << program << QStringList{"out", "more"} << 2 << "err" << nothing;
        }
        // --preview needs a file name after it; missing, it is a command-line error.
        QTest::newRow("drawart --preview without its file")
            << drawart << QStringList{"out", "--preview"} << 2 << "err" << nothing;

        QStringList demo;
        // makedemo makes twelve pictures named with five-digit numbers (7 gives PIC00007.JPG) plus
        // the help file.
        for (int i = 1; i <= 12; ++i)
            demo << QStringLiteral("out/PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        demo << QStringLiteral("out/Tarvo.hlp");
        QTest::newRow("makedemo folder") << makedemo << QStringList{"out"} << 0 << "" << demo;
        QStringList dashDemo = demo;
        // After --, "-demo" is taken as the folder, so the same files appear under -demo/ instead
        // of out/.
        dashDemo.replaceInStrings(QStringLiteral("out/"), QStringLiteral("-demo/"));
        QTest::newRow("makedemo -- folder beginning with a dash")
            << makedemo << QStringList{"--", "-demo"} << 0 << "" << dashDemo;
        const QStringList art{"out/camera_back.jpg",    "out/help_icon.png",
                              "out/wide_icon.png",      "out/window_icon.png",
                              "out/camera_back@2x.jpg", "out/help_icon@2x.png",
                              "out/wide_icon@2x.png",   "out/window_icon@2x.png"};
        QTest::newRow("drawart folder") << drawart << QStringList{"out"} << 0 << "" << art;
        // The preview writes two files into the working folder itself, beside the art folder.
        QTest::newRow("drawart folder --preview file")
            << drawart << QStringList{"out", "--preview", "preview.png"} << 0 << ""
            << QStringList(art) + QStringList{"preview.png", "preview-plain.png"};
    }

    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, usageOn);
        QFETCH(QStringList, made);

        // Each run gets its own empty working folder, so every file found afterwards was made by
        // this run.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QProcess p;
        p.setWorkingDirectory(work.path());
        p.start(program, arguments);
        // Two minutes is allowed; on a timeout or a failed start the process's error string
        // explains it.
        QVERIFY2(p.waitForFinished(120000), qPrintable(p.errorString()));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // A crash fails here, before the exit code is looked at.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // On a wrong status the output and errors are shown, so the reason is visible in the test
        // log.
        QVERIFY2(p.exitCode() == status,
                 qPrintable(QStringLiteral("status %1\n%2%3").arg(p.exitCode()).arg(out, err)));

        const QString tool = QFileInfo(program).baseName();
        const QString usage = QStringLiteral("usage: ") + tool;
        // Empty usageOn expects the usage on neither stream; otherwise on exactly the one named.
        QCOMPARE(out.contains(usage), usageOn == u"out");
        QCOMPARE(err.contains(usage), usageOn == u"err");

        QStringList files;
        // Hidden files and subfolders count too, so nothing stray made by a tool is missed.
        QDirIterator it(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(work.path()).relativeFilePath(it.next());
        // Both lists are sorted, since the iterator's order is not fixed.
        files.sort();
        made.sort();
        QCOMPARE(files, made);
        // An error or the usage makes no folder either.
        if (made.isEmpty())
            QVERIFY(
                QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
};

QTEST_GUILESS_MAIN(TestTools)
#include "test_tools.moc"
