#pragma once

#include "viewer/PhotoDecoding.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tarvolin::viewer {

class PixelBufferPool;

// Decodes the viewer's photos on worker threads: the photo on screen and its neighbours at screen
// resolution, and the photo on screen at full resolution when asked. Nothing waits behind work
// that is no longer wanted: each change of what is wanted drops the work still pending, and
// results of photos no longer wanted are dropped on arrival. Every method is for the GUI thread.
class LookAheadDecoder : public QObject {
    Q_OBJECT
public:
    // Decodes a photo fitted to `box`, or at full resolution without one.
    using Decode = std::function<PhotoImage(const QString& filePath, const std::optional<QSize>& box,
                                            PixelBufferPool& pool)>;

    explicit LookAheadDecoder(QObject* parent = nullptr);
    // Returns at once; decodes still running finish on their own and their results are dropped.
    // At the program's exit they are waited for a little, and one stuck in a read is left behind.
    ~LookAheadDecoder() override;

    // decodeFitted and decodeFull unless set; tests stand in a read that stalls.
    void setDecode(Decode decode);

    // Device pixels of the fitted view. Images made for another size are dropped and made again.
    void setBox(const QSize& box);
    QSize box() const { return m_box; }

    // The photos wanted at screen resolution, most wanted first (the one on screen, then the next,
    // then the previous). The images of other photos go.
    void setWanted(const QStringList& filePaths);
    // One photo at full resolution, after the first two wanted photos, or before them when
    // `urgent`; an empty path wants none and frees the image held.
    void setFullWanted(const QString& filePath, bool urgent);

    // Drops the images held or on their way of a photo whose file changed; a wanted photo is
    // decoded again.
    void forget(const QString& filePath);

    // The finished image, failures included; nullopt while it is still being made.
    std::optional<PhotoImage> fitted(const QString& filePath) const;
    std::optional<PhotoImage> full(const QString& filePath) const;

    // Nothing pending or running; results may still wait in the event queue.
    bool isIdle() const;

signals:
    void fittedReady(const QString& filePath);
    void fullReady(const QString& filePath);

private:
    struct Job;
    struct Shared;

    void requeue(bool fullUrgent);
    void deliver(const Job& job, const PhotoImage& photo);
    static void work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    QSize m_box{1, 1};
    QStringList m_wanted;
    QHash<QString, PhotoImage> m_fitted;
    QHash<QString, quint64> m_epochs; // of a photo's file, moved on by forget()
    QString m_fullPath;
    std::optional<PhotoImage> m_full;
};

} // namespace tarvolin::viewer
