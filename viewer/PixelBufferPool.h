#pragma once

#include <QImage>
#include <QMutex>
#include <QSize>
#include <deque>
#include <memory>
#include <vector>

namespace tarvolin::viewer {

// Large pixel buffers kept for the next photo: a fresh 100-MB allocation costs its page faults
// again on every photo, which is a good part of a decode. Thread-safe.
class PixelBufferPool : public std::enable_shared_from_this<PixelBufferPool> {
public:
    // Buffers beyond `keptBytes` are freed when they come back.
    static std::shared_ptr<PixelBufferPool> create(qint64 keptBytes);

    // A buffer whose capacity holds `bytes`, best the one that held that size last time; its
    // size may be anything up to its capacity.
    std::vector<uchar> take(qsizetype bytes);
    void give(std::vector<uchar> buffer);

    // Hands `image`, which lives in `buffer`, to its users: the buffer comes back to the pool
    // when the last copy of the image is gone.
    QImage adopt(std::vector<uchar> buffer, const QImage& image);

    qint64 keptBytes() const;

private:
    explicit PixelBufferPool(qint64 keptBytes);

    mutable QMutex m_mutex;
    qint64 m_limit;
    std::deque<std::vector<uchar>> m_free; // most recently returned first
};

} // namespace tarvolin::viewer
