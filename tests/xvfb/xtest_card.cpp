// SPDX-License-Identifier: GPL-3.0-or-later
// The real program downloads from a memory card of today's cameras: the card
// is a file system mounted at /mnt/floppy in a mount namespace of the test's
// own, holding a folder of the camera's that sorts before DCIM, two DCF
// folders with a raw file beside the pictures, and MISC. The pictures land
// in the folder shown, numbered on from its last picture, and the card stays
// as it was. A DCF folder that cannot be read ends the download with the
// error message and the folder named, never as a success.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/colourprofile.h"
#include "xmounts.h"
#include "xprogram.h"

namespace {

const QString CardRoot = QStringLiteral("/mnt/floppy");

// Places on the camera window, from its top-left corner.
constexpr QPoint TitleLine(157, 285);      // Label3, which opens the transfer panel
constexpr QPoint TransferButton(520, 178); // Command3 in Frame1

QString &whyNoCard()
{
    static QString why;
    return why;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// A file system of our own at CardRoot, in a mount namespace of our own.
QString mountCard()
{
    QString why = xtest::enterOwnMounts();
    if (why.isEmpty())
        why = xtest::mountFileSystem("tmpfs", "tarvo-mnt", "/mnt", false);
    if (why.isEmpty())
        why = xtest::mountFileSystem("tmpfs", "tarvo-card", "/mnt/floppy", true);
    return why;
}

// The program started from here must heed folder permissions even when the
// test runs as root (root passes over them through these two capabilities):
// they leave the bounding set, so no program started from here gets them
// back. The test itself keeps them.
QString &whyPermissionsDoNotHold()
{
    static QString why;
    return why;
}

void keepPermissionsForThePrograms()
{
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            whyPermissionsDoNotHold() =
                QStringLiteral("cannot keep capabilities from the program: %1")
                    .arg(qt_error_string(errno));
    }
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(path.section(QLatin1Char('/'), 0, -2)) && writeText(path, bytes);
}

// Every file below `folder`, by its path relative to it.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(QDir(folder).relativeFilePath(path),
                     f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return files;
}

} // namespace

class XTestCard : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        // Each test lays out its own card.
        if (whyNoCard().isEmpty()) {
            QDir(CardRoot).removeRecursively();
            QDir().mkpath(CardRoot);
        }
    }

    void dcfCardBesideACameraFolder()
    {
        if (!whyNoCard().isEmpty())
            QSKIP(qPrintable(whyNoCard()));
        const QMap<QString, QByteArray> card{
            {"AVF_INFO/AVIN0001.BNP", "camera's own"},
            {"DCIM/100CANON/IMG_0007.JPG",
             testing::plainJpeg(QSize(320, 240), QColor(40, 160, 60))},
            {"DCIM/100CANON/IMG_0007.CR2", "raw"},
            {"DCIM/100CANON/IMG_0008.CR2", "raw without its picture"},
            {"DCIM/101CANON/IMG_0001.JPG",
             testing::plainJpeg(QSize(320, 240), QColor(200, 40, 40))},
            {"MISC/AUTPRINT.MRK", "print order"},
        };
        for (auto it = card.cbegin(); it != card.cend(); ++it)
            QVERIFY(writeBytes(QDir(CardRoot).filePath(it.key()), it.value()));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QMap<QString, QByteArray> expected{
            {"PIC00001.JPG", testing::plainJpeg(QSize(320, 240), QColor(90, 140, 200))}};
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("PIC00001.JPG")), expected.first()));
        expected.insert(QStringLiteral("PIC00002.JPG"), card.value("DCIM/100CANON/IMG_0007.JPG"));
        // The raw file of a picture comes along under the picture's number.
        expected.insert(QStringLiteral("PIC00002.CR2"), card.value("DCIM/100CANON/IMG_0007.CR2"));
        expected.insert(QStringLiteral("PIC00003.JPG"), card.value("DCIM/101CANON/IMG_0001.JPG"));

        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const QPoint origin = program.origin;

        // The title line opens the transfer panel in download mode; its
        // button downloads.
        const QColor closed = xtest::screen().pixelColor(origin + TransferButton);
        xtest::doubleClick(origin + TitleLine);
        QVERIFY2(xtest::waitUntil([&] {
                     return !xtest::near(xtest::screen().pixelColor(origin + TransferButton),
                                         closed, 8);
                 }),
                 "the transfer panel did not open");
        xtest::click(origin + TransferButton);
        const bool copied = xtest::waitUntil([&] { return tree(dir.path()) == expected; });
        if (!copied)
            xtest::screen().save(QDir::temp().filePath(QStringLiteral("xtest_card.png")));
        QVERIFY2(copied, qPrintable(tree(dir.path()).keys().join(' ')));
        QCOMPARE(tree(CardRoot), card);
        // The end message tells of the raw file left on the card; Return
        // closes it.
        const QString box = xtest::waitForWindow(xtest::MessageBoxTitle);
        QVERIFY2(!box.isEmpty(), "no message at the end of the download");
        QVERIFY2(xtest::answerWithReturn(box, xtest::MessageBoxTitle), "the message did not close");
        QCOMPARE(program.process.state(), QProcess::Running);
    }

    void dcfFolderThatCannotBeReadIsNoSuccess()
    {
        if (!whyNoCard().isEmpty())
            QSKIP(qPrintable(whyNoCard()));
        if (!whyPermissionsDoNotHold().isEmpty())
            QSKIP(qPrintable(whyPermissionsDoNotHold()));
        const QByteArray readable = testing::plainJpeg(QSize(320, 240), QColor(40, 160, 60));
        QVERIFY(writeBytes(QDir(CardRoot).filePath("DCIM/100CANON/IMG_0007.JPG"), readable));
        QVERIFY(writeBytes(QDir(CardRoot).filePath("DCIM/101CANON/IMG_0001.JPG"),
                           testing::plainJpeg(QSize(320, 240), QColor(200, 40, 40))));
        const QString locked = QDir(CardRoot).filePath("DCIM/101CANON");
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
        auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0755); });

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The program lists what it tells the user.
        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvo.messages.debug=true"));
        program.process.setProcessEnvironment(env);
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const QPoint origin = program.origin;
        const QColor closed = xtest::screen().pixelColor(origin + TransferButton);
        xtest::doubleClick(origin + TitleLine);
        QVERIFY2(xtest::waitUntil([&] {
                     return !xtest::near(xtest::screen().pixelColor(origin + TransferButton),
                                         closed, 8);
                 }),
                 "the transfer panel did not open");
        xtest::click(origin + TransferButton);

        // First the error message of every failed download ...
        const QString error = xtest::waitForWindow(QStringLiteral("^ERROR!!$"));
        QVERIFY2(!error.isEmpty(), "no error message at the end of the download");
        QVERIFY2(xtest::answerWithReturn(error, QStringLiteral("^ERROR!!$")),
                 "the error message did not close");
        // ... then what was copied and which folder could not be read, and why.
        const QString box = xtest::waitForWindow(xtest::MessageBoxTitle);
        QVERIFY2(!box.isEmpty(), "no message names the folder");
        QString text;
        xtest::waitUntil(
            [&] {
                text += QString::fromLocal8Bit(program.process.readAllStandardError());
                return text.contains(QLatin1String("TarvoProX1: "));
            },
            5000);
        QVERIFY2(text.contains(QLatin1String("ERROR!!: No FlashPath Disk in Drive. Nothing to "
                                             "download")),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("1 picture was downloaded from the card's folder "
                                             "100CANON.")),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("The card's folder 101CANON could not be read")),
                 qPrintable(text));
        QVERIFY2(text.contains(qt_error_string(EACCES)), qPrintable(text));
        QVERIFY2(xtest::answerWithReturn(box, xtest::MessageBoxTitle), "the message did not close");

        // The readable folder's picture came; the card is unchanged.
        QCOMPARE(tree(dir.path()), (QMap<QString, QByteArray>{{"PIC00001.JPG", readable}}));
        unlock.dismiss();
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0755) == 0);
        QCOMPARE(tree(CardRoot).keys(),
                 (QStringList{"DCIM/100CANON/IMG_0007.JPG", "DCIM/101CANON/IMG_0001.JPG"}));
        QCOMPARE(program.process.state(), QProcess::Running);
    }
};

int main(int argc, char *argv[])
{
    whyNoCard() = mountCard();
    if (whyNoCard().isEmpty())
        keepPermissionsForThePrograms();
    QGuiApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: %s PROGRAM", argv[0]);
    xtest::programPath() = QString::fromLocal8Bit(argv[1]);
    XTestCard test;
    char *args[] = {argv[0]};
    return QTest::qExec(&test, 1, args);
}

#include "xtest_card.moc"
