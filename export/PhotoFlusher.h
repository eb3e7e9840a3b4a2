#pragma once

#include "export/PhotoCopy.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvolin::exporting {

// Puts copied photos in place on a few threads of its own, so that flushing one photo to the
// disk overlaps with copying the next: one photo at a time, each waiting for its own flush,
// would keep the disk idle between photos.
class PhotoFlusher {
public:
    explicit PhotoFlusher(int threads = 4, int maxPending = 8);
    // Waits for the photos still queued.
    ~PhotoFlusher();
    PhotoFlusher(const PhotoFlusher&) = delete;
    PhotoFlusher& operator=(const PhotoFlusher&) = delete;

    // Queues a photo; waits while maxPending photos are queued. `inPlace` runs on a flusher
    // thread once the photo is on the disk under its name. After a failure, the photo is dropped.
    void add(PendingPhoto photo, std::function<void()> inPlace);
    // Records a failure of the caller's own; the first failure is the one kept.
    void fail(const QString& message);
    bool hasFailed() const;
    // Waits until no photo is queued; returns the first failure, or an empty text.
    QString waitAll();

private:
    struct Job {
        PendingPhoto photo;
        std::function<void()> inPlace;
    };
    void work();

    const std::size_t m_maxPending;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    std::size_t m_pending = 0; // queued or being flushed
    bool m_stopping = false;
    QString m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace tarvolin::exporting
