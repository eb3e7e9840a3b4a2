/*
 * Keeps thumbnails in a list ordered by last use, with a hash from key to list node, so lookup,
 * move to front and removal each take constant time; a running byte total checked against the
 * budget drives eviction from the back.
 */
#include "browse/ThumbnailMemoryCache.h"

namespace tarvolin::browse {

namespace {

// Bookkeeping beside the pixels: the entry, its key and the hash node.
constexpr qint64 EntryOverhead = 256;

qint64 costOf(const QString& key, const Thumbnail& thumbnail) {
    // Example: a 128x140 image at 4 bytes per pixel is 71,680 bytes; with a 20-character key and
    // no error it costs 71,680 + 40 + 256 = 71,976.
    return thumbnail.image.sizeInBytes() + (key.size() + thumbnail.error.size()) * qint64(sizeof(char16_t)) +
           EntryOverhead;
}

} // namespace

ThumbnailMemoryCache::ThumbnailMemoryCache(qint64 budgetBytes)
    : m_budget(std::max<qint64>(0, budgetBytes)) {}

void ThumbnailMemoryCache::setBudget(qint64 bytes) {
    m_budget = std::max<qint64>(0, bytes);
    evictBeyondBudget();
}

const Thumbnail* ThumbnailMemoryCache::find(const QString& key) {
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return nullptr;
    // Splice relinks the node without copying, so the iterator kept in m_index stays valid.
    m_entries.splice(m_entries.begin(), m_entries, found.value());
    return &m_entries.front().thumbnail;
}

void ThumbnailMemoryCache::insert(const QString& key, const Thumbnail& thumbnail) {
    // Removing first keeps m_used from counting a replaced entry twice.
    remove(key);
    const qint64 cost = costOf(key, thumbnail);
    m_entries.push_front(Entry{key, thumbnail, cost});
    m_index.insert(key, m_entries.begin());
    m_used += cost;
    evictBeyondBudget();
}

void ThumbnailMemoryCache::remove(const QString& key) {
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return;
    m_used -= found.value()->cost;
    m_entries.erase(found.value());
    m_index.erase(found);
}

void ThumbnailMemoryCache::clear() {
    m_entries.clear();
    m_index.clear();
    m_used = 0;
}

void ThumbnailMemoryCache::evictBeyondBudget() {
    // Stopping at one entry keeps the front one even when its cost alone passes the budget, so a
    // budget of zero still holds one.
    while (m_used > m_budget && m_entries.size() > 1) {
        const Entry& oldest = m_entries.back();
        m_used -= oldest.cost;
        m_index.remove(oldest.key);
        m_entries.pop_back();
    }
}

} // namespace tarvolin::browse
