// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoded pictures kept and made ahead of need: a small cache of pictures
// that the camera screen showed or will most likely show next, filled on
// worker threads, and the parallel decoding of the multi view's pictures.
//
// A cached picture is only ever handed out while its file is unchanged: the
// same size, modification time (to the nanosecond), change time, inode and
// device as when it was decoded. Every picture comes from the one loader
// (platform/picture.h) with the same arguments, so a picture from the cache
// is the picture a decode at that moment would give.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

#include "fs/fileio.h"
#include "pictures/loader.h"

namespace pictures {

// The decodes through the cache and the multi view together stay within
// this many bytes of estimated peak memory; one larger on its own (the
// loader refuses any above DecodeBudgetMB) runs alone.
inline constexpr qint64 WorkerDecodeBudget = 480LL * 1024 * 1024;

// How a picture is sized for its view. Cover: as the loader decodes it, at
// least as large as the view (the frames smooth it to their own size).
// Fit: then shrunk, on the thread that decoded it, to fit within the view's
// device pixels, never enlarged (the full-screen view draws it pixel for
// pixel).
enum class Sizing { Cover, Fit };

// The size in device pixels of a picture of `picture` pixels fitted within
// `view` at `devicePixelRatio`: its own size when it fits, else shrunk to
// the largest size of its proportions that does.
QSize fittedSize(QSize picture, QSize view, qreal devicePixelRatio);

// One picture wished for ahead of need.
struct Wish {
    QString path;
    QSize view;
    qreal devicePixelRatio = 1;
    Sizing sizing = Sizing::Cover;
};

// A QObject only so that connections to it end with it.
class PictureCache : public QObject
{
  public:
    struct Limits {
        int entries = 8;
        qint64 bytes = 64LL * 1024 * 1024;
        qint64 largestEntry = 32LL * 1024 * 1024; // larger pictures are not kept
    };
    PictureCache() : PictureCache(Limits{}) {}
    explicit PictureCache(Limits limits);
    ~PictureCache(); // waits for the decodes that are running
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The picture at `path` as loadPicture(path, view, dpr) gives it: from
    // the cache while the file is unchanged; when a worker is decoding it
    // right now, that decode's result (once it is done, if the file did not
    // change since it began); else decoded on the calling thread (and kept).
    // A picture is never decoded twice at once.
    // Sized as `sizing` says.
    Picture load(const QString &path, QSize view, qreal devicePixelRatio,
                 Sizing sizing = Sizing::Cover);

    // Decodes these pictures on worker threads, in this order, unless they
    // are kept already. Decodes asked for earlier and not started yet are
    // dropped: only the latest wish counts.
    void preload(const QStringList &paths, QSize view, qreal devicePixelRatio);
    // The same for pictures of several views and sizings at once.
    void preload(const QList<Wish> &wishes);

    // A kept picture of the unchanged file at `path` for which `serves`
    // holds; a null Picture otherwise. Never decodes.
    Picture find(const QString &path, qreal devicePixelRatio,
                 const std::function<bool(const Picture &, QSize view)> &serves);

    // Forgets every kept picture and every queued decode; running decodes
    // finish but their results are thrown away.
    void clear();

    // The first picture's decode, begun at start-up before the window and
    // its cache exist, on a thread of its own, within the worker budget.
    // That thread also runs `afterwards`: after the result is ready, or
    // before the decode when the picture is small enough to be ready in time
    // all the same.
    struct Early;
    static std::shared_ptr<Early> decodeEarly(const Wish &wish,
                                              std::function<void()> afterwards = {});
    // What must be done on the main thread, before the application object is
    // made, for other threads to read pictures meanwhile (decodeEarly does it).
    static void prepareEarlyThreads();
    // The cache's next load() takes over `early`'s result, waiting for it,
    // when it asks for the same view, ratio and sizing, and the file is the
    // same and unchanged since the decode began (the rule of decodes
    // ahead); otherwise that load decodes as always. Only the next load()
    // looks at it: after that it is let go.
    void takeOver(std::shared_ptr<Early> early);

    // Waits until no decode is queued or running (tests and benchmarks).
    void waitForIdle();

    // What is kept now, for tests and benchmarks.
    int size() const;
    qint64 bytes() const;
    bool contains(const QString &path, QSize view, qreal devicePixelRatio,
                  Sizing sizing = Sizing::Cover) const;
    // Decodes started so far, ahead or not.
    int decodes() const { return m_decodes.load(); }

  private:
    struct Entry;
    struct Decoded;
    struct Job;
    void startWorkers();
    void workerLoop();
    Decoded decodeAndKeep(const Wish &wish, quint64 generation);
    void keep(Entry entry);
    int indexOf(const Wish &wish) const;
    qint64 bytesKept() const; // with the mutex held

    const Limits m_limits;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QList<Entry> m_entries; // most recently used last
    QList<Job> m_queue;
    QList<Job> m_started; // running, or done and not yet taken over
    std::shared_ptr<Early> m_early;
    std::atomic<int> m_decodes = 0;
    quint64 m_generation = 0;
    int m_workers = 0;
    QThreadPool m_pool;
};

// The multi view's pictures, decoded on all cores (as many at once as the
// worker budget allows) from the moment it is made; take(i) gives picture i
// in the list, waiting for it when needed. `finish` runs on the worker on
// each decoded picture (to shrink it to its slot); `fromCache` may supply a
// picture without decoding. `preview`, when given, runs on the workers on
// every picture's plan before any decode starts, and gives a picture to show
// until the decode is done (a camera's thumbnail), or a null one.
class PictureBatch
{
  public:
    using Finish = std::function<Picture(Picture)>;
    using Preview = std::function<Picture(const DecodePlan &)>;
    PictureBatch(const QStringList &paths, QSize view, qreal devicePixelRatio, QList<Picture> ready,
                 Finish finish, Preview preview = {});
    // Decodes not yet started are dropped; running ones finish on their
    // own, unwaited for, and are not reported.
    ~PictureBatch();
    PictureBatch(const PictureBatch &) = delete;
    PictureBatch &operator=(const PictureBatch &) = delete;

    // Picture i decoded, waiting for it; once only.
    Picture take(int i);
    // Picture i's preview, waiting for the previews up to it (never for a
    // decode); null when it has none, or when its decode is already done.
    Picture preview(int i);
    bool isDecoded(int i) const;
    // `decoded(i)` runs on the worker that decoded picture i, for the
    // pictures decoded from now on, until the batch goes.
    void whenDecoded(std::function<void(int)> decoded);

  private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace pictures
