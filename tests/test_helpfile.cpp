// The help file: found in the current folder, then in the program's data
// folder; read only when it is a regular file of sane size, without ever
// blocking, and otherwise the help window says why.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "platform/helpfile.h"
#include "platform/helpwindow.h"

namespace {

const QString Name = QStringLiteral("Tarvo.hlp");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes the entry `kind` at `path`.
bool makeEntry(const QString &kind, const QString &path)
{
    if (kind == "good")
        return writeFile(path, "<html><body><h1>Good help</h1></body></html>");
    if (kind == "fifo")
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == "link to /dev/zero")
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == "directory")
        return QDir().mkdir(path);
    if (kind == "at the limit" || kind == "one byte too many" || kind == "200 MB") {
        const qint64 size = kind == "at the limit"        ? platform::MaxHelpFileBytes
                            : kind == "one byte too many" ? platform::MaxHelpFileBytes + 1
                                                          : qint64(200) * 1024 * 1024;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(size); // sparse: no disk used
    }
    return kind == "missing";
}

} // namespace

class TestHelpFile : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyRegularFilesOfSaneSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // empty: shown
        QTest::newRow("good file") << "good" << "";
        QTest::newRow("FIFO") << "fifo" << "is a pipe";
        QTest::newRow("link to /dev/zero") << "link to /dev/zero" << "is a device";
        QTest::newRow("directory") << "directory" << "is a folder";
        QTest::newRow("missing") << "missing" << "No such file";
        QTest::newRow("at the limit") << "at the limit" << "";
        QTest::newRow("one byte too many") << "one byte too many" << "too large";
        QTest::newRow("200 MB") << "200 MB" << "too large";
    }

    void readsOnlyRegularFilesOfSaneSize()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(Name);
        QVERIFY(makeEntry(kind, path));

        const platform::HelpFile help = platform::readHelpFile(path);
        if (problem.isEmpty()) {
            QVERIFY2(help.ok(), qPrintable(help.problem));
            if (kind == "good")
                QVERIFY(help.html.contains("Good help"));
            else
                QCOMPARE(help.html.size(), platform::MaxHelpFileBytes);
        } else {
            QVERIFY2(help.problem.contains(problem), qPrintable(help.problem));
            QVERIFY(help.html.isEmpty());
        }

        // The window says why, naming the file and its folder.
        if (kind == "at the limit")
            return; // four megabytes of nothing: shown, not worth laying out here
        QWidget owner;
        platform::HelpWindow window(&owner);
        window.open(path);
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
        const platform::HelpFile help = platform::loadHelpFile(Name, {current.path(), data.path()});
        if (shown.isEmpty()) {
            QVERIFY(!help.ok());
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

    // From an empty folder the build's own copy beside the program is found.
    void anEmptyFolderFindsTheProgramsOwnCopy()
    {
        QTemporaryDir empty;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(empty.path()));
        QWidget owner;
        platform::HelpWindow window(&owner);
        window.open(Name);
        QDir::setCurrent(before);
        QVERIFY2(window.shownText().contains("Contents"), qPrintable(window.shownText()));
        QVERIFY(!window.shownText().contains("could not be opened"));
        QCOMPARE(platform::helpFolders().first(), before);
    }
};

QTEST_MAIN(TestHelpFile)
#include "test_helpfile.moc"
