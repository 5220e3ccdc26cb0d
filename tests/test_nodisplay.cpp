// SPDX-License-Identifier: GPL-3.0-or-later
// Started where no display can be opened (a shell over ssh, a service, a
// Wayland session whose compositor is gone), the program says so in plain
// words and ends with status 1 instead of Qt's abort.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/platformchoice.h"

// Checks two things: that app::choosePlatform sets noDisplay from four environment values, and
// that the built program (TARVO_PROGRAM), run as a child process, ends with status 1 and a plain
// message where no display can be opened.
class TestNoDisplay : public QObject
{
    Q_OBJECT

  private slots:
    // The four text columns feed, in order, QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE and
    // DISPLAY; noDisplay is expected only when none of them names a display, a Wayland session or
    // a platform. An X11 session type alone is not enough.
    void choice_data()
    {
        QTest::addColumn<QString>("qpa");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("noDisplay");
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << true;
        QTest::newRow("X11 session without DISPLAY") << ""
                                                     << ""
                                                     << "x11"
                                                     << "" << true;
        QTest::newRow("DISPLAY") << ""
                                 << ""
                                 << ""
                                 << ":0" << false;
        QTest::newRow("WAYLAND_DISPLAY") << ""
                                         << "wayland-0"
                                         << ""
                                         << "" << false;
        // Qt tries the compositor's usual socket.
        QTest::newRow("Wayland session only") << ""
                                              << ""
                                              << "wayland"
                                              << "" << false;
        QTest::newRow("user chose offscreen") << "offscreen"
                                              << ""
                                              << ""
                                              << "" << false;
    }

    void choice()
    {
        QFETCH(QString, qpa);
        QFETCH(QString, wayland);
        QFETCH(QString, session);
        QFETCH(QString, display);
        QFETCH(bool, noDisplay);
        // The braces fill choosePlatform's argument in the column order. Only the noDisplay field
        // of the result is compared.
        QCOMPARE(app::choosePlatform({qpa, wayland, session, display}).noDisplay, noDisplay);
    }

    // Each row describes an environment where opening a display must fail. An unused X display
    // number, a Wayland socket name that nothing serves, and xcb asked for with no DISPLAY each
    // reach the same message.
    void program_data()
    {
        QTest::addColumn<QString>("qpa");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::newRow("no display named") << ""
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("DISPLAY without a server") << ""
                                                  << ""
                                                  << ""
                                                  << ":4321";
        QTest::newRow("Wayland session without a compositor") << ""
                                                              << "tarvo-test-no-compositor"
                                                              << "wayland"
                                                              << "";
        QTest::newRow("xcb asked for, no DISPLAY") << "xcb"
                                                   << ""
                                                   << ""
                                                   << "";
    }

    void program()
    {
        QFETCH(QString, qpa);
        QFETCH(QString, wayland);
        QFETCH(QString, session);
        QFETCH(QString, display);
        // If an X server listens as :4321, the run would open a display and exit differently, so
        // the row is skipped rather than failed.
        if (display == ":4321" && (QFileInfo::exists("/tmp/.X11-unix/X4321")))
            QSKIP("an X server runs as :4321");

        // The temporary folder is HOME, the working directory and the parent of XDG_RUNTIME_DIR. A
        // Wayland socket name therefore resolves inside it and not in the user's real runtime
        // folder.
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("runtime"));
        QFile::setPermissions(tmp.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All five display variables are removed first, so nothing from the session running the
        // tests reaches the child. set() then adds only the row's non-empty values, so an empty
        // cell means the variable is absent, not set to an empty string.
        for (const char *name :
             {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY", "XAUTHORITY"})
            env.remove(name);
        const auto set = [&env](const char *name, const QString &value) {
            if (!value.isEmpty())
                env.insert(name, value);
        };
        set("QT_QPA_PLATFORM", qpa);
        set("WAYLAND_DISPLAY", wayland);
        set("XDG_SESSION_TYPE", session);
        set("DISPLAY", display);
        env.insert("HOME", tmp.path());
        env.insert("XDG_RUNTIME_DIR", tmp.filePath("runtime"));

        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(tmp.path());
        program.start(TARVO_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        // After two minutes a hung run is killed and reaped before the failure is reported, so no
        // child outlives the test.
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
            QFAIL("the program did not end");
        }
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // NormalExit rules out death by a signal, such as Qt's abort. Each QVERIFY2 below prints
        // the child's whole standard error on failure.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains("no display could be opened (X11 or Wayland)"), qPrintable(err));
        QVERIFY2(!err.contains("einstalling"), qPrintable(err));
        QVERIFY2(!err.contains("even though it was found"), qPrintable(err));
        // Nothing was made in the folder it was started in.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"runtime"});
    }

    // A file named that is no picture by its bytes ends the program before
    // any display is looked for, with 1 and one line of why.
    void notAPictureNamed()
    {
        QTemporaryDir tmp;
        QFile png(tmp.filePath("x.png"));
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        png.close();
        // Unlike program(), this run keeps the test's own environment. The exit must come from the
        // file check whether or not a display could be opened.
        QProcess program;
        program.setWorkingDirectory(tmp.path());
        program.start(TARVO_PROGRAM, {QStringLiteral("x.png")});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // The whole standard error must be exactly one line, with the name in typographic quotes,
        // and standard output must stay empty.
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
                 QStringLiteral("tarvo: cannot open \u2018x.png\u2019: Not a picture\n"));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }
};

// The test itself runs without a GUI application object, so it needs no display to start.
QTEST_GUILESS_MAIN(TestNoDisplay)
#include "test_nodisplay.moc"
