#include "browse/ThumbnailLoader.h"

#include "browse/ThumbnailCache.h"
#include "browse/ThumbnailGeometry.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

namespace tarvolin::browse {

namespace {

// A thumbnail of a local photo is made well within this, even from a full decode; a read from a
// share that stopped answering may never end, and must not hold the closing of the window or the
// program's exit for longer.
constexpr int StopWaitMs = 2000;

} // namespace

struct ThumbnailLoader::Job {
    QString path;
    quint64 ticket = 0;
    QSize box;
    QString cacheDirectory;
    bool skipDiskCache = false;
    Maker make;
};

// What the workers use: it stays while one of them runs, even after the loader has gone.
struct ThumbnailLoader::Shared {
    QMutex mutex;
    ThumbnailLoader* receiver = nullptr; // null once the loader is going
    QSize box{128, 128};
    QString cacheDirectory;
    QStringList pending;
    QHash<QString, quint64> inFlight;      // path -> ticket of the job whose result counts
    QHash<QString, quint64> invalidatedAt; // path -> last ticket handed out before its invalidation
    quint64 lastTicket = 0;
    int workers = 0;
    Maker make = makeThumbnail;
};

ThumbnailLoader::ThumbnailLoader(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_pool(new QThreadPool) {
    m_shared->receiver = this;
    m_shared->cacheDirectory = ThumbnailCache::defaultDirectory();
    // A pool of its own, so thumbnails never wait behind other users of the global pool.
    m_pool->setMaxThreadCount(QThread::idealThreadCount());
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->receiver = nullptr;
        m_shared->pending.clear();
    }
    if (m_pool->waitForDone(StopWaitMs))
        delete m_pool;
    // Otherwise the pool is left to its stuck workers, as deleting it would wait for them: they
    // touch only the shared state, and the program's exit ends them.
}

void ThumbnailLoader::setBoxSize(const QSize& box) {
    QMutexLocker lock(&m_shared->mutex);
    if (box == m_shared->box)
        return;
    m_shared->box = box;
    m_memory.clear();
    m_shared->inFlight.clear();
    queueLocked(m_wantedOrder);
}

QSize ThumbnailLoader::boxSize() const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->box;
}

void ThumbnailLoader::setCacheDirectory(const QString& thumbnailsDirectory) {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->cacheDirectory = thumbnailsDirectory;
}

void ThumbnailLoader::setMemoryBudget(qint64 bytes) {
    m_memory.setBudget(bytes);
}

void ThumbnailLoader::setMaker(Maker maker) {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->make = std::move(maker);
}

std::optional<Thumbnail> ThumbnailLoader::cached(const QString& filePath) const {
    if (const Thumbnail* thumbnail = m_memory.find(filePath))
        return *thumbnail;
    return std::nullopt;
}

void ThumbnailLoader::setWanted(const QStringList& filePaths) {
    // Touched least wanted first, so the visible ones are the last to leave the memory cache.
    for (auto path = filePaths.crbegin(); path != filePaths.crend(); ++path)
        m_memory.find(*path);
    QMutexLocker lock(&m_shared->mutex);
    m_wantedOrder = filePaths;
    queueLocked(filePaths);
}

void ThumbnailLoader::invalidate(const QString& filePath) {
    m_memory.remove(filePath);
    QMutexLocker lock(&m_shared->mutex);
    m_shared->inFlight.remove(filePath);
    m_shared->invalidatedAt.insert(filePath, m_shared->lastTicket);
    // Before anything is queued again, so no job can meet the old entry.
    ThumbnailCache(m_shared->cacheDirectory).remove(filePath);
    if (m_wantedOrder.contains(filePath)) {
        m_shared->pending.removeAll(filePath);
        m_shared->pending.prepend(filePath);
        startWorkersLocked();
    }
}

void ThumbnailLoader::clear() {
    m_memory.clear();
    QMutexLocker lock(&m_shared->mutex);
    m_wantedOrder.clear();
    m_shared->pending.clear();
    m_shared->inFlight.clear();
}

bool ThumbnailLoader::isIdle() const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->workers == 0 && m_shared->pending.isEmpty();
}

void ThumbnailLoader::queueLocked(const QStringList& paths) {
    QSet<QString> queued;
    m_shared->pending.clear();
    for (const QString& path : paths) {
        if (m_memory.contains(path) || m_shared->inFlight.contains(path) || queued.contains(path))
            continue;
        queued.insert(path);
        m_shared->pending.append(path);
    }
    startWorkersLocked();
}

void ThumbnailLoader::startWorkersLocked() {
    while (m_shared->workers < m_pool->maxThreadCount() && m_shared->workers < m_shared->pending.size()) {
        ++m_shared->workers;
        m_pool->start([shared = m_shared] { work(shared); });
    }
}

// One worker takes the most wanted pending file until none is left; the wanted list is read at
// each pick-up, so files scrolled away meanwhile are never started.
void ThumbnailLoader::work(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&shared->mutex);
            if (!shared->receiver || shared->pending.isEmpty()) {
                --shared->workers;
                return;
            }
            job.path = shared->pending.takeFirst();
            job.ticket = ++shared->lastTicket;
            job.box = shared->box;
            job.cacheDirectory = shared->cacheDirectory;
            job.skipDiskCache = shared->invalidatedAt.contains(job.path);
            job.make = shared->make;
            shared->inFlight.insert(job.path, job.ticket);
        }
        produce(*shared, job);
    }
}

void ThumbnailLoader::produce(Shared& shared, const Job& job) {
    const auto send = [&shared, &job](const Thumbnail& thumbnail) {
        QMutexLocker lock(&shared.mutex);
        // Gone meanwhile: nobody waits for it. Posted under the lock, so the loader cannot go
        // between the check and the call; once it has gone, Qt drops what was posted to it.
        if (ThumbnailLoader* receiver = shared.receiver) {
            QMetaObject::invokeMethod(
                receiver,
                [receiver, path = job.path, ticket = job.ticket, thumbnail] {
                    receiver->deliver(path, ticket, thumbnail);
                },
                Qt::QueuedConnection);
        }
    };
    const ThumbnailCache cache(job.cacheDirectory);
    const ThumbnailCache::Size size = ThumbnailCache::sizeFor(job.box);
    const auto stamp = ThumbnailCache::stampOf(job.path);
    if (stamp && !job.skipDiskCache) {
        const QImage stored = cache.load(job.path, size);
        if (!stored.isNull()) {
            Thumbnail thumbnail;
            thumbnail.image = fittedImage(stored, job.box);
            thumbnail.source = Thumbnail::Source::Cache;
            send(thumbnail);
            return;
        }
    }

    const int side = ThumbnailCache::pixels(size);
    const Thumbnail made = job.make(job.path, QSize(side, side));
    Thumbnail shown = made;
    shown.image = fittedImage(made.image, job.box);
    // Shown before it is written: the PNG encoding costs as much as reading an EXIF thumbnail.
    send(shown);

    // A damaged file may still be arriving; it is made again next time rather than kept.
    if (stamp && !made.image.isNull() && !made.partial && cache.store(*stamp, size, made.image)) {
        QMutexLocker lock(&shared.mutex);
        // Invalidated while this job ran: what it wrote may show the old file.
        if (shared.invalidatedAt.value(job.path, 0) >= job.ticket)
            QFile::remove(cache.thumbnailPath(job.path, size));
    }
}

void ThumbnailLoader::deliver(const QString& path, quint64 ticket, const Thumbnail& thumbnail) {
    {
        QMutexLocker lock(&m_shared->mutex);
        const auto found = m_shared->inFlight.constFind(path);
        if (found == m_shared->inFlight.cend() || found.value() != ticket)
            return; // dropped by clear(), a new box or invalidate() while it ran
        m_shared->inFlight.erase(found);
    }
    m_memory.insert(path, thumbnail);
    emit thumbnailReady(path);
}

} // namespace tarvolin::browse
