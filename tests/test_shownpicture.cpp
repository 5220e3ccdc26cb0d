// SPDX-License-Identifier: GPL-3.0-or-later
// Every operation on the current picture (erase, rename, OK, memorize,
// recall) acts on the picture on the camera screen or on nothing. After a
// change of folder CurrentIndex names an entry of the new list, which may
// even bear the shown picture's name; that picture was never shown.

#include <QLineEdit>
#include <QTest>

#include "browse/lists.h"
#include "details/infoblock.h"
#include "details/memofile.h"
#include "support/folderstate.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

using namespace testing;
using app::Roriruv1;
using Contents = QMap<QString, QByteArray>;

namespace {

const QString Name = QStringLiteral("PIC00001.JPG");

// A camera picture; the padding makes files of the same scene differ in
// length by whole kilobytes, so that the summary tells them apart.
QByteArray cameraJpeg(bool withBlock, int padding = 0)
{
    cameragen::CameraJpegOptions o;
    o.width = 160;
    o.height = 120;
    if (withBlock) {
        o.infoBlock = cameragen::infoBlockText({});
        o.infoPadding = padding;
    } else {
        o.infoBlock = QByteArray(padding, 'x'); // no "[picture" marker in it
    }
    return cameragen::makeCameraJpeg(o);
}

// The summary of cameragen's default rows for a file of `length` bytes.
QString defaultSummary(qint64 length)
{
    return QStringLiteral("Aperture=F5.6\r\nShutter= 1/125\r\nZoom= 56mm-1.5x\r\n HQ - Kb  %1\r\n"
                          "Flash = NO")
        .arg(qRound(length / 1024.0));
}

QByteArray memoLineFor(const QString &name)
{
    return details::memoLine(name.toUtf8(), details::splitInfoBlock(cameragen::infoBlockText({})));
}

} // namespace

class TestShownPicture : public QObject
{
    Q_OBJECT

  private slots:
    void operations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("acts");

        // How the lists stand when the operation runs, A/PIC00001.JPG shown.
        const QList<std::pair<QString, bool>> situations{
            {QStringLiteral("own folder"), true},
            {QStringLiteral("sibling folder, same name"), false},
            {QStringLiteral("other folder, other name"), false},
            {QStringLiteral("empty folder"), false},
            {QStringLiteral("back in own folder"), true},
        };
        for (const char *operation : {"erase", "rename", "OK", "memorize", "recall"}) {
            for (const auto &[situation, acts] : situations)
                QTest::addRow("%s, %s", operation, qPrintable(situation))
                    << QString::fromLatin1(operation) << situation << acts;
        }
    }

    void operations()
    {
        QFETCH(QString, operation);
        QFETCH(QString, situation);
        QFETCH(bool, acts);

        Harness h;
        const QString a = h.tmp.filePath(QStringLiteral("A"));
        const QString b = h.tmp.filePath(QStringLiteral("B"));
        const QString c = h.tmp.filePath(QStringLiteral("C"));
        const QString d = h.tmp.filePath(QStringLiteral("D"));
        for (const QString &folder : {a, b, c, d})
            QVERIFY(QDir().mkpath(folder));
        // The recall needs the lamps blinking: pictures without a block.
        const bool recall = operation == u"recall";
        const QByteArray shownBytes = cameraJpeg(!recall);
        QVERIFY(writeBytes(QDir(a).filePath(Name), shownBytes));
        QVERIFY(writeBytes(QDir(b).filePath(Name), cameraJpeg(!recall, 20000)));
        QVERIFY(writeBytes(QDir(c).filePath(QStringLiteral("IMG_0001.JPG")), cameraJpeg(!recall)));
        const QString memo = h.picture(details::MemoFileName);
        if (recall)
            QVERIFY(writeMemoFile(memo, {memoLineFor(Name)}));
        const Contents memoBefore = folderContents(h.pictures());

        Roriruv1 &w = h.start();
        h.openFolder(a);
        w.pressPlus();
        QVERIFY(w.Label3->caption().startsWith(QLatin1String("PIC00001 ")));
        if (operation == u"memorize") {
            w.Command4_Click(); // the summary of the shown picture
            QCOMPARE(w.Label2->caption(), defaultSummary(shownBytes.size()));
        }
        const Contents bBefore = folderContents(b), cBefore = folderContents(c);
        const Contents aBefore = folderContents(a);

        auto moveLists = [&] {
            if (situation == u"sibling folder, same name") {
                h.openFolder(b);
            } else if (situation == u"other folder, other name") {
                h.openFolder(c);
            } else if (situation == u"empty folder") {
                h.openFolder(d);
            } else if (situation == u"back in own folder") {
                h.openFolder(b);
                h.openFolder(a);
            }
        };

        QString caption; // the viewfinder panel right after the operation
        QList<QByteArray> details;
        int servicesBefore = 0;
        if (recall) {
            // Recalling happens while the lamps blink after OK found no block.
            bool ran = false;
            h.desktop.after(0.05, [&] {
                moveLists();
                w.Label2_MouseMove();
                w.Label2_DblClick();
                caption = w.Label2->caption();
                details = w.state.List1;
                ran = true;
                w.state.PictureShown = true; // ends the blinking
            });
            w.Command4_Click();
            QVERIFY(ran);
        } else {
            moveLists();
            // A loop that should never start must not hang the test.
            h.desktop.after(5.0, [&] { w.state.PictureShown = true; });
            servicesBefore = h.desktop.services;
            if (operation == u"erase") {
                w.Command5_Click();
            } else if (operation == u"rename") {
                w.Label3_DblClick();
                QCOMPARE(w.Command3->text(), QStringLiteral("Rename"));
                w.Text1->setText(QStringLiteral("ABC"));
                w.Command3_Click();
            } else if (operation == u"OK") {
                w.Command4_Click();
            } else if (operation == u"memorize") {
                w.Label2_MouseMove();
                w.Label2_DblClick();
            }
            caption = w.Label2->caption();
            details = w.state.List1;
        }

        // Never a picture of another folder.
        QCOMPARE(folderContents(b), bBefore);
        QCOMPARE(folderContents(c), cBefore);
        QVERIFY(h.desktop.trashed.isEmpty() ||
                h.desktop.trashed == QStringList{QDir(a).filePath(Name)});

        if (operation == u"erase") {
            QCOMPARE(!QFileInfo::exists(QDir(a).filePath(Name)), acts);
            QCOMPARE(h.desktop.trashed.size(), acts ? 1 : 0);
        } else if (operation == u"rename") {
            if (acts)
                QCOMPARE(folderContents(a).keys(), QStringList{"ABC_____.jpg"});
            else
                QCOMPARE(folderContents(a), aBefore);
            QVERIFY(h.desktop.messages.isEmpty());
        } else if (operation == u"OK") {
            QCOMPARE(caption, acts ? defaultSummary(shownBytes.size()) : QString());
            QCOMPARE(details.isEmpty(), !acts);
            if (acts)
                QCOMPARE(w.state.InfoPicturePath, QDir(a).filePath(Name));
            else
                QCOMPARE(h.desktop.services, servicesBefore); // the lamps never started
        } else if (operation == u"memorize") {
            QCOMPARE(readBytes(memo), acts ? memoBytes({memoLineFor(Name)}) : QByteArray());
        } else if (operation == u"recall") {
            QCOMPARE(caption, acts ? defaultSummary(shownBytes.size()) : QString());
            QCOMPARE(details.isEmpty(), !acts);
            QCOMPARE(folderContents(h.pictures()), memoBefore);
        }
    }

    void recallAfterTheNextPictureWhileTheLampsStillBlink()
    {
        // The next picture is shown while the lamps finish their last blink:
        // the details list and the size would be the blinking picture's, the
        // name the new one's. Nothing is recalled.
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), cameraJpeg(false)));
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00002.JPG")), cameraJpeg(false, 20000)));
        QVERIFY(writeMemoFile(h.picture(details::MemoFileName), {memoLineFor("PIC00002.JPG")}));
        Roriruv1 &w = h.start();
        w.pressPlus();
        QString caption = QStringLiteral("not run");
        h.desktop.after(0.05, [&] {
            w.Label2_MouseMove(); // lights the frame while the mark is shown
            w.pressPlus();
            QVERIFY(w.state.Timer1Enabled);
            w.Label2_DblClick();
            caption = w.Label2->caption();
        });
        w.Command4_Click();
        QCOMPARE(caption, QString());
        QVERIFY(w.state.List1.isEmpty());
        QVERIFY(!w.state.Timer1Enabled);
        QVERIFY(w.Label3->caption().startsWith(QLatin1String("PIC00002 ")));
    }

    void renamedPictureDoesNotTakeOverAnotherPicturesDetails()
    {
        // OK read PIC00002's block; the minus button shows PIC00001, which is
        // renamed. Its details were never read, so nothing is memorized.
        Harness h;
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00001.JPG")), cameraJpeg(true)));
        QVERIFY(writeBytes(h.picture(QStringLiteral("PIC00002.JPG")), cameraJpeg(true, 20000)));
        Roriruv1 &w = h.start();
        w.pressPlus();
        w.pressPlus();
        w.Command4_Click();
        QVERIFY(!w.state.List1.isEmpty());
        w.Command2_Click(1);
        w.Label3_DblClick();
        w.Text1->setText(QStringLiteral("ABC"));
        w.Command3_Click();
        QVERIFY(w.Label3->caption().startsWith(QLatin1String("ABC_____ ")));
        QCOMPARE(w.state.InfoPicturePath, h.picture(QStringLiteral("PIC00002.JPG")));
        w.Shape3->setBorder(QColor(255, 255, 255), 2); // the frame still lit
        w.Label2_DblClick();
        QVERIFY(!QFileInfo::exists(h.picture(details::MemoFileName)));
    }
};

QTEST_MAIN(TestShownPicture)
#include "test_shownpicture.moc"
