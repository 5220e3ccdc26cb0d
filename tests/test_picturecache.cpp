// SPDX-License-Identifier: GPL-3.0-or-later
// Decoded pictures kept for the camera screen: a kept picture is handed out
// only while its file is unchanged, and the window forgets them whenever it
// reads its picture list anew.

#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browse/lists.h"
#include "pictures/cache.h"
#include "support/folderstate.h"
#include "support/harness.h"

using namespace testing;
using pictures::Picture;
using pictures::PictureCache;

namespace {

const QSize View = pictures::LargestView;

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

QColor middle(const Picture &p)
{
    return p.image.pixelColor(p.image.width() / 2, p.image.height() - 2);
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40;
}

// Unblocks whoever waits on the FIFOs if the test has not finished within a
// generous time, so that a hang becomes a failure: opening a FIFO for
// writing lets a reader blocked in its open go on (and find it empty).
class FifoWatchdog
{
  public:
    explicit FifoWatchdog(QStringList fifos) : m_fifos(std::move(fifos))
    {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_stop.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; }))
                return;
            m_fired = true;
            while (!m_done) {
                for (const QString &f : m_fifos) {
                    const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
                m_stop.wait_for(lock, std::chrono::milliseconds(50));
            }
        });
    }
    ~FifoWatchdog() { finish(); }
    // True when something hung until the watchdog stepped in.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stop.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

  private:
    QStringList m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_done = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

// While it lives, no further file can be opened: the process's descriptor
// limit stands at its lowest free descriptor, as when a busy program has
// used them all up.
class DescriptorsUsedUp
{
  public:
    DescriptorsUsedUp()
    {
        m_ok = ::getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            m_ok = false;
        else
            ::close(lowestFree);
        rlimit limit = m_saved;
        limit.rlim_cur = rlim_t(lowestFree);
        m_ok = m_ok && ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    ~DescriptorsUsedUp() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool ok() const { return m_ok; }

  private:
    rlimit m_saved{};
    bool m_ok = false;
};

enum class Change {
    None,
    Rewritten,
    Touched,
    RenamedAway,
    Deleted,
    Replaced,
    Forgotten,
    JustWritten
};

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
        QTest::newRow("rewritten in place, same length and time")
            << Change::Rewritten << false << false;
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
            QVERIFY(::rename(QFile::encodeName(fresh).constData(),
                             QFile::encodeName(path).constData()) == 0);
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

    // load() takes over what a decode ahead gave while it still stands for
    // the file, also when the file is too new to be kept.
    void aDecodeAheadIsTakenOver_data()
    {
        QTest::addColumn<int>("age");      // of the file's last write, in milliseconds
        QTest::addColumn<bool>("touched"); // after the decode ahead
        QTest::addColumn<int>("decodes");  // after the first load
        QTest::addColumn<int>("decodesAfterSecond");
        QTest::newRow("old file") << 1'000'000 << false << 1 << 1;
        QTest::newRow("written half a second ago: taken over once, not kept")
            << 500 << false << 1 << 2;
        QTest::newRow("touched after the decode ahead") << 1'000'000 << true << 2 << 2;
    }
    void aDecodeAheadIsTakenOver()
    {
        QFETCH(int, age);
        QFETCH(bool, touched);
        QFETCH(int, decodes);
        QFETCH(int, decodesAfterSecond);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
        QVERIFY(writeBytes(path, jpegBytes(QColor(220, 30, 30), 4096)));
        // Not a whole second: such a time may stand for any moment of its
        // second, so one a second back is too fresh to take over when the
        // clock has just passed a second, and settled soon after.
        timespec now{};
        QVERIFY(::clock_gettime(CLOCK_REALTIME, &now) == 0);
        const long long ns = now.tv_sec * 1'000'000'000LL + now.tv_nsec - age * 1'000'000LL;
        const timespec written = {static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000 | 1};
        const timespec times[2] = {written, written};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);

        PictureCache cache;
        cache.preload({path}, View, 1.0);
        cache.waitForIdle();
        QCOMPARE(cache.decodes(), 1);
        if (touched)
            QVERIFY(backdate(path, 5));
        QVERIFY(!cache.load(path, View, 1.0).isNull());
        QCOMPARE(cache.decodes(), decodes);
        QVERIFY(!cache.load(path, View, 1.0).isNull());
        QCOMPARE(cache.decodes(), decodesAfterSecond);
    }

    // The first picture's decode begun at start-up, before the cache: the
    // cache's next load takes it over only for the same view and ratio and
    // while the file is the one decoded, unchanged; otherwise it decodes.
    void theFirstPictureDecodedEarly_data()
    {
        QTest::addColumn<Change>("change"); // after the early decode
        QTest::addColumn<qreal>("ratio");   // the load's; the early decode's is 1
        QTest::addColumn<bool>("otherFirst");
        QTest::addColumn<bool>("viaLink"); // decoded early under a linked folder's name
        QTest::addColumn<int>("decodes");  // by the cache itself
        QTest::newRow("unchanged") << Change::None << 1.0 << false << false << 0;
        QTest::newRow("named through a linked folder") << Change::None << 1.0 << false << true << 0;
        QTest::newRow("rewritten in place, same length and time")
            << Change::Rewritten << 1.0 << false << false << 1;
        QTest::newRow("modification time moved") << Change::Touched << 1.0 << false << false << 1;
        QTest::newRow("replaced, same length and time")
            << Change::Replaced << 1.0 << false << false << 1;
        QTest::newRow("deleted") << Change::Deleted << 1.0 << false << false << 1;
        QTest::newRow("the screen's ratio is another")
            << Change::None << 2.0 << false << false << 1;
        QTest::newRow("another picture loaded first") << Change::None << 1.0 << true << false << 2;
    }
    void theFirstPictureDecodedEarly()
    {
        QFETCH(Change, change);
        QFETCH(qreal, ratio);
        QFETCH(bool, otherFirst);
        QFETCH(bool, viaLink);
        QFETCH(int, decodes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
        const QString other = dir.filePath(QStringLiteral("PIC00002.JPG"));
        const QColor red(220, 30, 30), blue(30, 30, 220);
        const QByteArray blueBytes = jpegBytes(blue, 4096);
        QVERIFY(writeBytes(path, jpegBytes(red, 4096)));
        QVERIFY(writeBytes(other, blueBytes));
        QVERIFY(backdate(path));
        QVERIFY(backdate(other));
        QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
        const QString named = viaLink ? dir.filePath(QStringLiteral("link/PIC00001.JPG")) : path;

        auto early = PictureCache::decodeEarly({named, View, 1.0, pictures::Sizing::Cover});
        // Let it finish, so that the change comes after it (before would only
        // be caught sooner).
        QThread::msleep(200);
        switch (change) {
        case Change::Rewritten: {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(blueBytes), blueBytes.size());
            f.close();
            QVERIFY(backdate(path));
            break;
        }
        case Change::Touched:
            QVERIFY(backdate(path, 123456790));
            break;
        case Change::Replaced: {
            const QString fresh = dir.filePath(QStringLiteral("fresh"));
            QVERIFY(writeBytes(fresh, blueBytes));
            QVERIFY(backdate(fresh));
            QVERIFY(::rename(QFile::encodeName(fresh).constData(),
                             QFile::encodeName(path).constData()) == 0);
            break;
        }
        case Change::Deleted:
            QVERIFY(QFile::remove(path));
            break;
        default:
            break;
        }

        PictureCache cache;
        cache.takeOver(std::move(early));
        if (otherFirst)
            QVERIFY(near(middle(cache.load(other, View, 1.0)), blue));
        const Picture shown = cache.load(path, View, ratio);
        QCOMPARE(cache.decodes(), decodes);
        const Picture now = pictures::loadPicture(path, View, ratio);
        QCOMPARE(shown.isNull(), now.isNull());
        QCOMPARE(shown.problem, now.problem);
        QCOMPARE(shown.image.size(), now.image.size());
        if (!now.isNull())
            QVERIFY(near(middle(shown), middle(now)));
        // Taken over and kept: the next load finds it.
        if (decodes == 0) {
            QCOMPARE(cache.load(path, View, ratio).image.cacheKey(), shown.image.cacheKey());
            QCOMPARE(cache.decodes(), 0);
        }
    }

    // A picture that cannot be shown, decoded early, gives the same reason
    // as any load.
    void aDamagedFirstPictureTellsWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
        QVERIFY(writeBytes(path, jpegBytes(QColor(220, 30, 30)).left(300)));
        QVERIFY(backdate(path));
        PictureCache cache;
        cache.takeOver(PictureCache::decodeEarly({path, View, 1.0, pictures::Sizing::Cover}));
        const Picture shown = cache.load(path, View, 1.0);
        QVERIFY(shown.isNull());
        QVERIFY(!shown.problem.isEmpty());
        QCOMPARE(shown.problem, pictures::loadPicture(path, View, 1.0).problem);
    }

    // A decode that failed for the moment, here for want of a descriptor, is
    // neither kept nor handed out again: the next load decodes the picture.
    void aFailedDecodeIsTriedAgain_data()
    {
        QTest::addColumn<bool>("preloaded");
        QTest::newRow("at the press") << false;
        QTest::newRow("decoded ahead") << true;
    }
    void aFailedDecodeIsTriedAgain()
    {
        QFETCH(bool, preloaded);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PIC00001.JPG"));
        const QColor red(220, 30, 30);
        QVERIFY(writeBytes(path, jpegBytes(red)));
        QVERIFY(backdate(path));

        PictureCache cache;
        if (preloaded) {
            // A thread cannot start without descriptors (its event dispatcher
            // needs one): the worker is started beforehand, and its thread
            // given time to wait in the pool for the next decode.
            const QString other = dir.filePath(QStringLiteral("other.jpg"));
            QVERIFY(writeBytes(other, jpegBytes(red)));
            cache.preload({other}, View, 1.0);
            cache.waitForIdle();
            QTest::qSleep(200);
        }
        const int decodesBefore = cache.decodes();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^cannot show .*PIC00001.JPG - "
                                                               "Too many open files")));
        {
            const DescriptorsUsedUp noDescriptors;
            QVERIFY(noDescriptors.ok());
            if (preloaded) {
                cache.preload({path}, View, 1.0);
                cache.waitForIdle();
            } else {
                QVERIFY(cache.load(path, View, 1.0).isNull());
            }
        }
        QCOMPARE(cache.decodes(), decodesBefore + 1);
        QVERIFY(!cache.contains(path, View, 1.0));

        const Picture picture = cache.load(path, View, 1.0);
        QVERIFY(near(middle(picture), red));
        QCOMPARE(cache.decodes(), decodesBefore + 2);
        QVERIFY(cache.contains(path, View, 1.0));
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

    // Pictures swapped for FIFOs after the folder was listed: showing one,
    // OK on it, the zoom, the multi view over it and decoding it ahead all go
    // on without waiting for a writer, and leave it empty.
    void aPipeInPlaceOfAPictureBlocksNothing()
    {
        Harness h;
        QStringList fifos;
        for (int i = 0; i < 4; ++i)
            QVERIFY(writeJpeg(h.picture(QStringLiteral("P%1.jpg").arg(i)), 64, 48));
        app::Roriruv1 &w = h.start();
        QCoreApplication::processEvents();
        w.Pictures.waitForIdle();
        w.Pictures.clear();
        for (int i : {1, 2}) {
            fifos << h.picture(QStringLiteral("P%1.jpg").arg(i));
            QVERIFY(QFile::remove(fifos.last()));
            QCOMPARE(::mkfifo(QFile::encodeName(fifos.last()).constData(), 0600), 0);
        }
        QCOMPARE(w.File1->count(), 4);

        FifoWatchdog watchdog(fifos);
        w.pressPlus();
        w.pressPlus(); // P1, a FIFO
        w.Pictures.waitForIdle();
        QCOMPARE(w.state.CurrentIndex, qint16(1));
        QVERIFY(w.Image1->isEmpty() && w.Image2->isEmpty());
        w.Command6_Click(); // zoom
        // OK finds no info block and blinks the lamps until minus shows P0.
        h.desktop.after(0.5, [&] { w.Command2_Click(1); });
        w.Command4_Click();
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        w.Pictures.preload(fifos, View, 1.0);
        w.Pictures.waitForIdle();
        QVERIFY(w.Pictures.load(fifos.first(), View, 1.0).isNull());
        w.Command8_Click(); // multi view over P0 to P3
        {
            pictures::PictureBatch batch(fifos, View, 1.0, {}, {});
            QVERIFY(batch.take(0).isNull());
            QVERIFY(batch.take(1).isNull());
        }
        QVERIFY2(!watchdog.finish(), "reading a FIFO blocked until the watchdog wrote to it");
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
        QCOMPARE(w.state.CurrentIndex, qint16(0));
        QVERIFY(!w.Image2->isEmpty());
    }
};

QTEST_MAIN(TestPictureCache)

#include "test_picturecache.moc"
