/*
 * Turns a list of photo files one after another on a QThread it owns, with rotatePhotoFile doing
 * each file. Each outcome is posted back to this object's thread as a queued signal. When the
 * thread finishes, the thread object is deleted and finished is emitted. A stop flag, checked
 * before each photo, lets the destructor end the run between files.
 */
#include "browse/RotationRun.h"

#include "platform/Error.h"

#include <QFileInfo>
#include <QThread>

namespace tarvolin::browse {

RotationRun::RotationRun(QObject* parent)
    : QObject(parent) {}

RotationRun::~RotationRun() {
    stopAndWait();
}

// The flag lets the current photo finish. wait() then blocks until the worker returns, so the
// thread is never deleted while running.
void RotationRun::stopAndWait() {
    if (!m_thread)
        return;
    m_stop = true;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void RotationRun::start(const QStringList& filePaths, QuarterTurn turn) {
    // A second start while a run is going is ignored, not queued.
    if (m_thread)
        return;
    m_stop = false;
    m_thread = QThread::create([this, filePaths, turn] {
        if (!filePaths.isEmpty())
            PhotoFile::removeAbandonedSaves(QFileInfo(filePaths.first()).absolutePath());
        for (int index = 0; index < filePaths.size() && !m_stop; ++index) {
            QString failure;
            try {
                rotatePhotoFile(filePaths[index], turn);
            } catch (const Error& error) {
                failure = error.message();
            } catch (const std::exception& error) {
                failure = QString::fromLocal8Bit(error.what());
            }
            // Queued to this object: dropped if it goes before the window's thread sees them.
            if (failure.isEmpty()) {
                QMetaObject::invokeMethod(
                    this, [this, index] { emit photoDone(index); }, Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(
                    this, [this, index, failure] { emit photoFailed(index, failure); }, Qt::QueuedConnection);
                // The first failure ends the loop; later photos are never attempted.
                break;
            }
        }
    });
    // The end is told after every photo's report, in the thread that owns this object.
    connect(m_thread, &QThread::finished, this, [this] {
        // Guards against a thread that stopAndWait has already deleted and cleared.
        if (!m_thread)
            return;
        // Waits until run() has fully returned before deleting the thread object.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        emit finished();
    });
    m_thread->start();
}

} // namespace tarvolin::browse
