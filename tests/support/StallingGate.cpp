/*
 * Each held path has a waiter count and a release counter, both under one mutex and condition
 * variable. pass snapshots the counter and waits for it to change, so release frees only the reads
 * already waiting.
 */
#include "StallingGate.h"

namespace tarvolin::test {

namespace {
constexpr std::chrono::seconds ArrivalWait(30);
}

StallingGate::StallingGate(std::chrono::milliseconds limit)
    : m_limit(limit) {}

StallingGate::~StallingGate() {
    // Frees any read still waiting.
    openAll();
}

void StallingGate::hold(const QString& path) {
    std::lock_guard lock(m_mutex);
    m_held.insert(path);
}

void StallingGate::pass(const QString& path) {
    std::unique_lock lock(m_mutex);
    if (m_open || !m_held.contains(path))
        return;
    // Reads that arrive after a release see the new count and wait again.
    const quint64 releases = m_releases.value(path);
    ++m_waiting[path];
    m_changed.notify_all();
    // On timeout the read goes on anyway, because the result of the wait is ignored.
    m_changed.wait_for(lock, m_limit, [&] { return m_open || m_releases.value(path) != releases; });
    --m_waiting[path];
    m_changed.notify_all();
}

bool StallingGate::waitForArrival(const QString& path) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, ArrivalWait, [&] { return m_waiting.value(path) > 0; });
}

bool StallingGate::release(const QString& path) {
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, ArrivalWait, [&] { return m_waiting.value(path) > 0; }))
        return false;
    ++m_releases[path];
    m_changed.notify_all();
    return true;
}

void StallingGate::openAll() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

int StallingGate::waiting(const QString& path) const {
    std::lock_guard lock(m_mutex);
    return m_waiting.value(path);
}

} // namespace tarvolin::test
