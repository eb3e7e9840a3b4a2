#include "viewer/PixelBufferPool.h"

#include <QMutexLocker>

namespace tarvolin::viewer {

namespace {

qint64 capacityOf(const std::vector<uchar>& buffer) {
    return qint64(buffer.capacity());
}

struct Adopted {
    std::shared_ptr<PixelBufferPool> pool;
    std::vector<uchar> buffer;
};

void giveBack(void* info) {
    std::unique_ptr<Adopted> adopted(static_cast<Adopted*>(info));
    adopted->pool->give(std::move(adopted->buffer));
}

} // namespace

std::shared_ptr<PixelBufferPool> PixelBufferPool::create(qint64 keptBytes) {
    return std::shared_ptr<PixelBufferPool>(new PixelBufferPool(keptBytes));
}

PixelBufferPool::PixelBufferPool(qint64 keptBytes)
    : m_limit(keptBytes) {}

std::vector<uchar> PixelBufferPool::take(qsizetype bytes) {
    QMutexLocker lock(&m_mutex);
    // Same size first: resizing up to it again would clear the gap. Else the smallest that fits,
    // so a small picture does not tie up the buffer of a full-size one.
    auto best = m_free.end();
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        if (qsizetype(it->size()) == bytes) {
            best = it;
            break;
        }
        if (capacityOf(*it) >= bytes && (best == m_free.end() || capacityOf(*it) < capacityOf(*best)))
            best = it;
    }
    if (best == m_free.end())
        return {};
    std::vector<uchar> buffer = std::move(*best);
    m_free.erase(best);
    return buffer;
}

void PixelBufferPool::give(std::vector<uchar> buffer) {
    if (buffer.capacity() == 0)
        return;
    QMutexLocker lock(&m_mutex);
    m_free.push_front(std::move(buffer));
    qint64 kept = 0;
    for (auto it = m_free.begin(); it != m_free.end();) {
        kept += capacityOf(*it);
        if (kept > m_limit) {
            kept -= capacityOf(*it);
            it = m_free.erase(it);
        } else {
            ++it;
        }
    }
}

QImage PixelBufferPool::adopt(std::vector<uchar> buffer, const QImage& image) {
    auto* adopted = new Adopted{shared_from_this(), std::move(buffer)};
    // The pixels stay where they are: the new image only takes over who frees them.
    QImage result(const_cast<uchar*>(image.constBits()), image.width(), image.height(), image.bytesPerLine(),
                  image.format(), giveBack, adopted);
    if (result.isNull()) {
        giveBack(adopted);
        return {};
    }
    return result;
}

qint64 PixelBufferPool::keptBytes() const {
    QMutexLocker lock(&m_mutex);
    qint64 kept = 0;
    for (const auto& buffer : m_free)
        kept += capacityOf(buffer);
    return kept;
}

} // namespace tarvolin::viewer
