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
#include <QThreadPool>
#include <optional>

namespace tarvolin::browse {

// Makes the thumbnails of the files the grid shows, off the GUI thread and most wanted first, through
// the freedesktop cache and a memory cache. Every method is for the thread the loader lives on.
class ThumbnailLoader : public QObject {
    Q_OBJECT

public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override; // waits for running jobs; drops pending ones

    // Device pixels, e.g. 128x140 times the device pixel ratio. Clears the memory cache; the wanted
    // files are made again at the new size.
    void setBoxSize(const QSize& box);
    QSize boxSize() const;
    // The freedesktop thumbnails folder; by default from XDG_CACHE_HOME.
    void setCacheDirectory(const QString& thumbnailsDirectory);
    void setMemoryBudget(qint64 bytes);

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
    struct Job {
        QString path;
        quint64 ticket = 0;
        QSize box;
        QString cacheDirectory;
        bool skipDiskCache = false;
    };

    void startWorkersLocked();
    void work();
    // Sends the result to deliver(), then stores a newly made thumbnail in the disk cache.
    void produce(const Job& job);
    void deliver(const QString& path, quint64 ticket, const Thumbnail& thumbnail);
    void queueLocked(const QStringList& paths);

    // Loader thread only.
    mutable ThumbnailMemoryCache m_memory;

    // Shared with the workers, under m_mutex.
    mutable QMutex m_mutex;
    QSize m_box{128, 128};
    QString m_cacheDirectory;
    QStringList m_wantedOrder;
    QStringList m_pending;
    QHash<QString, quint64> m_inFlight;      // path -> ticket of the job whose result counts
    QHash<QString, quint64> m_invalidatedAt; // path -> last ticket handed out before its invalidation
    quint64 m_lastTicket = 0;
    int m_workers = 0;
    bool m_stopping = false;

    QThreadPool m_pool;
};

} // namespace tarvolin::browse
