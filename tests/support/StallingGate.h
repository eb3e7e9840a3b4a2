#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tarvolin::test {

// Stands for a photo on a share that stops answering: a read passed through pass() for a held path
// waits at the gate until the test releases it. Share it by shared_ptr with the code under test, so
// a worker that outlives the test's objects still finds it.
class StallingGate {
public:
    // A held read goes on by itself after `limit`, so that code which waits for it without end makes
    // its test fail instead of hang.
    explicit StallingGate(std::chrono::milliseconds limit = std::chrono::seconds(20));
    ~StallingGate();
    StallingGate(const StallingGate&) = delete;
    StallingGate& operator=(const StallingGate&) = delete;

    void hold(const QString& path);
    // Called where the read would start: waits while `path` is held, until released.
    void pass(const QString& path);
    // Waits until a read of `path` waits at the gate; false if none came within 30 s.
    bool waitForArrival(const QString& path);
    // Lets the reads of `path` that wait now go on (later ones wait again); false if none came.
    bool release(const QString& path);
    // Lets every read through from now on.
    void openAll();
    // Reads of `path` waiting at the gate now.
    int waiting(const QString& path) const;

private:
    const std::chrono::milliseconds m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QSet<QString> m_held;
    QHash<QString, int> m_waiting;
    QHash<QString, quint64> m_releases;
    bool m_open = false;
};

} // namespace tarvolin::test
