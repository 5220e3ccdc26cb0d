// The help window shows the help file from its contents on, and says so
// inside itself when the file cannot be read.

#include <QTemporaryDir>
#include <QTest>

#include "platform/helpwindow.h"
#include "support/harness.h"

class TestHelpWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsTheShippedHelpFile()
    {
        const QString shipped =
            qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/resources/Tarvo.hlp");
        QWidget owner;
        platform::HelpWindow help(&owner);
        help.open(shipped);
        QVERIFY(help.isVisible());
        QVERIFY(help.shownText().contains(QLatin1String("Contents")));
        QVERIFY(help.shownText().contains(QLatin1String("OK")));
        QVERIFY(!help.shownText().contains(QLatin1String("could not be opened")));
    }

    void saysSoWhenTheFileIsMissing()
    {
        QTemporaryDir dir;
        QWidget owner;
        platform::HelpWindow help(&owner);
        help.open(dir.filePath(QStringLiteral("Tarvo.hlp")));
        QVERIFY(help.isVisible());
        QVERIFY(help.shownText().contains(QLatin1String("could not be opened")));
        QVERIFY(help.shownText().contains(QLatin1String("Tarvo.hlp")));
    }
};

QTEST_MAIN(TestHelpWindow)
#include "test_helpwindow.moc"
