#pragma once

#include "browse/JpegThumbnailer.h"
#include "browse/Thumbnail.h"
#include "browse/ThumbnailMemoryCache.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace tarvolin::browse {

// Makes the thumbnails of the files the grid shows, off the GUI thread and most wanted first, through
// the freedesktop cache and a memory cache. Every method is for the thread the loader lives on.
class ThumbnailLoader : public QObject {
    Q_OBJECT

public:
    // What makes a thumbnail of a photo file into a box of device pixels.
    using Maker = std::function<Thumbnail(const QString& filePath, const QSize& box)>;

    explicit ThumbnailLoader(QObject* parent = nullptr);
    // Drops pending jobs and waits a little for running ones; a job stuck in a read (a share that
    // stopped answering) is left to end on its own, its result dropped.
    ~ThumbnailLoader() override;

    // Device pixels, e.g. 128x140 times the device pixel ratio. Clears the memory cache; the wanted
    // files are made again at the new size.
    void setBoxSize(const QSize& box);
    QSize boxSize() const;
    // The freedesktop thumbnails folder; by default from XDG_CACHE_HOME.
    void setCacheDirectory(const QString& thumbnailsDirectory);
    void setMemoryBudget(qint64 bytes);
    // makeThumbnail unless set; tests stand in a read that stalls.
    void setMaker(Maker maker);

    // The memory cache's entry (a failure too, with its error); never touches the disk.
    std::optional<Thumbnail> cached(const QString& filePath) const;
    // The files the grid shows now, most wanted first. Pending work for other files is dropped;
    // cached files are skipped.
    void setWanted(const QStringList& filePaths);
    // Forgets the file's memory and disk thumbnails and any result on its way; a wanted file is made
    // again at once, from the file.
    void invalidate(const QString& filePath);
    // A new folder: everything pending and cached in memory goes.
    void clear();
    // No job pending or running; results already made may still wait in this thread's event queue.
    bool isIdle() const;

signals:
    void thumbnailReady(const QString& filePath); // now in cached()

private:
    struct Job;
    struct Shared;

    void startWorkersLocked();
    static void work(const std::shared_ptr<Shared>& shared);
    // Sends the result to deliver(), then stores a newly made thumbnail in the disk cache.
    static void produce(Shared& shared, const Job& job);
    void deliver(const QString& path, quint64 ticket, const Thumbnail& thumbnail);
    void queueLocked(const QStringList& paths);

    // Loader thread only.
    mutable ThumbnailMemoryCache m_memory;
    QStringList m_wantedOrder;

    // Outlives the loader while a worker still runs.
    std::shared_ptr<Shared> m_shared;
    QThreadPool* m_pool;
};

} // namespace tarvolin::browse
