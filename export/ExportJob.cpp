#include "export/ExportJob.h"

#include "platform/Error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace tarvolin::exporting {

namespace {

// The photo being copied and the requirement files are normally written within this; a read from
// a share that stopped answering may never end, and must not hold the window's closing or the
// program's exit for longer.
constexpr std::chrono::milliseconds StopWait(2000);

} // namespace

// What the export's thread uses: it stays while the thread runs, even after the job has gone.
struct ExportJob::Run {
    explicit Run(Exporter exporter)
        : exporter(std::move(exporter)) {}

    Exporter exporter;
    std::function<void(const QString&)> beforeCopy;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    ExportJob* receiver = nullptr; // null once the job is going
    bool ended = false;
    std::thread thread;

    // Runs `emitting` on the job's thread while the job is there; once it has gone, Qt drops what
    // was posted to it.
    template <typename Emitting> void post(Emitting emitting) {
        std::lock_guard lock(mutex);
        if (ExportJob* job = receiver)
            QMetaObject::invokeMethod(
                job, [job, emitting] { emitting(*job); }, Qt::QueuedConnection);
    }
};

namespace {

class RunObserver : public ExportObserver {
public:
    RunObserver(std::atomic<bool>& stop, std::function<void(const QString&)> beforeCopy,
                std::function<void(const ExportGroup&, const QString&, qint64, int)> started,
                std::function<void(qint64, qint64)> copied)
        : m_stop(stop)
        , m_beforeCopy(std::move(beforeCopy))
        , m_started(std::move(started))
        , m_copied(std::move(copied)) {}

    void photoStarted(const ExportGroup& group, const QString& photoKey, qint64 size, int number) override {
        m_started(group, photoKey, size, number);
        if (m_beforeCopy)
            m_beforeCopy(photoKey);
    }
    void bytesCopied(qint64 copied, qint64 size) override { m_copied(copied, size); }
    bool stopRequested() override { return m_stop; }

private:
    std::atomic<bool>& m_stop;
    std::function<void(const QString&)> m_beforeCopy;
    std::function<void(const ExportGroup&, const QString&, qint64, int)> m_started;
    std::function<void(qint64, qint64)> m_copied;
};

} // namespace

ExportJob::ExportJob(Exporter exporter, QObject* parent)
    : QObject(parent)
    , m_run(std::make_shared<Run>(std::move(exporter))) {
    m_run->receiver = this;
}

ExportJob::~ExportJob() {
    m_run->stop = true;
    std::unique_lock lock(m_run->mutex);
    m_run->receiver = nullptr;
    if (!m_run->thread.joinable())
        return;
    const bool ended = m_run->changed.wait_for(lock, StopWait, [this] { return m_run->ended; });
    lock.unlock();
    if (ended)
        m_run->thread.join();
    else
        m_run->thread.detach();
}

void ExportJob::setBeforeCopy(std::function<void(const QString&)> beforeCopy) {
    m_run->beforeCopy = std::move(beforeCopy);
}

void ExportJob::requestStop() {
    m_run->stop = true;
}

void ExportJob::start() {
    Q_ASSERT(!m_run->thread.joinable());
    m_run->thread = std::thread([run = m_run] {
        RunObserver observer(
            run->stop, run->beforeCopy,
            [&run](const ExportGroup& group, const QString& photoKey, qint64 size, int number) {
                run->post([name = group.name, photoKey, size, number](ExportJob& job) {
                    emit job.photoStarted(name, photoKey, size, number);
                });
            },
            [&run](qint64 copied, qint64 size) {
                run->post([copied, size](ExportJob& job) { emit job.bytesCopied(copied, size); });
            });
        QString failure;
        try {
            run->exporter.run(observer);
        } catch (const Error& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        run->post([failure](ExportJob& job) { emit job.finished(failure); });
        std::lock_guard lock(run->mutex);
        run->ended = true;
        run->changed.notify_all();
    });
}

} // namespace tarvolin::exporting
