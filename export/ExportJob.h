#pragma once

#include "export/Exporter.h"

#include <QObject>
#include <memory>

class QThread;

namespace tarvolin::exporting {

// Runs an export on its own thread, so the window stays responsive; its signals arrive on the
// thread that owns the job.
class ExportJob : public QObject {
    Q_OBJECT
public:
    explicit ExportJob(Exporter exporter, QObject* parent = nullptr);
    // Waits for a running export: photos are never left half-copied by a quit.
    ~ExportJob() override;

    void start();

signals:
    void photoStarted(const QString& groupName, const QString& photoKey, qint64 size, int number);
    void bytesCopied(qint64 copied, qint64 size);
    // The failure's message, empty when every photo was exported.
    void finished(const QString& error);

private:
    Exporter m_exporter;
    QThread* m_thread = nullptr;
};

} // namespace tarvolin::exporting
