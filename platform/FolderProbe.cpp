#include "platform/FolderProbe.h"

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace tarvolin::platform {

namespace {

// Opening a folder always reaches the file server (a file's attributes may come from the kernel's
// cache); a folder, not the database, as closing any descriptor of a file would drop the locks
// SQLite holds on it.
void openFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

struct FolderProbe::Shared {
    std::mutex mutex;
    std::condition_variable back;
    FolderProbe* receiver = nullptr; // null once the probe object is going
    bool out = false;
    std::chrono::steady_clock::time_point sentAt;
    std::optional<std::chrono::steady_clock::time_point> answeredAt;
    Reach reach = openFolder;
};

FolderProbe::FolderProbe(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>()) {
    m_shared->receiver = this;
}

FolderProbe::~FolderProbe() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

void FolderProbe::setReach(Reach reach) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->reach = std::move(reach);
}

void FolderProbe::forget() {
    auto fresh = std::make_shared<Shared>();
    fresh->receiver = this;
    std::lock_guard lock(m_shared->mutex);
    fresh->reach = m_shared->reach;
    // A probe of the old folder that still comes back tells nobody.
    m_shared->receiver = nullptr;
    m_shared.swap(fresh);
}

bool FolderProbe::start(const QString& folder) {
    Reach reach;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->out)
            return false;
        m_shared->out = true;
        m_shared->sentAt = std::chrono::steady_clock::now();
        reach = m_shared->reach;
    }
    // A thread of its own, left to itself: one stuck on a dead share ends with the program.
    std::thread([shared = m_shared, reach = std::move(reach), folder] {
        reach(folder);
        std::lock_guard lock(shared->mutex);
        shared->out = false;
        shared->answeredAt = std::chrono::steady_clock::now();
        shared->back.notify_all();
        // Once the object has gone, Qt drops what was posted to it.
        if (FolderProbe* receiver = shared->receiver)
            QMetaObject::invokeMethod(
                receiver, [receiver] { emit receiver->answered(); }, Qt::QueuedConnection);
    }).detach();
    return true;
}

bool FolderProbe::isWaiting() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->out;
}

bool FolderProbe::waitForAnswer(const QString& folder, int ms) {
    start(folder);
    std::unique_lock lock(m_shared->mutex);
    return m_shared->back.wait_until(lock, m_shared->sentAt + std::chrono::milliseconds(ms),
                                     [this] { return !m_shared->out; });
}

bool FolderProbe::answeredWithin(int ms) const {
    std::lock_guard lock(m_shared->mutex);
    return !m_shared->out && m_shared->answeredAt &&
           std::chrono::steady_clock::now() - *m_shared->answeredAt <= std::chrono::milliseconds(ms);
}

} // namespace tarvolin::platform
