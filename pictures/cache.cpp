// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <malloc.h>
#include <thread>

#include "fs/filenames.h"

namespace pictures {

namespace {

// Decodes on worker threads wait here until their estimated peak memory fits
// beside the decodes already running.
class DecodeGate
{
  public:
    void acquire(qint64 cost)
    {
        QMutexLocker lock(&m_mutex);
        while (m_inUse > 0 && m_inUse + cost > WorkerDecodeBudget)
            m_freed.wait(&m_mutex);
        m_inUse += cost;
    }
    void release(qint64 cost)
    {
        QMutexLocker lock(&m_mutex);
        m_inUse -= cost;
        m_freed.wakeAll();
    }

  private:
    QMutex m_mutex;
    QWaitCondition m_freed;
    qint64 m_inUse = 0;
};

DecodeGate &gate()
{
    static DecodeGate g;
    return g;
}

// Room in the worker budget for one planned decode, from when it is made
// (waiting for it) until it goes.
class BudgetGuard
{
  public:
    explicit BudgetGuard(const DecodePlan &plan) : m_cost(plan.willLoad() ? plan.cost : 0)
    {
        if (m_cost > 0)
            gate().acquire(m_cost);
    }
    ~BudgetGuard()
    {
        if (m_cost > 0)
            gate().release(m_cost);
    }
    BudgetGuard(const BudgetGuard &) = delete;
    BudgetGuard &operator=(const BudgetGuard &) = delete;

  private:
    const qint64 m_cost;
};

// Up to about this size a JPEG decodes (reduced) in under ten milliseconds.
constexpr qint64 SmallPicturePixels = 4'000'000;

bool sameWish(const Wish &a, const Wish &b)
{
    return a.path == b.path && a.view == b.view && a.devicePixelRatio == b.devicePixelRatio &&
           a.sizing == b.sizing;
}

// A fitted picture is shrunk before its memory leaves the budget.
// `planned` is told the plan before the decode begins.
Picture gatedLoad(const Wish &wish, const std::function<void(const DecodePlan &)> &planned = {})
{
    const DecodePlan plan = planPicture(wish.path, wish.view, wish.devicePixelRatio);
    if (planned)
        planned(plan);
    const BudgetGuard room(plan);
    Picture picture = decodePicture(plan);
    if (wish.sizing == Sizing::Fit && !picture.isNull()) {
        const QSize fitted = fittedSize(plan.upright, wish.view, wish.devicePixelRatio);
        if (fitted.width() < picture.image.width() || fitted.height() < picture.image.height())
            picture.image =
                picture.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return picture;
}

} // namespace

QSize fittedSize(QSize picture, QSize view, qreal devicePixelRatio)
{
    if (picture.isEmpty() || view.isEmpty())
        return picture;
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = 1;
    const double width = std::floor(view.width() * devicePixelRatio + 1e-9);
    const double height = std::floor(view.height() * devicePixelRatio + 1e-9);
    const double scale = std::min({1.0, width / picture.width(), height / picture.height()});
    if (scale >= 1)
        return picture;
    return QSize(std::clamp(int(std::lround(picture.width() * scale)), 1, int(width)),
                 std::clamp(int(std::lround(picture.height() * scale)), 1, int(height)));
}

// --- the cache

struct PictureCache::Entry {
    Wish wish;
    fs::FileStamp stamp;
    Picture picture;
};

// One decode's result, and what the file looked like around it.
struct PictureCache::Decoded {
    Picture picture;
    fs::FileStamp before, after;
    qint64 startedNs = 0;
    bool kept = false;

    // Whether the decode gave what a decode now would: the file was not
    // touched while it was read, is unchanged since, and its last write
    // lies before the decode began. (A failed decode is never taken over.)
    bool standsFor(const fs::FileStamp &now) const
    {
        return before.regular && before == after && after == now &&
               fs::stampedBefore(after.modifiedNs, startedNs);
    }
};

// A decode queued or running on a worker; load() takes over its result.
struct PictureCache::Job {
    Wish wish;
    quint64 generation = 0;
    std::shared_ptr<std::promise<Decoded>> promise;
    std::shared_future<Decoded> result;
    bool done = false; // the result is there
    bool is(const Wish &w) const { return sameWish(wish, w); }
};

struct PictureCache::Early {
    Wish wish;
    std::shared_future<Decoded> result;
    std::thread thread; // the decode, then what was asked for afterwards

    ~Early()
    {
        if (thread.joinable())
            thread.join();
    }
};

void PictureCache::prepareEarlyThreads()
{
    // Qt takes the first thread that asks for its thread data as the main
    // thread: this one, before another can. The image readers' plugins are
    // first looked up here too, and the JPEG reader loaded: the application
    // object, when it is made, resets the library paths that a first lookup
    // reads, without a lock. Only the JPEG plugin is loaded: a desktop may
    // have a dozen others.
    QThread::currentThread();
    QBuffer nothing;
    QImageReader jpeg(&nothing, "jpeg");
    jpeg.setAutoDetectImageFormat(false);
    jpeg.canRead();
}

std::shared_ptr<PictureCache::Early> PictureCache::decodeEarly(const Wish &wish,
                                                               std::function<void()> afterwards)
{
    prepareEarlyThreads();
    auto early = std::make_shared<Early>();
    early->wish = wish;
    std::promise<Decoded> promise;
    early->result = promise.get_future().share();
    early->thread = std::thread(
        [wish, promise = std::move(promise), afterwards = std::move(afterwards)]() mutable {
            Decoded d;
            d.before = fs::fileStamp(wish.path);
            d.startedNs = fs::nowNs();
            d.picture = gatedLoad(wish, [&](const DecodePlan &plan) {
                // A small JPEG decodes in a few milliseconds, long before
                // the window can show it; what comes afterwards is wanted
                // sooner (the window's start-up work), so it goes first.
                if (afterwards && plan.format != PictureFormat::Heif &&
                    qint64(plan.stored.width()) * plan.stored.height() <= SmallPicturePixels)
                    std::exchange(afterwards, nullptr)();
            });
            d.after = fs::fileStamp(wish.path);
            promise.set_value(std::move(d));
            if (afterwards)
                afterwards();
        });
    return early;
}

void PictureCache::takeOver(std::shared_ptr<Early> early)
{
    QMutexLocker lock(&m_mutex);
    m_early = std::move(early);
}

PictureCache::PictureCache(Limits limits) : m_limits(limits)
{
    // Pictures and decoder buffers of a megabyte or more get memory of their
    // own from the system and give it back when freed. Left to itself, the
    // C library raises that threshold to the largest block freed so far (up
    // to 32 MB), after which decodes on the worker threads leave their
    // freed buffers scattered in per-thread heaps that it seldom returns:
    // a hundred megabytes and more while stepping through large pictures.
    static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1; }();
    Q_UNUSED(once);
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

PictureCache::~PictureCache()
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
    }
    m_pool.waitForDone();
}

int PictureCache::indexOf(const Wish &wish) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (sameWish(m_entries.at(i).wish, wish))
            return i;
    }
    return -1;
}

void PictureCache::keep(Entry entry)
{
    const int old = indexOf(entry.wish);
    if (old >= 0)
        m_entries.removeAt(old);
    if (entry.picture.image.sizeInBytes() > m_limits.largestEntry)
        return;
    m_entries.append(std::move(entry));
    while (!m_entries.isEmpty() &&
           (m_entries.size() > m_limits.entries || bytesKept() > m_limits.bytes))
        m_entries.removeFirst();
}

PictureCache::Decoded PictureCache::decodeAndKeep(const Wish &wish, quint64 generation)
{
    m_decodes.fetch_add(1);
    Decoded d;
    d.before = fs::fileStamp(wish.path);
    d.startedNs = fs::nowNs();
    d.picture = gatedLoad(wish);
    // Kept only when it decoded and nothing touched the file while it was
    // read. A failed decode may have failed for the moment only (no free
    // descriptor, no memory): the next load tries again.
    d.after = fs::fileStamp(wish.path);
    if (!d.picture.isNull() && d.before.regular && d.before == d.after && fs::isSettled(d.after)) {
        QMutexLocker lock(&m_mutex);
        if (generation == m_generation) {
            keep(Entry{wish, d.after, d.picture});
            d.kept = true;
        }
    }
    return d;
}

Picture PictureCache::load(const QString &path, QSize view, qreal devicePixelRatio, Sizing sizing)
{
    const Wish wish{path, view, devicePixelRatio, sizing};
    const fs::FileStamp now = fs::fileStamp(path);
    QMutexLocker lock(&m_mutex);
    if (const std::shared_ptr<Early> early = std::exchange(m_early, nullptr);
        early && early->wish.view == view && early->wish.devicePixelRatio == devicePixelRatio &&
        early->wish.sizing == sizing) {
        lock.unlock();
        // The same file by its stamp (device and inode among it), whatever
        // name it was reached by, untouched since the decode began.
        const Decoded &d = early->result.get();
        if (!d.picture.isNull() && d.standsFor(fs::fileStamp(path))) {
            lock.relock();
            if (fs::isSettled(d.after))
                keep(Entry{wish, d.after, d.picture});
            return d.picture;
        }
        lock.relock();
    }
    const int i = indexOf(wish);
    if (i >= 0 && now.regular && m_entries.at(i).stamp == now) {
        m_entries.move(i, m_entries.size() - 1);
        return m_entries.last().picture;
    }
    // A decode ahead of this picture, running or done: its result is taken
    // over (once) rather than decoding the picture a second time.
    const auto started = std::find_if(m_started.cbegin(), m_started.cend(), [&](const Job &j) {
        return j.generation == m_generation && j.is(wish);
    });
    if (started != m_started.cend()) {
        const std::shared_future<Decoded> result = started->result;
        m_started.erase(started);
        lock.unlock();
        const Decoded &d = result.get();
        if (!d.picture.isNull() && d.standsFor(fs::fileStamp(path)))
            return d.picture;
        lock.relock();
    }
    m_queue.removeIf([&](const Job &j) { return j.is(wish); });
    const quint64 generation = m_generation;
    lock.unlock();
    return decodeAndKeep(wish, generation).picture;
}

void PictureCache::preload(const QStringList &paths, QSize view, qreal devicePixelRatio)
{
    QList<Wish> wishes;
    for (const QString &p : paths)
        wishes.append(Wish{p, view, devicePixelRatio, Sizing::Cover});
    preload(wishes);
}

void PictureCache::preload(const QList<Wish> &wishes)
{
    QList<fs::FileStamp> stamps;
    for (const Wish &w : wishes)
        stamps.append(fs::fileStamp(w.path));
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    // Results of decodes ahead that no longer serve are let go.
    m_started.removeIf([&](const Job &j) {
        if (!j.done)
            return false;
        const auto k =
            std::find_if(wishes.cbegin(), wishes.cend(), [&](const Wish &w) { return j.is(w); });
        return j.generation != m_generation || k == wishes.cend() ||
               !j.result.get().standsFor(stamps.at(k - wishes.cbegin()));
    });
    for (int k = 0; k < wishes.size(); ++k) {
        const Wish &wish = wishes.at(k);
        if (!stamps.at(k).regular)
            continue; // the display step reports nothing for it either
        const int i = indexOf(wish);
        if (i >= 0 && m_entries.at(i).stamp == stamps.at(k))
            continue;
        const auto same = [&](const Job &j) { return j.generation == m_generation && j.is(wish); };
        if (std::any_of(m_started.cbegin(), m_started.cend(), same) ||
            std::any_of(m_queue.cbegin(), m_queue.cend(), same))
            continue;
        auto promise = std::make_shared<std::promise<Decoded>>();
        std::shared_future<Decoded> result = promise->get_future().share();
        m_queue.append(Job{wish, m_generation, std::move(promise), std::move(result)});
    }
    startWorkers();
}

void PictureCache::startWorkers()
{
    while (m_workers < m_pool.maxThreadCount() && m_workers < m_queue.size()) {
        ++m_workers;
        m_pool.start([this] { workerLoop(); });
    }
}

void PictureCache::workerLoop()
{
    QMutexLocker lock(&m_mutex);
    while (!m_queue.isEmpty()) {
        const Job job = m_queue.takeFirst();
        m_started.append(job);
        lock.unlock();
        Decoded d = decodeAndKeep(job.wish, job.generation);
        qCDebug(lcLoader).noquote() << "decoded ahead:" << job.wish.path
                                    << (d.picture.isNull() ? "(no picture)"
                                        : d.kept           ? "(kept)"
                                                           : "(not kept)");
        job.promise->set_value(std::move(d));
        lock.relock();
        for (Job &j : m_started) {
            if (j.promise == job.promise)
                j.done = true;
        }
        m_changed.wakeAll();
    }
    --m_workers;
    m_changed.wakeAll();
}

Picture PictureCache::find(const QString &path, qreal devicePixelRatio,
                           const std::function<bool(const Picture &, QSize)> &serves)
{
    const fs::FileStamp now = fs::fileStamp(path);
    if (!now.regular)
        return {};
    QMutexLocker lock(&m_mutex);
    for (const Entry &e : m_entries) {
        if (e.wish.path == path && e.wish.devicePixelRatio == devicePixelRatio && e.stamp == now &&
            serves(e.picture, e.wish.view))
            return e.picture;
    }
    return {};
}

void PictureCache::clear()
{
    QMutexLocker lock(&m_mutex);
    ++m_generation;
    m_entries.clear();
    m_queue.clear();
    m_started.removeIf([](const Job &j) { return j.done; });
}

void PictureCache::waitForIdle()
{
    QMutexLocker lock(&m_mutex);
    while (!m_queue.isEmpty() || m_workers > 0)
        m_changed.wait(&m_mutex);
}

int PictureCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

qint64 PictureCache::bytes() const
{
    QMutexLocker lock(&m_mutex);
    return bytesKept();
}

qint64 PictureCache::bytesKept() const
{
    qint64 sum = 0;
    for (const Entry &e : m_entries)
        sum += e.picture.image.sizeInBytes();
    return sum;
}

bool PictureCache::contains(const QString &path, QSize view, qreal devicePixelRatio,
                            Sizing sizing) const
{
    const fs::FileStamp now = fs::fileStamp(path);
    QMutexLocker lock(&m_mutex);
    const int i = indexOf(Wish{path, view, devicePixelRatio, sizing});
    return i >= 0 && now.regular && m_entries.at(i).stamp == now;
}

// --- the multi view's batch

struct PictureBatch::Shared {
    QStringList paths;
    QSize view;
    qreal dpr = 1;
    Finish finish;
    Preview preview;
    QMutex mutex;
    QWaitCondition done;
    QList<DecodePlan> plans; // made while the previews are looked for
    QList<Picture> previews;
    QList<bool> previewed;
    QList<Picture> results;
    QList<bool> ready;
    int nextPreview = 0;
    int nextDecode = 0;
    std::function<void(int)> decoded;

    // The previews of all pictures first, each from its picture's plan, then
    // the decodes of that same plan: a preview and the picture that replaces
    // it come from the same open file.
    void work()
    {
        QMutexLocker lock(&mutex);
        while (nextPreview < paths.size()) {
            const int i = nextPreview++;
            if (!preview || !results.at(i).isNull()) {
                previewed[i] = true;
                continue;
            }
            lock.unlock();
            DecodePlan plan = planPicture(paths.at(i), view, dpr);
            Picture shown = preview(plan);
            lock.relock();
            plans[i] = std::move(plan);
            previews[i] = std::move(shown);
            previewed[i] = true;
            done.wakeAll();
        }
        while (nextDecode < paths.size()) {
            const int i = nextDecode++;
            Picture given = results.at(i);
            DecodePlan plan = std::exchange(plans[i], DecodePlan{});
            lock.unlock();
            Picture picture;
            if (!given.isNull()) {
                picture = finish ? finish(std::move(given)) : std::move(given);
            } else {
                // The decoded picture is shrunk to its slot before its memory
                // leaves the budget.
                if (!plan.source && plan.refusal.isEmpty())
                    plan = planPicture(paths.at(i), view, dpr);
                const BudgetGuard room(plan);
                picture = decodePicture(plan);
                if (finish)
                    picture = finish(std::move(picture));
            }
            plan = {};
            lock.relock();
            results[i] = std::move(picture);
            ready[i] = true;
            done.wakeAll();
            if (decoded)
                decoded(i);
        }
    }
};

PictureBatch::PictureBatch(const QStringList &paths, QSize view, qreal devicePixelRatio,
                           QList<Picture> given, Finish finish, Preview preview)
    : m_shared(std::make_shared<Shared>())
{
    Shared &s = *m_shared;
    s.paths = paths;
    s.view = view;
    s.dpr = devicePixelRatio;
    s.finish = std::move(finish);
    s.preview = std::move(preview);
    s.results = std::move(given);
    s.results.resize(paths.size());
    s.ready = QList<bool>(paths.size(), false);
    s.plans.resize(paths.size());
    s.previews.resize(paths.size());
    s.previewed = QList<bool>(paths.size(), false);
    const int workers = std::min<int>(std::max(1, QThread::idealThreadCount()), int(paths.size()));
    // The workers keep what they share: a batch that goes while they decode
    // does not wait for them.
    for (int w = 0; w < workers; ++w)
        QThreadPool::globalInstance()->start([shared = m_shared] { shared->work(); });
}

PictureBatch::~PictureBatch()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->nextPreview = int(m_shared->paths.size());
    m_shared->nextDecode = int(m_shared->paths.size());
    m_shared->decoded = nullptr;
}

Picture PictureBatch::preview(int i)
{
    Shared &s = *m_shared;
    QMutexLocker lock(&s.mutex);
    if (i < 0 || i >= s.paths.size())
        return {};
    while (!s.previewed.at(i))
        s.done.wait(&s.mutex);
    return s.ready.at(i) ? Picture{} : std::exchange(s.previews[i], Picture{});
}

bool PictureBatch::isDecoded(int i) const
{
    QMutexLocker lock(&m_shared->mutex);
    return i >= 0 && i < m_shared->paths.size() && m_shared->ready.at(i);
}

Picture PictureBatch::take(int i)
{
    Shared &s = *m_shared;
    QMutexLocker lock(&s.mutex);
    if (i < 0 || i >= s.paths.size())
        return {};
    while (!s.ready.at(i))
        s.done.wait(&s.mutex);
    return std::exchange(s.results[i], Picture{});
}

void PictureBatch::whenDecoded(std::function<void(int)> decoded)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->decoded = std::move(decoded);
}

} // namespace pictures
