// SPDX-License-Identifier: GPL-3.0-or-later
// The picture list's folder listing: only regular files, and links only when
// they lead to one, so that nothing in the list can block a reader.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "platform/listing.h"
#include "support/harness.h"

class TestListing : public QObject
{
    Q_OBJECT

  private slots:
    void linksAreListedOnlyWhenTheyLeadToARegularFile()
    {
        QTemporaryDir tmp;
        auto at = [&](const char *name) { return tmp.filePath(QString::fromLatin1(name)); };
        QVERIFY(testing::writeBytes(at("real.JPG"), "x"));
        QVERIFY(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0644) == 0);
        QVERIFY(QDir(tmp.path()).mkdir("sub"));
        QVERIFY(QFile::link(at("pipe"), at("to-fifo.jpg")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), at("to-device.jpg")));
        QVERIFY(QFile::link(at("sub"), at("to-folder.jpg")));
        QVERIFY(QFile::link(at("to-fifo.jpg"), at("to-link-to-fifo.jpg")));
        QVERIFY(QFile::link(at("real.JPG"), at("to-file.jpg")));
        QVERIFY(QFile::link(at("to-file.jpg"), at("to-link-to-file.Jpg")));

        QCOMPARE(platform::listFiles(tmp.path(), QStringLiteral("*.jpg")),
                 (QStringList{"real.JPG", "to-file.jpg", "to-link-to-file.Jpg"}));
    }

    void wildcardsMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("*.jpg") << "*.jpg"
                               << QStringList{"a.b.JPG", "PIC00001.JPG", "x.jpg.jpg", "ä.jpg",
                                              "Ä2.jpg"};
        QTest::newRow("PIC*.JPG") << "PIC*.JPG" << QStringList{"PIC00001.JPG"};
        QTest::newRow("?.jpg") << "?.jpg" << QStringList{"ä.jpg"};
        QTest::newRow("*") << "*" << QStringList{"a.b.JPG", "jpg",   "PIC00001.JPG", "x.jpg.jpg",
                                                 "x.jpgx",  "ä.jpg", "Ä2.jpg"};
    }
    void wildcardsMatchWithoutRegardToCase()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        QTemporaryDir tmp;
        for (const char *name :
             {"a.b.JPG", "ä.jpg", "Ä2.jpg", "PIC00001.JPG", "x.jpg.jpg", "x.jpgx", "jpg"})
            QVERIFY(testing::writeBytes(tmp.filePath(QString::fromUtf8(name)), "x"));
        QCOMPARE(platform::listFiles(tmp.path(), pattern), names);
    }
};

QTEST_MAIN(TestListing)

#include "test_listing.moc"
