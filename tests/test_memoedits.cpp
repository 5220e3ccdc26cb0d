// SPDX-License-Identifier: GPL-3.0-or-later
// Rename and delete edit one memo line in place: every other line of the
// memo file keeps its bytes, its own line end included (CR LF, LF, lone CR,
// or none at the end), and a line belongs to the longest name of the folder
// that it begins with. Memo names that are links or FIFOs are never read or
// written through. A second writer of the memo file (another window, a
// script) loses no line to a rename or an erase, and a memo file whose lock
// another program holds is left as it is, with the reason told.

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "browse/lists.h"
#include "details/memofile.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "support/outcome.h"

using namespace testing;
using app::Roriruv1;

namespace {

const QString Memo = details::MemoFileName;
const QString CancelQuestion = QStringLiteral("Cancel memorized exposure details ?");

void rename(Roriruv1 &w, const QString &typed)
{
    w.Label3_DblClick();
    w.Text1->setText(typed);
    QTest::mouseClick(w.Command3, Qt::LeftButton);
}

void erase(Roriruv1 &w)
{
    QTest::mouseClick(w.Command5, Qt::LeftButton);
}

const QStringList Four{"PIC00001.JPG", "PIC00002.JPG", "PIC00003.JPG", "PIC00004.JPG"};
const QStringList Nested{"a.jpg", "a.jpg.jpg"};

// Every entry of a folder: a link's target, a file's bytes.
QMap<QString, QByteArray> entriesOf(const QString &folder)
{
    QMap<QString, QByteArray> found;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.isSymLink())
            found.insert(name, "link to " + info.symLinkTarget().toUtf8());
        else if (info.isFile())
            found.insert(name, readBytes(path));
        else
            found.insert(name, "other");
    }
    return found;
}

} // namespace

class TestMemoEdits : public QObject
{
    Q_OBJECT

  private slots:
    void deleteRemovesOnlyItsRecord_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("memo");
        QTest::addColumn<QByteArray>("after"); // the same bytes: no question

        QTest::newRow("lone CR ends")
            << Four << "PIC00001.JPG"
            << QByteArray("PIC00002.JPGa|\rPIC00001.JPGb|\rPIC00003.JPGc|\rPIC00004.JPGd|\r")
            << QByteArray("PIC00002.JPGa|\rPIC00003.JPGc|\rPIC00004.JPGd|\r");
        QTest::newRow("LF ends") << Four << "PIC00003.JPG"
                                 << QByteArray("PIC00002.JPGa|\nPIC00001.JPGb|\nPIC00003.JPGc|\n")
                                 << QByteArray("PIC00002.JPGa|\nPIC00001.JPGb|\n");
        QTest::newRow("mixed ends, each kept")
            << Four << "PIC00001.JPG"
            << QByteArray("PIC00002.JPGa|\r\nPIC00001.JPGb|\nPIC00003.JPGc|\rPIC00004.JPGd|")
            << QByteArray("PIC00002.JPGa|\r\nPIC00003.JPGc|\rPIC00004.JPGd|");
        QTest::newRow("mixed ends, a lone CR record before the picture's")
            << Four << "PIC00003.JPG"
            << QByteArray("PIC00002.JPGa|\rPIC00003.JPGc|\nPIC00001.JPGb|\r\n")
            << QByteArray("PIC00002.JPGa|\rPIC00001.JPGb|\r\n");
        QTest::newRow("last record without end")
            << Four << "PIC00004.JPG"
            << QByteArray("PIC00002.JPGa|\nPIC00001.JPGb|\rPIC00004.JPGd|")
            << QByteArray("PIC00002.JPGa|\nPIC00001.JPGb|\r");
        QTest::newRow("empty lines and a CR before CR LF stay")
            << Four << "PIC00002.JPG"
            << QByteArray("\r\nPIC00001.JPGa|\r\r\nPIC00002.JPGb|\n\nPIC00003.JPGc|\r\n")
            << QByteArray("\r\nPIC00001.JPGa|\r\r\n\nPIC00003.JPGc|\r\n");
        QTest::newRow("longer name's line first, the picture's own later")
            << Nested << "a.jpg" << QByteArray("a.jpg.jpgpicture|x|\r\na.jpgpicture|y|\r\n")
            << QByteArray("a.jpg.jpgpicture|x|\r\n");
        QTest::newRow("only the longer name's line")
            << Nested << "a.jpg" << QByteArray("a.jpg.jpgpicture|x|\r\n")
            << QByteArray("a.jpg.jpgpicture|x|\r\n");
        QTest::newRow("the longer name finds its own line")
            << Nested << "a.jpg.jpg" << QByteArray("a.jpgpicture|y|\r\na.jpg.jpgpicture|x|\n")
            << QByteArray("a.jpgpicture|y|\r\n");
        QTest::newRow("longer name with other extension case")
            << Nested << "a.jpg" << QByteArray("a.jpg.JPGpicture|x|\r\n")
            << QByteArray("a.jpg.JPGpicture|x|\r\n");
    }
    void deleteRemovesOnlyItsRecord()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, shown);
        QFETCH(QByteArray, memo);
        QFETCH(QByteArray, after);
        Harness h;
        QVERIFY(writeBytes(h.picture(Memo), memo));
        Roriruv1 &w = h.startShowing(pictures, shown);
        h.desktop.answers = {platform::Answer::Yes};

        erase(w);

        QVERIFY(!QFileInfo::exists(h.picture(shown)));
        QCOMPARE(h.desktop.messageTexts(),
                 after == memo ? QStringList() : QStringList{CancelQuestion});
        QCOMPARE(readBytes(h.picture(Memo)), after);
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("Tarvo.dek"))));
    }

    void renameChangesOnlyItsRecord_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("memo");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("lone CR ends")
            << Four << "PIC00001.JPG"
            << QByteArray("PIC00002.JPGa|\rPIC00001.JPGb|\rPIC00003.JPGc|\r")
            << QByteArray("PIC00002.JPGa|\rABC_____.JPGb|\rPIC00003.JPGc|\r");
        QTest::newRow("mixed ends, each kept")
            << Four << "PIC00003.JPG"
            << QByteArray("PIC00002.JPGa|\r\nPIC00001.JPGb|\nPIC00003.JPGc|\rPIC00004.JPGd|")
            << QByteArray("PIC00002.JPGa|\r\nPIC00001.JPGb|\nABC_____.JPGc|\rPIC00004.JPGd|");
        QTest::newRow("renamed record without end stays without")
            << Four << "PIC00004.JPG" << QByteArray("PIC00002.JPGa|\nPIC00004.JPGd|")
            << QByteArray("PIC00002.JPGa|\nABC_____.JPGd|");
        QTest::newRow("only the first of two records, the second keeps its LF")
            << Four << "PIC00002.JPG" << QByteArray("PIC00002.JPGa|\rPIC00002.JPGb|\n")
            << QByteArray("ABC_____.JPGa|\rPIC00002.JPGb|\n");
        QTest::newRow("only the longer name's line")
            << Nested << "a.jpg" << QByteArray("a.jpg.jpgpicture|x|\r\n")
            << QByteArray("a.jpg.jpgpicture|x|\r\n");
        QTest::newRow("longer name's line first, the picture's own later")
            << Nested << "a.jpg" << QByteArray("a.jpg.jpgpicture|x|\na.jpgpicture|y|\r")
            << QByteArray("a.jpg.jpgpicture|x|\nABC_____.jpgpicture|y|\r");
        QTest::newRow("the longer name renamed")
            << Nested << "a.jpg.jpg" << QByteArray("a.jpgpicture|y|\r\na.jpg.jpgpicture|x|\r\n")
            << QByteArray("a.jpgpicture|y|\r\nABC_____.jpg.jpgpicture|x|\r\n");
    }
    void renameChangesOnlyItsRecord()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, shown);
        QFETCH(QByteArray, memo);
        QFETCH(QByteArray, after);
        Harness h;
        QVERIFY(writeBytes(h.picture(Memo), memo));
        Roriruv1 &w = h.startShowing(pictures, shown);

        rename(w, QStringLiteral("ABC"));

        QVERIFY(!QFileInfo::exists(h.picture(shown)));
        QVERIFY(h.desktop.messages.isEmpty());
        QCOMPARE(readBytes(h.picture(Memo)), after);
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("Tarvo.dek"))));
    }

    void lineAppendedWhileTheQuestionIsOpenStays()
    {
        Harness h;
        QVERIFY(writeMemoFile(h.picture(Memo), {"PIC00001.JPGa|", "PIC00002.JPGb|"}));
        Roriruv1 &w = h.startShowing(Four, QStringLiteral("PIC00001.JPG"));
        h.desktop.answers = {platform::Answer::Yes};
        bool appended = false;
        h.desktop.onMessage = [&](const FakePlatform::Message &) {
            // Another window memorizes while the question waits for its answer.
            QString error;
            appended = testing::succeeded(details::appendMemoLine(Memo, "PIC00003.JPGc|"), error);
        };
        erase(w);
        QVERIFY(appended);
        QCOMPARE(h.desktop.messageTexts(), QStringList{CancelQuestion});
        QCOMPARE(readBytes(h.picture(Memo)), memoBytes({"PIC00002.JPGb|", "PIC00003.JPGc|"}));
    }

    void secondWriterLosesNoLineToRenamesAndErases()
    {
        // A script appends line after line, taking the memo file's lock as
        // every writer does, while pictures are renamed and erased, each a
        // rewrite of the memo file.
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            QSKIP("no flock(1) here");
        Harness h;
        QStringList pictures;
        QList<QByteArray> lines;
        for (int i = 1; i <= 30; ++i) {
            pictures << QStringLiteral("PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
            lines << pictures.last().toUtf8() + "picture|own|";
        }
        // Enough other lines that each rewrite takes a while.
        for (int i = 0; i < 3000; ++i)
            lines << "OTHER" + QByteArray::number(i) + ".JPGpicture|r1=x|r2=8000|r3=1|";
        QVERIFY(writeMemoFile(h.picture(Memo), lines));
        Roriruv1 &w = h.startShowing(pictures, pictures.first());
        h.desktop.answers = QList<platform::Answer>(pictures.size(), platform::Answer::Yes);

        constexpr int Appended = 300;
        QProcess script;
        script.setWorkingDirectory(h.pictures());
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral("sh"),
                     {"-c", QStringLiteral("i=0; while [ $i -lt %1 ]; do "
                                           "{ flock 9; printf 'SCRIPT%05d.JPGpicture|x|\\r\\n' $i "
                                           ">> Tarvo.det; } 9>>Tarvo.det.lock; i=$((i+1)); done")
                                .arg(Appended)});
        QVERIFY(script.waitForStarted(30000));
        int done = 0;
        // waitForFinished(0) notices the script's end without an event loop.
        bool ended = false;
        while (!(ended = script.waitForFinished(0)) && done < pictures.size()) {
            // A new name that sorts first: the erase then shows the next one.
            rename(w, QStringLiteral("A%1").arg(done));
            erase(w);
            ++done;
        }
        const bool overlapped = !ended || done > 1;
        if (!ended)
            QVERIFY(script.waitForFinished(120000));
        QCOMPARE(script.exitCode(), 0);
        qInfo("%d pictures renamed and erased while %d lines were appended", done, Appended);
        QVERIFY(overlapped);

        // Every appended line is there once; so is every other line that
        // was not edited; the edited ones went.
        const QList<QByteArray> after = details::loadMemoList(Memo);
        for (int i = 0; i < Appended; ++i) {
            const QByteArray line =
                "SCRIPT" + QByteArray::number(i).rightJustified(5, '0') + ".JPGpicture|x|";
            QVERIFY2(after.count(line) == 1, line.constData());
        }
        QList<QByteArray> expected = lines.mid(done);
        for (const QByteArray &line : after) {
            if (!line.startsWith("SCRIPT"))
                QVERIFY2(expected.removeOne(line), line.constData());
        }
        QVERIFY(expected.isEmpty());
        QCOMPARE(h.desktop.messageTexts(), QStringList(done, CancelQuestion));
    }

    void memoFileLockedElsewhereIsLeftAlone()
    {
        // Another program holds the memo file's lock all along: the rename
        // is taken back, the erased picture's line stays, memorizing writes
        // nothing, and each says why.
        Harness h;
        const QByteArray memo = memoBytes({"PIC00001.JPGa|", "PIC00002.JPGb|"});
        QVERIFY(writeBytes(h.picture(Memo), memo));
        Roriruv1 &w = h.startShowing(Four, QStringLiteral("PIC00001.JPG"));
        ShortMemoLockPatience patience;
        MemoLockHolder other(h.picture(Memo));
        QVERIFY(other.held());
        const QString why = QStringLiteral("another program is writing it");

        rename(w, QStringLiteral("ABC"));
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("PIC00001.JPG"))));
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("ABC_____.jpg"))));
        QCOMPARE(h.desktop.messages.size(), 1);
        QVERIFY2(h.desktop.messages[0].text.contains(why), qPrintable(h.desktop.messages[0].text));

        h.desktop.answers = {platform::Answer::Yes};
        erase(w);
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("PIC00001.JPG"))));
        QCOMPARE(h.desktop.messages.size(), 3);
        QCOMPARE(h.desktop.messages[1].text, CancelQuestion);
        QVERIFY2(h.desktop.messages[2].text.contains(why), qPrintable(h.desktop.messages[2].text));
        QCOMPARE(h.desktop.messages[2].icon, platform::MsgIcon::Error);

        w.Shape3->setBorder(QColor(255, 255, 255), 2);
        w.state.List1 = {"picture", "r1"};
        w.state.InfoPicturePath = w.state.ShownPicturePath;
        w.Label2_DblClick();
        QCOMPARE(h.desktop.messages.size(), 4);
        QVERIFY2(h.desktop.messages[3].text.contains(why), qPrintable(h.desktop.messages[3].text));
        QCOMPARE(readBytes(h.picture(Memo)), memo);
    }

    // A memo name that is a link or a FIFO: memorize says why and writes
    // nothing; delete and rename read no line through it and change nothing
    // outside the folder.
    void plantedMemoNameIsNeverUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file outside") << "link";
        QTest::newRow("dangling link outside") << "dangling";
        QTest::newRow("FIFO") << "fifo";
    }
    void plantedMemoNameIsNeverUsed()
    {
        QFETCH(QString, kind);
        Harness h;
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("bashrc"));
        if (kind == "link") {
            QVERIFY(writeBytes(target, "PIC00001.JPGpicture|\r\nPIC00002.JPGpicture|\r\n"));
            QVERIFY(QFile::link(target, h.picture(Memo)));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(target, h.picture(Memo)));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(h.picture(Memo)).constData(), 0644), 0);
        }
        // A backup name planted as a link must not redirect a save either.
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("backup")),
                            h.picture(QStringLiteral("Tarvo.dek"))));
        const auto outsideBefore = entriesOf(outside.path());
        Roriruv1 &w = h.startShowing(Four, QStringLiteral("PIC00001.JPG"));
        const auto folderBefore = entriesOf(h.pictures());
        h.desktop.answers = {platform::Answer::Yes, platform::Answer::Yes, platform::Answer::Yes};

        // Memorize.
        w.Shape3->setBorder(QColor(255, 255, 255), 2);
        w.state.List1 = {"picture", "r1"};
        w.state.InfoPicturePath = w.state.ShownPicturePath; // as the OK button leaves it
        w.Label2_DblClick();
        QCOMPARE(h.desktop.messages.size(), 1);
        QVERIFY2(h.desktop.messages[0].text.contains(Memo) &&
                     h.desktop.messages[0].text.contains(kind == "fifo" ? "not a regular file"
                                                                        : "symbolic link"),
                 qPrintable(h.desktop.messages[0].text));
        QCOMPARE(entriesOf(h.pictures()), folderBefore);

        // Rename, then delete: the memo file reads as unreadable.
        rename(w, QStringLiteral("ABC"));
        QVERIFY(QFileInfo::exists(h.picture(QStringLiteral("ABC_____.jpg"))));
        erase(w);
        QVERIFY(!QFileInfo::exists(h.picture(QStringLiteral("ABC_____.jpg"))));
        QVERIFY(!h.desktop.messageTexts().contains(CancelQuestion));
        auto folderAfter = entriesOf(h.pictures());
        QCOMPARE(folderAfter.take(QStringLiteral("Tarvo.det")), folderBefore.value("Tarvo.det"));
        QCOMPARE(folderAfter.take(QStringLiteral("Tarvo.dek")), folderBefore.value("Tarvo.dek"));
        QCOMPARE(entriesOf(outside.path()), outsideBefore);
    }
};

QTEST_MAIN(TestMemoEdits)

#include "test_memoedits.moc"
