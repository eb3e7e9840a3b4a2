#include "viewer/PhotoWriteQueue.h"

#include "browse/PhotoFile.h"
#include "platform/Error.h"
#include "platform/ThreadPriority.h"

#include <QFile>
#include <sys/stat.h>

namespace tarvolin::viewer {

namespace {

// The studio turns a photo it was handed read-only all the same: the owner gets the write bit
// back. Where that is refused, the save reports the file as read-only.
void makeWritable(const QString& filePath) {
    const QByteArray path = QFile::encodeName(filePath);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0 && (info.st_mode & 0222) == 0)
        ::chmod(path.constData(), (info.st_mode & 07777) | S_IWUSR);
}

QString writePhoto(const QString& filePath, const browse::PhotoPlacement& change) {
    try {
        browse::PhotoFile photo = browse::PhotoFile::load(filePath);
        photo.place(change);
        makeWritable(filePath);
        photo.save();
        return {};
    } catch (const Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace

PhotoWriteQueue::PhotoWriteQueue(QObject* parent)
    : QObject(parent) {
    // One file at a time: the disk is the limit, and writes keep their order.
    m_pool.setMaxThreadCount(1);
}

PhotoWriteQueue::~PhotoWriteQueue() {
    m_pool.waitForDone();
}

void PhotoWriteQueue::change(const QString& filePath, const browse::PhotoPlacement& step) {
    Record& record = m_records[filePath];
    record.target = step * record.target;
    record.forgotten = false;
    if (!record.busy)
        startWrite(filePath);
}

bool PhotoWriteQueue::isBusy(const QString& filePath) const {
    const auto it = m_records.constFind(filePath);
    return it != m_records.constEnd() && it->busy;
}

void PhotoWriteQueue::forget(const QString& filePath) {
    if (isBusy(filePath))
        m_records[filePath].forgotten = true;
    else
        m_records.remove(filePath);
}

void PhotoWriteQueue::waitForDone() {
    m_pool.waitForDone();
}

void PhotoWriteQueue::startWrite(const QString& filePath) {
    Record& record = m_records[filePath];
    const browse::PhotoPlacement change = record.target * record.written.inverse();
    if (change.isIdentity())
        return;
    record.busy = true;
    const browse::PhotoPlacement target = record.target;
    m_pool.start([this, filePath, change, target] {
        // The picture on screen is painted before the file is written.
        platform::lowerCurrentThreadPriority();
        const QString error = writePhoto(filePath, change);
        QMetaObject::invokeMethod(
            this, [this, filePath, target, error] { finishWrite(filePath, target, error); },
            Qt::QueuedConnection);
    });
}

void PhotoWriteQueue::finishWrite(const QString& filePath, const browse::PhotoPlacement& target,
                                  const QString& error) {
    Record& record = m_records[filePath];
    record.busy = false;
    const bool forgotten = record.forgotten;
    if (!error.isEmpty()) {
        // Tried again with the next change of the photo, together with it, unless forgotten.
        if (forgotten)
            m_records.remove(filePath);
        emit failed(filePath, error);
        return;
    }
    record.written = target;
    if (record.target != record.written)
        startWrite(filePath);
    else if (forgotten)
        m_records.remove(filePath);
    emit written(filePath);
}

} // namespace tarvolin::viewer
