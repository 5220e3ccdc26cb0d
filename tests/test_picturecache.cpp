// Decoded pictures kept for the camera screen: a kept picture is handed out
// only while its file is unchanged, and the window forgets them whenever it
// reads its picture list anew.

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "browse/lists.h"
#include "platform/picturecache.h"
#include "support/harness.h"

using namespace testing;
using platform::Picture;
using platform::PictureCache;

namespace {

const QSize View = platform::LargestView;

// Sets the modification time to a second of 2020 (with nanoseconds), as a
// picture folder's files have; a file changed just now is never kept.
bool backdate(const QString &path, long nanoseconds = 123456789)
{
    const timespec times[2] = {{1580000000, 0}, {1580000000, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A JPEG of one colour, padded after its end so that two pictures can have
// the same length.
QByteArray jpegBytes(const QColor &colour, int length = 0)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("x.jpg"));
    writeJpeg(f, 64, 48, colour);
    QByteArray bytes = readBytes(f);
    if (bytes.size() < length)
        bytes.append(QByteArray(length - bytes.size(), '\0'));
    return bytes;
}

QColor middle(const Picture &p) { return p.image.pixelColor(p.image.width() / 2, p.image.height() - 2); }

bool near(QColor a, QColor b) { return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40; }

enum class Change { None, Rewritten, Touched, RenamedAway, Deleted, Replaced, Forgotten, JustWritten };

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

private slots:
    void keptOnlyWhileTheFileIsUnchanged_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("preloaded");
        QTest::addColumn<bool>("kept");
        QTest::newRow("unchanged") << Change::None << false << true;
        QTest::newRow("unchanged, decoded ahead") << Change::None << true << true;
        QTest::newRow("rewritten in place, same length and time") << Change::Rewritten << false << false;
        QTest::newRow("modification time moved 1 ns") << Change::Touched << false << false;
        QTest::newRow("renamed away") << Change::RenamedAway << false << false;
        QTest::newRow("deleted") << Change::Deleted << true << false;
        QTest::newRow("replaced, same length and time") << Change::Replaced << false << false;
        QTest::newRow("replaced, decoded ahead") << Change::Replaced << true << false;
        QTest::newRow("forgotten") << Change::Forgotten << true << false;
        QTest::newRow("written just now") << Change::JustWritten << false << false;
    }
    void keptOnlyWhileTheFileIsUnchanged()
    {
        QFETCH(Change, change);
        QFETCH(bool, preloaded);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
        const QColor red(220, 30, 30), blue(30, 30, 220);
        const QByteArray redBytes = jpegBytes(red, 4096);
        const QByteArray blueBytes = jpegBytes(blue, 4096);
        QCOMPARE(redBytes.size(), blueBytes.size());
        QVERIFY(writeBytes(path, redBytes));
        if (change != Change::JustWritten)
            QVERIFY(backdate(path));

        PictureCache cache;
        if (preloaded) {
            cache.preload({path}, View, 1.0);
            cache.waitForIdle();
            QVERIFY(cache.contains(path, View, 1.0));
        }
        const Picture first = cache.load(path, View, 1.0);
        QVERIFY(near(middle(first), red));

        switch (change) {
        case Change::None:
        case Change::JustWritten:
            break;
        case Change::Rewritten: {
            QFile f(path); // same inode, same length, time set back
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(blueBytes), blueBytes.size());
            f.close();
            QVERIFY(backdate(path));
            break;
        }
        case Change::Touched:
            QVERIFY(backdate(path, 123456790));
            break;
        case Change::RenamedAway:
            QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("other.jpg"))));
            break;
        case Change::Deleted:
            QVERIFY(QFile::remove(path));
            break;
        case Change::Replaced: {
            const QString fresh = dir.filePath(QStringLiteral("fresh"));
            QVERIFY(writeBytes(fresh, blueBytes));
            QVERIFY(backdate(fresh));
            QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
            break;
        }
        case Change::Forgotten:
            cache.clear();
            break;
        }

        const Picture second = cache.load(path, View, 1.0);
        QCOMPARE(second.image.cacheKey() == first.image.cacheKey(), kept);
        switch (change) {
        case Change::RenamedAway:
        case Change::Deleted:
            QVERIFY(second.isNull());
            break;
        case Change::Rewritten:
        case Change::Replaced:
            QVERIFY(near(middle(second), blue));
            break;
        default:
            QVERIFY(near(middle(second), red));
        }
        // A broken file is no picture, kept or not.
        if (change == Change::None) {
            QVERIFY(writeBytes(path, redBytes.left(20)));
            QVERIFY(backdate(path));
            QVERIFY(cache.load(path, View, 1.0).isNull());
            QVERIFY(cache.load(path, View, 1.0).isNull());
        }
    }

    void aFewPicturesAreKept()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            paths << dir.filePath(QStringLiteral("P%1.jpg").arg(i));
            QVERIFY(writeJpeg(paths.last(), 1600, 1200));
            QVERIFY(backdate(paths.last()));
        }
        PictureCache cache(PictureCache::Limits{3, 64LL << 20, 32LL << 20});
        for (const QString &p : paths)
            cache.load(p, View, 1.0);
        QCOMPARE(cache.size(), 3);
        QVERIFY(cache.contains(paths.last(), View, 1.0));
        QVERIFY(!cache.contains(paths.first(), View, 1.0));
    }

    // The window decodes ahead what plus and minus would show, and forgets
    // everything when it reads its list anew (change of folder, rename,
    // delete and download all do).
    void theWindowDecodesAheadAndForgetsOnEveryNewList()
    {
        Harness h;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(writeJpeg(h.picture(QStringLiteral("P%1.jpg").arg(i)), 64, 48));
            QVERIFY(backdate(h.picture(QStringLiteral("P%1.jpg").arg(i))));
        }
        QDir(h.root()).mkpath(QStringLiteral("other"));
        QVERIFY(writeJpeg(h.root() + QStringLiteral("/other/Q.jpg"), 64, 48));
        QVERIFY(backdate(h.root() + QStringLiteral("/other/Q.jpg")));
        app::Roriruv1 &w = h.start();
        const qreal dpr = w.devicePixelRatioF();
        QCoreApplication::processEvents();
        w.Pictures.waitForIdle();
        QVERIFY(w.Pictures.contains(w.fullPathOf(0), View, dpr)); // the folder's first picture

        w.Command2_Click(0);
        w.Command2_Click(0); // entry 1: entries 2 and 0 are the neighbours
        w.Pictures.waitForIdle();
        QVERIFY(w.Pictures.contains(w.fullPathOf(0), View, dpr));
        QVERIFY(w.Pictures.contains(w.fullPathOf(2), View, dpr));

        w.File1->refresh();
        QCOMPARE(w.Pictures.size(), 0);
        h.openFolder(h.root() + QStringLiteral("/other"));
        QCOMPARE(w.Pictures.size(), 0);
        QCoreApplication::processEvents();
        w.Pictures.waitForIdle();
        // Entry 1 is past the end of the new list: minus would show its entry 0.
        QVERIFY(w.Pictures.contains(w.fullPathOf(0), View, dpr));
        w.Command2_Click(1);
        QCOMPARE(w.S.CurrentIndex, qint16(0));
        QVERIFY(!w.Image2->isEmpty());
    }
};

QTEST_MAIN(TestPictureCache)

#include "test_picturecache.moc"
