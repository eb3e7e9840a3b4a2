/*
 * A bounded queue of pending photos, drained by worker threads that finish each photo (wait for
 * its bytes, then rename it into place) and then run its callback. One mutex and one condition
 * variable guard the queue, the pending count, the stop flag and the first failure. add() blocks
 * while maxPending photos are queued or being finished, and waitAll() blocks until that count
 * reaches zero. The destructor drains the queue before it stops and joins the workers.
 */
#include "export/PhotoFlusher.h"

#include "platform/Error.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace tarvolin::exporting {

// Both arguments are raised to at least 1: with no worker nothing would drain the queue, and with
// a limit of 0 the wait in add() would never end.
PhotoFlusher::PhotoFlusher(int threads, int maxPending)
    : m_maxPending(std::size_t(std::max(1, maxPending))) {
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { work(); });
}

PhotoFlusher::~PhotoFlusher() {
    // Draining first matters because a worker only returns once the queue is empty.
    waitAll();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void PhotoFlusher::add(PendingPhoto photo, std::function<void()> inPlace) {
    std::unique_lock lock(m_mutex);
    // A single condition variable serves every wait here, which is why each change notifies all
    // waiters.
    m_changed.wait(lock, [this] { return m_pending < m_maxPending; });
    // Once a failure is recorded, the photo is not queued; it is destroyed on return, and an
    // unfinished PendingPhoto removes its temporary file when dropped.
    if (!m_failure.isEmpty())
        return;
    m_queue.push_back({std::move(photo), std::move(inPlace)});
    ++m_pending;
    lock.unlock();
    m_changed.notify_all();
}

void PhotoFlusher::fail(const QString& message) {
    std::lock_guard lock(m_mutex);
    if (m_failure.isEmpty())
        m_failure = message;
}

bool PhotoFlusher::hasFailed() const {
    std::lock_guard lock(m_mutex);
    return !m_failure.isEmpty();
}

QString PhotoFlusher::waitAll() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending == 0; });
    return m_failure;
}

void PhotoFlusher::work() {
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // A wake-up with an empty queue can only mean stopping, so workers keep draining queued
        // jobs even after the stop flag is set.
        if (m_queue.empty())
            return;
        // The job is moved out of the deque so that finish() and the callback run without the
        // lock, and add() and the other workers are not held up.
        std::optional<Job> job(std::move(m_queue.front()));
        m_queue.pop_front();
        lock.unlock();

        QString failure;
        try {
            job->photo.finish();
            job->inPlace();
        } catch (const Error& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        // The temporary file of a failed photo goes before anyone looks at the folder.
        job.reset();
        lock.lock();
        if (!failure.isEmpty() && m_failure.isEmpty())
            m_failure = failure;
        // The count drops only after the job has been destroyed, so waitAll() cannot return while
        // a failed photo's temporary file still exists.
        --m_pending;
        lock.unlock();
        m_changed.notify_all();
    }
}

} // namespace tarvolin::exporting
