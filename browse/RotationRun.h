#pragma once

#include "browse/PhotoFile.h"

#include <QObject>
#include <QStringList>
#include <atomic>

class QThread;

namespace tarvolin::browse {

// Turns photo files a quarter each, one after another on a worker thread, so the window stays
// responsive; reports each photo as it is done. The first photo that cannot be turned stops the
// run: the photos before it are turned, the rest untouched.
class RotationRun : public QObject {
    Q_OBJECT
public:
    explicit RotationRun(QObject* parent = nullptr);
    // Lets the photo being turned finish, turns no further one, and waits: a photo is never left
    // half written by the program closing.
    ~RotationRun() override;

    // Starts turning `filePaths` in the order given. Does nothing while a run is going.
    void start(const QStringList& filePaths, QuarterTurn turn);
    bool isRunning() const { return m_thread != nullptr; }

signals:
    // The photo at `index` of the list was rewritten.
    void photoDone(int index);
    // The photo at `index` could not be turned and the run stopped there; the message names the
    // photo and the system's reason.
    void photoFailed(int index, const QString& message);
    // After the last photo or the failure; isRunning() is false by then.
    void finished();

private:
    void stopAndWait();

    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
};

} // namespace tarvolin::browse
