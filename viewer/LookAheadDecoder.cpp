#include "viewer/LookAheadDecoder.h"

#include "platform/ThreadPriority.h"
#include "viewer/PixelBufferPool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <deque>

namespace tarvolin::viewer {

namespace {

// Room for the buffers of a full-resolution 45-MP photo and of the screen decodes in flight.
constexpr qint64 KeptBufferBytes = 320LL << 20;

int baseWorkers() {
    return std::max(2, QThread::idealThreadCount());
}

// Neighbours are decoded on all workers but one, so that one is always free for what the photo on
// screen needs: its full resolution, or the photo itself when the customer steps on.
int lookAheadLimit() {
    return std::max(1, baseWorkers() - 1);
}

// A decode of a local photo, even a 45-MP one at full resolution, ends well within this; a read from
// a share that stopped answering may never end, and must not hold the program's exit for longer.
constexpr int ExitWaitMs = 2000;

// Shared by all viewers and outliving each, so that closing a viewer never waits for a decode.
// Never deleted, as deleting it would wait for a worker stuck in a read without end: the program's
// exit waits for it a little, then leaves stuck workers to the end of the process.
QThreadPool& decodePool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2 * baseWorkers());
        qAddPostRoutine([] { decodePool().waitForDone(ExitWaitMs); });
        return made;
    }();
    return *pool;
}

PhotoImage decodeFromFile(const QString& filePath, const std::optional<QSize>& box, PixelBufferPool& pool) {
    return box ? decodeFitted(filePath, *box, pool) : decodeFull(filePath, pool);
}

} // namespace

struct LookAheadDecoder::Job {
    enum class Kind { Fitted, Full };
    Kind kind = Kind::Fitted;
    QString path;
    QSize box;
    quint64 generation = 0;
    bool lookAhead = false; // a neighbour of the photo on screen
    quint64 epoch = 0;      // of the file, when it was asked for

    QString key() const {
        const QString file = QString::number(epoch) + u':' + path;
        if (kind == Kind::Full)
            return QStringLiteral("full:") + file;
        return QStringLiteral("%1x%2:").arg(box.width()).arg(box.height()) + file;
    }
};

struct LookAheadDecoder::Shared {
    QMutex mutex;
    std::deque<Job> pending;
    QSet<QString> running;       // keys of the jobs being decoded
    QObject* receiver = nullptr; // null once the decoder is gone
    int workers = 0;
    int lookAheadRunning = 0;
    // Bumped by every change of what is wanted; a job of an older generation is skipped.
    std::atomic<quint64> generation{0};
    std::shared_ptr<PixelBufferPool> pool = PixelBufferPool::create(KeptBufferBytes);
    Decode decode = decodeFromFile;
};

LookAheadDecoder::LookAheadDecoder(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>()) {
    m_shared->receiver = this;
}

LookAheadDecoder::~LookAheadDecoder() {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->pending.clear();
    ++m_shared->generation;
}

void LookAheadDecoder::setDecode(Decode decode) {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->decode = std::move(decode);
}

void LookAheadDecoder::setBox(const QSize& box) {
    const QSize size = box.expandedTo(QSize(1, 1));
    if (size == m_box)
        return;
    m_box = size;
    m_fitted.clear();
    requeue(false);
}

void LookAheadDecoder::setWanted(const QStringList& filePaths) {
    m_wanted = filePaths;
    for (auto it = m_fitted.begin(); it != m_fitted.end();) {
        if (m_wanted.contains(it.key()))
            ++it;
        else
            it = m_fitted.erase(it);
    }
    requeue(false);
}

void LookAheadDecoder::setFullWanted(const QString& filePath, bool urgent) {
    if (filePath != m_fullPath) {
        m_fullPath = filePath;
        m_full.reset();
    }
    requeue(urgent);
}

void LookAheadDecoder::forget(const QString& filePath) {
    ++m_epochs[filePath];
    m_fitted.remove(filePath);
    if (filePath == m_fullPath)
        m_full.reset();
    requeue(false);
}

std::optional<PhotoImage> LookAheadDecoder::fitted(const QString& filePath) const {
    const auto it = m_fitted.constFind(filePath);
    if (it == m_fitted.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<PhotoImage> LookAheadDecoder::full(const QString& filePath) const {
    if (filePath.isEmpty() || filePath != m_fullPath)
        return std::nullopt;
    return m_full;
}

bool LookAheadDecoder::isIdle() const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->pending.empty() && m_shared->running.isEmpty();
}

void LookAheadDecoder::requeue(bool fullUrgent) {
    QMutexLocker lock(&m_shared->mutex);
    const quint64 generation = ++m_shared->generation;
    auto& pending = m_shared->pending;
    pending.clear();
    std::optional<Job> fullJob;
    if (!m_fullPath.isEmpty() && !m_full) {
        Job job{Job::Kind::Full, m_fullPath, {}, generation, false, m_epochs.value(m_fullPath)};
        if (!m_shared->running.contains(job.key()))
            fullJob = job;
    }
    // The full resolution of the photo on screen comes after the photo and the next one, before
    // the rest; when a press waits for it, before everything.
    const qsizetype fullAfter = fullUrgent ? 0 : 2;
    for (qsizetype i = 0; i <= m_wanted.size(); ++i) {
        if (fullJob && i == std::min(fullAfter, m_wanted.size()))
            pending.push_back(*fullJob);
        if (i == m_wanted.size())
            break;
        Job job{Job::Kind::Fitted, m_wanted[i], m_box, generation, i > 0, m_epochs.value(m_wanted[i])};
        if (!m_fitted.contains(m_wanted[i]) && !m_shared->running.contains(job.key()))
            pending.push_back(job);
    }

    QSet<QString> wantedKeys;
    for (const QString& path : std::as_const(m_wanted))
        wantedKeys.insert(Job{Job::Kind::Fitted, path, m_box, 0, false, m_epochs.value(path)}.key());
    if (!m_fullPath.isEmpty())
        wantedKeys.insert(Job{Job::Kind::Full, m_fullPath, {}, 0, false, m_epochs.value(m_fullPath)}.key());
    int stale = 0;
    for (const QString& key : std::as_const(m_shared->running))
        stale += wantedKeys.contains(key) ? 0 : 1;
    // A worker still busy with a photo no longer wanted (a slow share, a held key) does not hold up
    // the one on screen: one extra worker may start. Only one, so that a held key does not pile
    // decodes onto the cores.
    const int allowed = baseWorkers() + (stale > 0 ? 1 : 0);
    const auto idle = [this] { return m_shared->workers - int(m_shared->running.size()); };
    while (m_shared->workers < allowed && idle() < int(pending.size())) {
        ++m_shared->workers;
        decodePool().start([shared = m_shared] { work(shared); });
    }
}

void LookAheadDecoder::work(const std::shared_ptr<Shared>& shared) {
    // Painting the photo on screen comes before decoding the next one.
    platform::lowerCurrentThreadPriority();
    for (;;) {
        Job job;
        Decode decode;
        {
            QMutexLocker lock(&shared->mutex);
            auto& pending = shared->pending;
            std::erase_if(pending,
                          [&](const Job& waiting) { return waiting.generation != shared->generation; });
            const auto next = std::find_if(pending.begin(), pending.end(), [&](const Job& waiting) {
                return !waiting.lookAhead || shared->lookAheadRunning < lookAheadLimit();
            });
            if (!shared->receiver || next == pending.end()) {
                --shared->workers;
                return;
            }
            job = *next;
            decode = shared->decode;
            pending.erase(next);
            shared->running.insert(job.key());
            shared->lookAheadRunning += job.lookAhead ? 1 : 0;
        }
        const PhotoImage photo =
            decode(job.path, job.kind == Job::Kind::Full ? std::nullopt : std::optional<QSize>(job.box),
                   *shared->pool);
        QMutexLocker lock(&shared->mutex);
        shared->running.remove(job.key());
        shared->lookAheadRunning -= job.lookAhead ? 1 : 0;
        if (QObject* receiver = shared->receiver) {
            QMetaObject::invokeMethod(
                receiver,
                [receiver, job, photo] { static_cast<LookAheadDecoder*>(receiver)->deliver(job, photo); },
                Qt::QueuedConnection);
        }
    }
}

void LookAheadDecoder::deliver(const Job& job, const PhotoImage& photo) {
    // Read before the file changed.
    if (job.epoch != m_epochs.value(job.path))
        return;
    if (job.kind == Job::Kind::Full) {
        if (job.path != m_fullPath || m_full)
            return;
        m_full = photo;
        emit fullReady(job.path);
        return;
    }
    if (job.box != m_box || !m_wanted.contains(job.path) || m_fitted.contains(job.path))
        return;
    m_fitted.insert(job.path, photo);
    emit fittedReady(job.path);
}

} // namespace tarvolin::viewer
