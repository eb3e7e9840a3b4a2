#pragma once

#include "export/Exporter.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tarvolin::exporting {

// Runs an export on its own thread, so the window stays responsive; its signals arrive on the
// thread that owns the job.
class ExportJob : public QObject {
    Q_OBJECT
public:
    explicit ExportJob(Exporter exporter, QObject* parent = nullptr);
    // Asks a running export to stop and waits for it a little. An export stuck in a read (a share
    // that stopped answering) is left to end on its own: it ends as a stopped export does, or with
    // the program; either way no photo is half-written under its name.
    ~ExportJob() override;

    // Called on the export's thread before each photo is copied; tests hold the export there.
    void setBeforeCopy(std::function<void(const QString& photoKey)> beforeCopy);
    void start();
    // The export stops after the photo it is copying; the requirement files get the photos
    // exported so far, and finished() follows.
    void requestStop();

signals:
    void photoStarted(const QString& groupName, const QString& photoKey, qint64 size, int number);
    void bytesCopied(qint64 copied, qint64 size);
    // The failure's message, empty when every photo was exported or the export was stopped.
    void finished(const QString& error);

private:
    struct Run;
    std::shared_ptr<Run> m_run;
};

} // namespace tarvolin::exporting
