#pragma once

#include "browse/PhotoPlacement.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

namespace tarvolin::viewer {

// Writes the viewer's turns and flips into the photo files on a worker thread, one write at a
// time, so the viewer never waits for a file. Each file gets, in one transform, everything the
// viewer did to it since its last successful write: quick turns in a row end in one file that
// matches the screen, and a later write never races an earlier one. A read-only file is made
// writable first; a failed write leaves the file as it was and is retried with the next change.
// Every method is for the GUI thread.
class PhotoWriteQueue : public QObject {
    Q_OBJECT
public:
    explicit PhotoWriteQueue(QObject* parent = nullptr);
    // Waits for the write in progress and drops the rest: a photo is never left half written.
    ~PhotoWriteQueue() override;

    // The photo as shown changed by `step` after the changes given before.
    void change(const QString& filePath, const browse::PhotoPlacement& step);
    // Whether a write of the photo is running or waiting.
    bool isBusy(const QString& filePath) const;
    // Forgets what was not written of a photo: the next change starts from the file as it is. A
    // photo being written is forgotten once its writes end.
    void forget(const QString& filePath);
    // Waits until nothing is being written; results still come through the event loop.
    void waitForDone();

signals:
    // The file holds every change given before the write started.
    void written(const QString& filePath);
    // The file was left as it was; `message` says why.
    void failed(const QString& filePath, const QString& message);

private:
    struct Record {
        browse::PhotoPlacement target;  // the photo as shown, from the file as first changed
        browse::PhotoPlacement written; // what the file holds of it
        bool busy = false;
        bool forgotten = false; // to go once not busy
    };

    void startWrite(const QString& filePath);
    void finishWrite(const QString& filePath, const browse::PhotoPlacement& target, const QString& error);

    QHash<QString, Record> m_records;
    QThreadPool m_pool;
};

} // namespace tarvolin::viewer
