// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server on a folder with "A\xfe.JPG",
// "A\xff.JPG" and a real "A\uFFFD.JPG", three names Qt's own conversion
// shows alike. The first listed is shown with its own colours and erased,
// then the next one is renamed; on disk exactly those files were acted on.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "support/harness.h"
#include "support/rawnames.h"
#include "xprogram.h"

namespace {

using Contents = QMap<QByteArray, QByteArray>;

const QList<QColor> Colours{QColor(0, 200, 0), QColor(0, 0, 220), QColor(220, 0, 220)};

// The camera window's erase button (2640, 735, 525 x 195 twips), title line
// (1260, 4170, 2205 x 205) and, in the transfer panel at (7230, 2175), its
// button (40, 300, 1065 x 405).
constexpr QPoint EraseButton(193, 55);
constexpr QPoint TitleLine(157, 285);
constexpr QPoint TransferButton(520, 178);

} // namespace

class XTestTwinNames : public QObject
{
    Q_OBJECT

  private slots:
    void eraseAndRenameTheListedTwin()
    {
        QTemporaryDir tmp;
        const testing::RemovedBelow cleanup{tmp.path()};
        QVERIFY(QDir(tmp.path()).mkpath("home"));
        QVERIFY(QDir(tmp.path()).mkpath("pictures"));
        const QString dataHome = tmp.filePath("home/data");
        const QString pictures = tmp.filePath("pictures");
        for (int i = 0; i < testing::Twins.size(); ++i) {
            const QString plain = tmp.filePath(QStringLiteral("plain%1.jpg").arg(i));
            QVERIFY(testing::writeJpeg(plain, 800, 600, Colours[i]));
            QVERIFY(::rename(QFile::encodeName(plain).constData(),
                             testing::rawPath(pictures, testing::Twins[i]).constData()) == 0);
        }
        const Contents before = testing::rawContents(pictures);
        QCOMPARE(before.size(), 3);

        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_DATA_HOME", dataHome);
        program.process.setProcessEnvironment(env);
        QVERIFY2(program.start(pictures), qPrintable(program.why));
        const QPoint origin = program.origin;
        const QPoint frame = origin + xtest::LandscapeFrame;
        auto shows = [&](int twin) {
            return xtest::waitUntil(
                [&] { return xtest::near(xtest::screen().pixelColor(frame), Colours[twin]); });
        };

        // The first entry is "A\xfe.JPG", shown in its own colour.
        xtest::click(origin + xtest::PlusButton);
        QVERIFY2(shows(0), "the first listed picture is not the one shown");

        // Erase, Yes in the desktop's question: exactly that file goes.
        xtest::click(origin + EraseButton);
        const QString box = xtest::waitForWindow(QStringLiteral("Move to Trash"));
        QVERIFY2(!box.isEmpty(), "no question before the move to the trash");
        xtest::run({"windowfocus", "--sync", box});
        xtest::run({"key", "Return"});
        Contents expected = before;
        expected.remove(testing::Twins[0]);
        QVERIFY2(xtest::waitUntil([&] { return testing::rawContents(pictures) == expected; }),
                 "not exactly the first listed picture left its folder");
        const Contents trashed = testing::rawContents(dataHome + "/Trash/files");
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(trashed.first(), before.value(testing::Twins[0]));

        // The next one, "A\xff.JPG", is shown and renamed.
        QVERIFY2(shows(1), "the picture after the erased one is not shown");
        xtest::doubleClick(origin + TitleLine);
        QTest::qWait(500);
        xtest::run({"type", "--delay", "50", "NEW"});
        QTest::qWait(300);
        xtest::click(origin + TransferButton);
        expected.remove(testing::Twins[1]);
        expected.insert("NEW_____.jpg", before.value(testing::Twins[1]));
        QVERIFY2(xtest::waitUntil([&] { return testing::rawContents(pictures) == expected; }),
                 "not exactly the shown picture was renamed");
        QCOMPARE(program.process.state(), QProcess::Running);
    }
};

XTEST_MAIN(XTestTwinNames)

#include "xtest_twinnames.moc"
