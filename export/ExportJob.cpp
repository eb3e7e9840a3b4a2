#include "export/ExportJob.h"

#include "platform/Error.h"

#include <QThread>
#include <exception>

namespace tarvolin::exporting {

namespace {

// Passes the exporter's reports on as signals of the job.
class SignalObserver : public ExportObserver {
public:
    explicit SignalObserver(ExportJob& job)
        : m_job(job) {}
    void photoStarted(const ExportGroup& group, const QString& photoKey, qint64 size, int number) override {
        emit m_job.photoStarted(group.name, photoKey, size, number);
    }
    void bytesCopied(qint64 copied, qint64 size) override { emit m_job.bytesCopied(copied, size); }

private:
    ExportJob& m_job;
};

} // namespace

ExportJob::ExportJob(Exporter exporter, QObject* parent)
    : QObject(parent)
    , m_exporter(std::move(exporter)) {}

ExportJob::~ExportJob() {
    if (m_thread)
        m_thread->wait();
}

void ExportJob::start() {
    Q_ASSERT(!m_thread);
    m_thread = QThread::create([this] {
        QString failure;
        try {
            SignalObserver observer(*this);
            m_exporter.run(observer);
        } catch (const Error& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        emit finished(failure);
    });
    m_thread->setParent(this);
    m_thread->setObjectName(QStringLiteral("export"));
    m_thread->start();
}

} // namespace tarvolin::exporting
