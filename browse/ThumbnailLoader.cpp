#include "browse/ThumbnailLoader.h"

#include "browse/ThumbnailCache.h"
#include "browse/ThumbnailGeometry.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>

namespace tarvolin::browse {

ThumbnailLoader::ThumbnailLoader(QObject* parent)
    : QObject(parent)
    , m_cacheDirectory(ThumbnailCache::defaultDirectory()) {
    // A pool of its own, so thumbnails never wait behind other users of the global pool.
    m_pool.setMaxThreadCount(QThread::idealThreadCount());
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_pending.clear();
    }
    m_pool.waitForDone();
}

void ThumbnailLoader::setBoxSize(const QSize& box) {
    QMutexLocker lock(&m_mutex);
    if (box == m_box)
        return;
    m_box = box;
    m_memory.clear();
    m_inFlight.clear();
    queueLocked(m_wantedOrder);
}

QSize ThumbnailLoader::boxSize() const {
    QMutexLocker lock(&m_mutex);
    return m_box;
}

void ThumbnailLoader::setCacheDirectory(const QString& thumbnailsDirectory) {
    QMutexLocker lock(&m_mutex);
    m_cacheDirectory = thumbnailsDirectory;
}

void ThumbnailLoader::setMemoryBudget(qint64 bytes) {
    m_memory.setBudget(bytes);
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
    QMutexLocker lock(&m_mutex);
    m_wantedOrder = filePaths;
    queueLocked(filePaths);
}

void ThumbnailLoader::invalidate(const QString& filePath) {
    m_memory.remove(filePath);
    QMutexLocker lock(&m_mutex);
    m_inFlight.remove(filePath);
    m_invalidatedAt.insert(filePath, m_lastTicket);
    // Before anything is queued again, so no job can meet the old entry.
    ThumbnailCache(m_cacheDirectory).remove(filePath);
    if (m_wantedOrder.contains(filePath)) {
        m_pending.removeAll(filePath);
        m_pending.prepend(filePath);
        startWorkersLocked();
    }
}

void ThumbnailLoader::clear() {
    m_memory.clear();
    QMutexLocker lock(&m_mutex);
    m_wantedOrder.clear();
    m_pending.clear();
    m_inFlight.clear();
}

bool ThumbnailLoader::isIdle() const {
    QMutexLocker lock(&m_mutex);
    return m_workers == 0 && m_pending.isEmpty();
}

void ThumbnailLoader::queueLocked(const QStringList& paths) {
    QSet<QString> queued;
    m_pending.clear();
    for (const QString& path : paths) {
        if (m_memory.contains(path) || m_inFlight.contains(path) || queued.contains(path))
            continue;
        queued.insert(path);
        m_pending.append(path);
    }
    startWorkersLocked();
}

void ThumbnailLoader::startWorkersLocked() {
    while (!m_stopping && m_workers < m_pool.maxThreadCount() && m_workers < m_pending.size()) {
        ++m_workers;
        m_pool.start([this] { work(); });
    }
}

// One worker takes the most wanted pending file until none is left; the wanted list is read at
// each pick-up, so files scrolled away meanwhile are never started.
void ThumbnailLoader::work() {
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping || m_pending.isEmpty()) {
                --m_workers;
                return;
            }
            job.path = m_pending.takeFirst();
            job.ticket = ++m_lastTicket;
            job.box = m_box;
            job.cacheDirectory = m_cacheDirectory;
            job.skipDiskCache = m_invalidatedAt.contains(job.path);
            m_inFlight.insert(job.path, job.ticket);
        }
        produce(job);
    }
}

void ThumbnailLoader::produce(const Job& job) {
    const auto send = [this, &job](const Thumbnail& thumbnail) {
        QMetaObject::invokeMethod(
            this,
            [this, path = job.path, ticket = job.ticket, thumbnail] { deliver(path, ticket, thumbnail); },
            Qt::QueuedConnection);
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
    const Thumbnail made = makeThumbnail(job.path, QSize(side, side));
    Thumbnail shown = made;
    shown.image = fittedImage(made.image, job.box);
    // Shown before it is written: the PNG encoding costs as much as reading an EXIF thumbnail.
    send(shown);

    // A damaged file may still be arriving; it is made again next time rather than kept.
    if (stamp && !made.image.isNull() && !made.partial && cache.store(*stamp, size, made.image)) {
        QMutexLocker lock(&m_mutex);
        // Invalidated while this job ran: what it wrote may show the old file.
        if (m_invalidatedAt.value(job.path, 0) >= job.ticket)
            QFile::remove(cache.thumbnailPath(job.path, size));
    }
}

void ThumbnailLoader::deliver(const QString& path, quint64 ticket, const Thumbnail& thumbnail) {
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_inFlight.constFind(path);
        if (found == m_inFlight.cend() || found.value() != ticket)
            return; // dropped by clear(), a new box or invalidate() while it ran
        m_inFlight.erase(found);
    }
    m_memory.insert(path, thumbnail);
    emit thumbnailReady(path);
}

} // namespace tarvolin::browse
