// SPDX-License-Identifier: GPL-3.0-or-later
// The help file: found in the current folder, then in the program's data
// folder; read only when it is a regular file of sane size, without ever
// blocking, and otherwise the help window says why. What it names, pictures,
// style sheets and links, is read only from inside its own folder.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <sys/stat.h>

#include "platform/helpfile.h"
#include "platform/helpwindow.h"

namespace {

// The file name every test gives its help file; the window tests expect it to appear in the
// problem text they are shown.
const QString Name = QStringLiteral("Tarvo.hlp");

// Writes all of bytes to path, replacing any file there; it returns false when the file cannot be
// opened or fewer bytes are written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes the entry `kind` at `path`.
bool makeEntry(const QString &kind, const QString &path)
{
    // Each kind matches one row name of readsOnlyRegularFilesOfSaneSize_data; a kind not listed
    // here returns false, so a misspelt row fails at its QVERIFY instead of testing nothing.
    if (kind == "good")
        return writeFile(path, "<html><body><h1>Good help</h1></body></html>");
    if (kind == "fifo")
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == "link to /dev/zero")
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == "directory")
        return QDir().mkdir(path);
    // The three size kinds straddle platform::MaxHelpFileBytes: exactly at it, one byte over, and
    // 200 * 1024 * 1024 = 209,715,200 bytes, far over.
    if (kind == "at the limit" || kind == "one byte too many" || kind == "200 MB") {
        const qint64 size = kind == "at the limit"        ? platform::MaxHelpFileBytes
                            : kind == "one byte too many" ? platform::MaxHelpFileBytes + 1
                                                          : qint64(200) * 1024 * 1024;
        // resize extends the new empty file with zero bytes, so the content of every size kind is
        // all zeros.
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(size); // sparse: no disk used
    }
    // "missing" succeeds without creating anything, which leaves path absent for readHelpFile to
    // report.
    return kind == "missing";
}

// Encodes a one-bit picture filled with index 1 as PNG bytes; the tests rely on png(20, 10) giving
// the same byte count on every call.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A help folder "help" with a picture, a style sheet and a subfolder, a
// pipe and links in it, beside a folder "elsewhere" with a file of its own.
struct HelpFolders {
    // Declared before help and elsewhere so that it is constructed first; their initialisers call
    // root.filePath, and members initialise in declaration order.
    QTemporaryDir root;
    QString help = root.filePath(QStringLiteral("help"));
    QString elsewhere = root.filePath(QStringLiteral("elsewhere"));

    // Builds the whole tree under root, and all of it is removed with root when the object goes
    // out of scope.
    HelpFolders()
    {
        // mkpath makes both help and help/sub in one call.
        QDir().mkpath(help + QStringLiteral("/sub"));
        QDir().mkpath(elsewhere);
        writeFile(help + QStringLiteral("/pic.png"), png(20, 10));
        writeFile(help + QStringLiteral("/sub/pic.png"), png(20, 10));
        writeFile(help + QStringLiteral("/look.css"), "h1 { color: red }");
        writeFile(elsewhere + QStringLiteral("/secret.html"), "<p>SECRET TEXT</p>");
        ::mkfifo(QFile::encodeName(help + QStringLiteral("/pipe")).constData(), 0600);
        // inside-link.png leads to a file inside help, outside-link to one in elsewhere, and
        // zero-link to a device; the resource rows expect only the first of these to be read.
        QFile::link(help + QStringLiteral("/pic.png"), help + QStringLiteral("/inside-link.png"));
        QFile::link(elsewhere + QStringLiteral("/secret.html"),
                    help + QStringLiteral("/outside-link"));
        QFile::link(QStringLiteral("/dev/zero"), help + QStringLiteral("/zero-link"));
        // huge.png is sparse and one byte over platform::MaxHelpResourceBytes, so the "too large"
        // row is refused on size alone.
        QFile f(help + QStringLiteral("/huge.png"));
        f.open(QIODevice::WriteOnly);
        f.resize(platform::MaxHelpResourceBytes + 1);
    }
};

} // namespace

class TestHelpFile : public QObject
{
    Q_OBJECT

  private slots:
    // Each row names an entry kind for makeEntry and a text the problem must contain; an empty
    // problem means the file is expected to be read and shown.
    void readsOnlyRegularFilesOfSaneSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // empty: shown
        QTest::newRow("good file") << "good"
                                   << "";
        QTest::newRow("FIFO") << "fifo"
                              << "is a pipe";
        QTest::newRow("link to /dev/zero") << "link to /dev/zero"
                                           << "is a device";
        QTest::newRow("directory") << "directory"
                                   << "is a folder";
        QTest::newRow("missing") << "missing"
                                 << "No such file";
        QTest::newRow("at the limit") << "at the limit"
                                      << "";
        QTest::newRow("one byte too many") << "one byte too many"
                                           << "too large";
        QTest::newRow("200 MB") << "200 MB"
                                << "too large";
    }

    void readsOnlyRegularFilesOfSaneSize()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(Name);
        QVERIFY(makeEntry(kind, path));

        // The same path is read twice: first directly with readHelpFile, then through the window's
        // open.
        const platform::HelpFile help = platform::readHelpFile(path);
        if (problem.isEmpty()) {
            QVERIFY2(help.ok(), qPrintable(help.problem));
            // For "at the limit" the html must hold all MaxHelpFileBytes bytes, which shows that
            // the limit itself is allowed; one byte more is refused.
            if (kind == "good")
                QVERIFY(help.html.contains("Good help"));
            else
                QCOMPARE(help.html.size(), platform::MaxHelpFileBytes);
        } else {
            QVERIFY2(help.problem.contains(problem), qPrintable(help.problem));
            // A refused file must yield no html at all rather than a partial read.
            QVERIFY(help.html.isEmpty());
        }

        // The window says why, naming the file and its folder.
        if (kind == "at the limit")
            return; // four megabytes of nothing: shown, not worth laying out here
        // window is declared after owner, so it is destroyed first and leaves its parent before
        // the parent would delete its children.
        QWidget owner;
        platform::HelpWindow window(&owner);
        window.open(path);
        // open is expected to show the window in every case, including refused and missing files.
        QVERIFY(window.isVisible());
        const QString shown = window.shownText();
        if (problem.isEmpty()) {
            QVERIFY(shown.contains("Good help"));
        } else {
            QVERIFY2(shown.contains(problem), qPrintable(shown));
            QVERIFY(shown.contains(Name));
            QVERIFY(shown.contains(dir.path()));
        }
    }

    void looksInTheCurrentFolderFirstThenTheDataFolder_data()
    {
        QTest::addColumn<bool>("inCurrent");
        QTest::addColumn<bool>("inData");
        QTest::addColumn<QString>("shown"); // empty: missing
        // "both" expecting current shows that the folder list is searched in the order given.
        QTest::newRow("both") << true << true << "current";
        QTest::newRow("current only") << true << false << "current";
        QTest::newRow("data only") << false << true << "data";
        QTest::newRow("neither") << false << false << "";
    }

    void looksInTheCurrentFolderFirstThenTheDataFolder()
    {
        QFETCH(bool, inCurrent);
        QFETCH(bool, inData);
        QFETCH(QString, shown);
        QTemporaryDir current, data;
        if (inCurrent)
            QVERIFY(writeFile(current.filePath(Name), "<p>from current</p>"));
        if (inData)
            QVERIFY(writeFile(data.filePath(Name), "<p>from data</p>"));
        // loadHelpFile is handed the folders in search order: the current folder first, then the
        // data folder.
        const platform::HelpFile help = platform::loadHelpFile(Name, {current.path(), data.path()});
        if (shown.isEmpty()) {
            QVERIFY(!help.ok());
            // When no folder holds the file, the problem must name every folder tried, here both
            // of them.
            QVERIFY2(help.problem.contains(current.path()) && help.problem.contains(data.path()),
                     qPrintable(help.problem));
        } else {
            QVERIFY2(help.ok(), qPrintable(help.problem));
            QVERIFY(help.html.contains("from " + shown));
        }
    }

    // An entry of that name in the current folder is the help file, even when
    // it cannot be shown: the window says why instead of showing another file.
    void aBadEntryInTheCurrentFolderIsReported()
    {
        QTemporaryDir current, data;
        QVERIFY(makeEntry("fifo", current.filePath(Name)));
        QVERIFY(writeFile(data.filePath(Name), "<p>from data</p>"));
        const platform::HelpFile help = platform::loadHelpFile(Name, {current.path(), data.path()});
        QVERIFY(help.problem.contains("is a pipe"));
    }

    void namedFilesComeOnlyFromTheHelpFolder_data()
    {
        QTest::addColumn<QString>("url"); // "HELP" and "ELSEWHERE" stand for the folders
        QTest::addColumn<int>("size");    // bytes read; 0: refused
        // pic is the byte count of the same PNG that HelpFolders writes, so a row expecting pic
        // has read the whole picture.
        const int pic = int(png(20, 10).size());
        QTest::newRow("relative name") << "pic.png" << pic;
        QTest::newRow("in a subfolder") << "sub/pic.png" << pic;
        // sub/../pic.png climbs back into help and is allowed, so a ".." on its own is no reason
        // for refusal.
        QTest::newRow("out and back in") << "sub/../pic.png" << pic;
        QTest::newRow("absolute path inside") << "HELP/pic.png" << pic;
        QTest::newRow("file URL inside") << "file://HELP/pic.png" << pic;
        QTest::newRow("link to a file inside") << "inside-link.png" << pic;
        // 17 is the length of "h1 { color: red }", the text HelpFolders writes to look.css.
        QTest::newRow("style sheet") << "look.css" << 17;
        QTest::newRow("data URL") << "data:text/css;base64,aDEge30=" << 5;
        // Every row from here expects 0 bytes: paths and links leading out of help, devices, a
        // pipe, a folder, a file over the size limit, a missing file, a web URL and a file URL
        // naming a host.
        QTest::newRow("up and out") << "../elsewhere/secret.html" << 0;
        QTest::newRow("absolute path elsewhere") << "ELSEWHERE/secret.html" << 0;
        QTest::newRow("link to a file elsewhere") << "outside-link" << 0;
        QTest::newRow("/dev/zero") << "/dev/zero" << 0;
        QTest::newRow("file URL of /dev/zero") << "file:///dev/zero" << 0;
        QTest::newRow("link to /dev/zero") << "zero-link" << 0;
        QTest::newRow("pipe") << "pipe" << 0;
        QTest::newRow("/etc/shadow") << "file:///etc/shadow" << 0;
        QTest::newRow("folder") << "sub" << 0;
        QTest::newRow("too large") << "huge.png" << 0;
        QTest::newRow("missing") << "nothing.png" << 0;
        QTest::newRow("web") << "https://example.org/pic.png" << 0;
        QTest::newRow("file URL on a host") << "file://server/HELP/pic.png" << 0;
    }

    void namedFilesComeOnlyFromTheHelpFolder()
    {
        QFETCH(QString, url);
        QFETCH(int, size);
        HelpFolders f;
        // The placeholders become the real temporary paths only now, because those folders exist
        // only once f has been built.
        url.replace(QLatin1String("HELP"), f.help).replace(QLatin1String("ELSEWHERE"), f.elsewhere);
        QString problem;
        // The help folder is passed as the boundary, and a refusal is reported through problem.
        const QByteArray bytes = platform::readHelpResource(f.help, QUrl(url), &problem);
        QCOMPARE(bytes.size(), size);
        // A refusal must come with a reason, and a successful read must come without one.
        QCOMPARE(problem.isEmpty(), size > 0);
    }

    void picturesOfSaneSizeOnly()
    {
        // A 20 by 10 picture decodes at its own size, while the oversized picture and bytes that
        // are no picture both give a null image.
        QCOMPARE(platform::decodeHelpImage(png(20, 10)).size(), QSize(20, 10));
        QVERIFY(platform::decodeHelpImage(png(5000, 4000)).isNull()); // 20 million pixels
        QVERIFY(platform::decodeHelpImage("not a picture").isNull());
    }

    // A help file that names devices, pipes and files elsewhere opens at
    // once, shows its own picture and text, and keeps its page when its
    // links are followed (with the keyboard, as a click does): only a link
    // within the page moves it, and web links go to the desktop's browser.
    void hostileHelpFileOpensAndKeepsItsPage_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("file URL of /dev/zero") << "file:///dev/zero";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("/etc/shadow") << "file:///etc/shadow";
        QTest::newRow("file elsewhere") << "ELSEWHERE/secret.html";
        QTest::newRow("file elsewhere by a link") << "outside-link";
        QTest::newRow("another file of the folder") << "look.css";
        QTest::newRow("web") << "https://example.org/";
        QTest::newRow("within the page") << "#end";
    }

    void hostileHelpFileOpensAndKeepsItsPage()
    {
        QFETCH(QString, link);
        HelpFolders f;
        link.replace(QLatin1String("ELSEWHERE"), f.elsewhere);
        // Two hundred filler paragraphs make the page long enough that following #end has
        // somewhere to scroll to.
        const QString filler = QStringLiteral("<p>filler</p>").repeated(200);
        // The page loads style sheets from pipe and /dev/zero and pictures from devices, the pipe
        // and zero-link; the text and pic.png must still appear. %1 is the row's link.
        QVERIFY(writeFile(f.help + QStringLiteral("/") + Name,
                          QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"pipe\">"
                                         "<link rel=\"stylesheet\" href=\"/dev/zero\"></head>"
                                         "<body><h1>Own help</h1><p><a href=\"%1\">the link</a></p>"
                                         "<img src=\"/dev/zero\"><img src=\"pipe\">"
                                         "<img src=\"zero-link\"><img src=\"pic.png\">%2"
                                         "<a name=\"end\"></a><p>The end</p></body></html>")
                              .arg(link, filler)
                              .toUtf8()));
        QList<QUrl> webLinks;
        QWidget owner;
        // The second argument receives web links; collecting them lets the test check that only
        // the https row hands its URL on.
        platform::HelpWindow window(&owner, [&](const QUrl &url) { webLinks << url; });
        window.open(f.help + QStringLiteral("/") + Name);
        QVERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString page = window.shownText();
        QVERIFY2(page.contains("Own help"), qPrintable(page));
        auto *browser = window.findChild<QTextBrowser *>();
        QVERIFY(browser);
        // Looked up in the document's resources under the name the page uses, the picture must be
        // the 20 by 10 PNG from the help folder.
        const QVariant picture = browser->document()->resource(QTextDocument::ImageResource,
                                                               QUrl(QStringLiteral("pic.png")));
        QCOMPARE(picture.value<QImage>().size(), QSize(20, 10));

        // The heading and the text hold no link, and the end anchor has a name but no href, so the
        // first Tab lands on "the link".
        QTest::keyClick(browser, Qt::Key_Tab); // to the link
        QTest::keyClick(browser, Qt::Key_Return);
        // The page text must be unchanged after any of the links has been followed.
        QCOMPARE(window.shownText(), page);
        QVERIFY(!window.shownText().contains("SECRET"));
        // Only the https row reaches the callback, and exactly once; every other row expects an
        // empty list.
        QCOMPARE(webLinks, link.startsWith("https:") ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        // Only #end moves the view; for every other row the scroll bar stays at the top.
        QCOMPARE(browser->verticalScrollBar()->value() > 0, link == "#end");
    }

    // From an empty folder the build's own copy beside the program is found.
    void anEmptyFolderFindsTheProgramsOwnCopy()
    {
        QTemporaryDir empty;
        // The current folder is saved and restored before any check, because a failing QVERIFY
        // returns at once and would leave later tests in the empty folder.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(empty.path()));
        QWidget owner;
        platform::HelpWindow window(&owner);
        // A bare name, so the search starts in the empty current folder and must go on to the
        // program's own copy.
        window.open(Name);
        QDir::setCurrent(before);
        QVERIFY2(window.shownText().contains("Contents"), qPrintable(window.shownText()));
        QVERIFY(!window.shownText().contains("could not be opened"));
        // With the folder restored, the first help folder must be the current one.
        QCOMPARE(platform::helpFolders().first(), before);
    }
};

QTEST_MAIN(TestHelpFile)
#include "test_helpfile.moc"
