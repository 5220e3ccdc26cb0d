// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does before its window: the command line and the choice
// of the Qt platform.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "app/commandline.h"
#include "app/platformchoice.h"
#include "fs/filenames.h"
#include "pictures/loader.h"
#include "support/rawnames.h"

namespace {

// The path with its links resolved, as bytes.
QByteArray realPath(const QByteArray &path)
{
    // realpath(3) writes into a PATH_MAX buffer. On failure, such as a missing path, this returns
    // an empty array rather than a partial path.
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

  private slots:
    void commandLine_data()
    {
        // run says whether the window should open, and place is the one name it opens. out is
        // checked as a prefix and err as a substring; an empty column demands empty output.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("place");

        QTest::newRow("none opens the window") << QStringList() << true << 0 << ""
                                               << ""
                                               << "";
        // The version is whatever the caller passes in, here "9.8", printed after the program
        // name.
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << "tarvo 9.8\n"
                                   << ""
                                   << "";
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: tarvo"
                                << ""
                                << "";
        QTest::newRow("a folder") << QStringList{"/home/me/Pictures"} << true << 0 << ""
                                  << ""
                                  << "/home/me/Pictures";
        QTest::newRow("a picture") << QStringList{"P1.jpg"} << true << 0 << ""
                                   << ""
                                   << "P1.jpg";
        // After "--", a name that begins with a dash is a place and not an option.
        QTest::newRow("-- before a name with a dash")
            << QStringList{"--", "-x.jpg"} << true << 0 << ""
            << ""
            << "-x.jpg";
        // A misuse ends with exit code 2 and the usage text on the error stream, not on the
        // output.
        QTest::newRow("unknown option") << QStringList{"-x"} << false << 2 << ""
                                        << "Usage: tarvo"
                                        << "";
        // Options that Qt applications usually take, such as -platform, are refused like any
        // unknown option.
        QTest::newRow("Qt's own option") << QStringList{"-platform", "xcb"} << false << 2 << ""
                                         << "Usage: tarvo"
                                         << "";
        QTest::newRow("--help and more") << QStringList{"--help", "x"} << false << 2 << ""
                                         << "Usage: tarvo"
                                         << "";
        // Only one place may be named. The message quotes the extra one between the typographic
        // single quotes U+2018 and U+2019.
        QTest::newRow("two folders") << QStringList{"/a", "/b"} << false << 2 << ""
                                     << "\u2018/b\u2019"
                                     << "";
        QTest::newRow("-- alone") << QStringList{"--"} << false << 2 << ""
                                  << "Usage: tarvo"
                                  << "";
        // An empty name is refused as misuse, not treated as the current folder.
        QTest::newRow("an empty name") << QStringList{""} << false << 2 << ""
                                       << "Usage: tarvo"
                                       << "";
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, run);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, place);
        // parseCommandLine only reads the list and returns a result, so each row can be checked on
        // its own.
        const app::CommandLineResult r = app::parseCommandLine(args, QStringLiteral("9.8"));
        QCOMPARE(r.run, run);
        QCOMPARE(r.place, place);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
        // Every refused call must also name its first argument. For "two folders" the message
        // holds both "/a" and the quoted "/b". For the empty name this check holds trivially.
        if (!args.isEmpty() && exitCode == 2)
            QVERIFY(r.err.contains(args.first()));
    }

    // The program runs in the folder named, or in the picture's folder. The
    // names go in as the bytes of argv; "caf\xe9" is no UTF-8.
    void enteringThePlaceNamed_data()
    {
        // place is relative to the temporary folder, which becomes the working folder before the
        // call.
        QTest::addColumn<QByteArray>("place"); // below a fresh folder
        QTest::addColumn<bool>("ok");
        // folder is where the working folder must end up, and empty means it stays at the top.
        // picture is the shown picture's path below the top, and empty means none is shown.
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("picture");
        QTest::newRow("a folder") << QByteArray("pics") << true << QByteArray("pics")
                                  << QByteArray();
        QTest::newRow("a picture")
            << QByteArray("pics/P1.jpg") << true << QByteArray("pics") << QByteArray("pics/P1.jpg");
        // A picture named with "./" stays in the current folder, so folder is empty.
        QTest::newRow("a picture named from its folder")
            << QByteArray("./P1.jpg") << true << QByteArray() << QByteArray("P1.jpg");
        QTest::newRow("missing") << QByteArray("gone") << false << QByteArray() << QByteArray();
        // This folder is made readable but not searchable, so it cannot be entered.
        QTest::newRow("a folder without entry")
            << QByteArray("locked") << false << QByteArray() << QByteArray();
        QTest::newRow("a folder whose name is not UTF-8")
            << QByteArray("caf\xe9") << true << QByteArray("caf\xe9") << QByteArray();
        QTest::newRow("a picture whose folder and name are not UTF-8")
            << QByteArray("caf\xe9/P\xff.jpg") << true << QByteArray("caf\xe9")
            << QByteArray("caf\xe9/P\xff.jpg");
        // Its last name byte differs from the file created, so this path does not exist.
        QTest::newRow("not UTF-8, missing")
            << QByteArray("caf\xe9/P\xfe.jpg") << false << QByteArray() << QByteArray();
    }

    void enteringThePlaceNamed()
    {
        QFETCH(QByteArray, place);
        QFETCH(bool, ok);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, picture);
        QTemporaryDir tmp;
        const testing::RemovedBelow cleanUp{tmp.path()};
        // handleCommandLine changes the process's working folder, which all tests share, so the
        // old one is saved and restored.
        const QString oldCwd = QDir::currentPath();
        // The temporary path may run through symbolic links. Both sides of each comparison are
        // resolved so that they meet.
        const QByteArray top = realPath(QFile::encodeName(tmp.path()));
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("pics")));
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("locked")));
        // mkdir(2) takes the raw bytes, so the non-UTF-8 name reaches the file system unchanged.
        QVERIFY(::mkdir(top + "/caf\xe9", 0755) == 0);
        // The start of a JPEG: a picture by its bytes.
        for (const char *file : {"pics/P1.jpg", "P1.jpg", "caf\xe9/P\xff.jpg"})
            QVERIFY(testing::writeRaw(top + '/' + file, QByteArray("\xFF\xD8\xFF\xE0", 4)));
        // Only owner-read is set, which removes the search bit. This happens after the files are
        // written, so their creation is unaffected.
        QVERIFY(
            QFile::setPermissions(tmp.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner));
        const bool root = ::geteuid() == 0;
        // Permission bits do not stop root, so the locked row would wrongly succeed.
        if (place == "locked" && root)
            QSKIP("root enters any folder");
        // Relative places in argv resolve against the temporary folder.
        QVERIFY(QDir::setCurrent(tmp.path()));

        // As main() has them: the program's name, then the place.
        QByteArray program("tarvo");
        // argv is laid out the way main() receives it: null-terminated, with argc 2. The pointers
        // stay valid because program and place outlive the call.
        char *argv[] = {program.data(), place.data(), nullptr};
        QString shown;
        // A return of -1 means the program goes on to its window, and 1 means the place was
        // refused. A named picture's path is written to shown.
        const int code = app::handleCommandLine(2, argv, &shown);
        // The working folder is read before it is restored, because restoring would overwrite the
        // result.
        const QByteArray cwd = fs::toNative(fs::currentFolder());
        QVERIFY(QDir::setCurrent(oldCwd));
        // Owner read, write and search are given back so the temporary folder and its contents can
        // be removed.
        QFile::setPermissions(tmp.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner |
                                                                          QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
        QCOMPARE(code, ok ? -1 : 1);
        if (!ok) {
            // A refused place leaves the working folder at the top.
            QCOMPARE(realPath(cwd), top); // stays
            return;
        }
        QCOMPARE(realPath(cwd), folder.isEmpty() ? top : top + '/' + folder);
        // shown is filled only when a picture, not a folder, was named.
        QCOMPARE(shown.isEmpty(), picture.isEmpty());
        if (!picture.isEmpty())
            QCOMPARE(realPath(fs::toNative(shown)), top + '/' + picture);
    }

    // A picture named is judged by its first bytes, not its name: what is
    // no picture at all ends the program with 1 and the reason on one line;
    // a picture whose later bytes are damaged is opened (it shows why).
    void namedPictureByItsBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: opened

        // The lengths are given explicitly because the bytes hold zeros that would otherwise end
        // the string early.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        const QByteArray heic("\0\0\0\x18"
                              "ftypheic\0\0\0\0mif1heic",
                              24);
        // The PNG rows are refused whatever their extension, which shows that the name does not
        // decide.
        QTest::newRow("PNG") << "x.png" << png << "Not a picture";
        QTest::newRow("PNG named .jpg") << "x.jpg" << png << "Not a picture";
        QTest::newRow("text named .heic") << "x.heic" << QByteArray("text\n") << "Not a picture";
        // An empty file gets its own reason, distinct from "Not a picture".
        QTest::newRow("empty") << "x.jpg" << QByteArray() << "Empty file";
        // Only the first bytes are judged, so a JPEG cut short after its opening marker still
        // opens.
        QTest::newRow("JPEG cut short") << "x.jpg" << QByteArray("\xFF\xD8\xFF\xE0\0", 5) << "";
        QTest::newRow("HEIC header only") << "x.heic" << heic << "";
        QTest::newRow("HEIC named .jpg") << "x.jpg" << heic << "";
        QTest::newRow("GIF") << "x.jpg" << QByteArray("GIF89a\1\0\1\0") << "";
    }

    void namedPictureByItsBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        const QString oldCwd = QDir::currentPath();
        QVERIFY(testing::writeRaw(QFile::encodeName(tmp.filePath(name)), bytes));
        QByteArray program("tarvo");
        // The path is absolute, so the place does not depend on the working folder. The folder is
        // still restored below because a picture that opens moves the program into its folder.
        QByteArray place = QFile::encodeName(tmp.filePath(name));
        char *argv[] = {program.data(), place.data(), nullptr};
        QString shown;
        const int code = app::handleCommandLine(2, argv, &shown);
        QVERIFY(QDir::setCurrent(oldCwd));
        QCOMPARE(code, reason.isEmpty() ? -1 : 1);
        // A refused file yields no picture to show, and an accepted one always does.
        QCOMPARE(shown.isEmpty(), !reason.isEmpty());
        // The reason the program acted on must match what notAPictureReason reports for the same
        // file.
        QCOMPARE(pictures::notAPictureReason(tmp.filePath(name)), reason);
    }

    // The ratio the first picture is decoded for before the screen is known.
    void likelyRatio_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("screens");
        QTest::addColumn<qreal>("ratio");
        // With nothing set, the ratio falls back to 1.
        QTest::newRow("nothing set") << ""
                                     << "" << 1.0;
        QTest::newRow("scale factor") << "2"
                                      << "" << 2.0;
        // Only the first screen's factor counts when several are listed without names.
        QTest::newRow("screen factors, first screen's") << ""
                                                        << "1.5;1" << 1.5;
        // For named screens, the value after "=" is read, here 2 from DP-1.
        QTest::newRow("named screens") << ""
                                       << "DP-1=2;HDMI-1=1" << 2.0;
        // The two factors multiply: 1.5 × 2 gives 3.
        QTest::newRow("both multiply") << "1.5"
                                       << "2" << 3.0;
        QTest::newRow("nonsense") << "abc"
                                  << "=;" << 1.0;
        // Zero and negative factors are rejected and give 1 rather than 0 or a negative ratio.
        QTest::newRow("zero and negative") << "0"
                                           << "-2" << 1.0;
    }
    void likelyRatio()
    {
        QFETCH(QString, scale);
        QFETCH(QString, screens);
        QFETCH(qreal, ratio);
        QCOMPARE(app::likelyDevicePixelRatio(scale, screens), ratio);
    }

    void platform_data()
    {
        // The first four columns describe the environment. platform is the platform forced, and
        // empty leaves Qt's own choice. placesLost is the second result of choosePlatform.
        QTest::addColumn<QString>("qpa");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("placesLost");

        QTest::newRow("X11 session") << ""
                                     << ""
                                     << "x11"
                                     << ":0"
                                     << "" << false;
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << ""
                                       << ":0"
                                       << "" << false;
        QTest::newRow("no display at all") << ""
                                           << ""
                                           << ""
                                           << ""
                                           << "" << false;
        // In a Wayland session with an X display at hand, xcb is forced.
        QTest::newRow("Wayland with XWayland") << ""
                                               << "wayland-0"
                                               << "wayland"
                                               << ":0"
                                               << "xcb" << false;
        // A Wayland display alone is enough to force xcb while an X display exists.
        QTest::newRow("Wayland display only") << ""
                                              << "wayland-0"
                                              << ""
                                              << ":1"
                                              << "xcb" << false;
        QTest::newRow("Wayland session type only") << ""
                                                   << ""
                                                   << "wayland"
                                                   << ":0"
                                                   << "xcb" << false;
        // The session type is matched regardless of case.
        QTest::newRow("session type in capitals") << ""
                                                  << ""
                                                  << "Wayland"
                                                  << ":0"
                                                  << "xcb" << false;
        // With no X display to fall back on, nothing is forced, and placesLost is set.
        QTest::newRow("Wayland without X") << ""
                                           << "wayland-0"
                                           << "wayland"
                                           << ""
                                           << "" << true;
        // A platform the user chose is kept, so no override is returned even where xcb would
        // otherwise be forced.
        QTest::newRow("user chose wayland") << "wayland"
                                            << "wayland-0"
                                            << "wayland"
                                            << ":0"
                                            << "" << false;
        // With the user's own choice, placesLost stays false even without an X display.
        QTest::newRow("user chose offscreen") << "offscreen"
                                              << "wayland-0"
                                              << "wayland"
                                              << ""
                                              << "" << false;
        QTest::newRow("user chose xcb in X11") << "xcb"
                                               << ""
                                               << "x11"
                                               << ":0"
                                               << "" << false;
    }

    void platform()
    {
        QFETCH(QString, qpa);
        QFETCH(QString, wayland);
        QFETCH(QString, session);
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(bool, placesLost);
        // The braced list is in the order qpa, wayland, session, display, which must match the
        // fields of the argument choosePlatform takes.
        const app::PlatformChoice c = app::choosePlatform({qpa, wayland, session, display});
        QCOMPARE(c.platform, platform);
        QCOMPARE(c.placesLost, placesLost);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
