#pragma once

#include "browse/Thumbnail.h"

#include <QHash>
#include <QString>
#include <list>

namespace tarvolin::browse {

// Thumbnails by file path, least recently used dropped first once their bytes pass the budget.
// Not thread-safe: the loader keeps it on its own thread.
class ThumbnailMemoryCache {
public:
    static constexpr qint64 DefaultBudget = 64LL * 1024 * 1024;

    explicit ThumbnailMemoryCache(qint64 budgetBytes = DefaultBudget);

    void setBudget(qint64 bytes);
    qint64 budget() const { return m_budget; }
    qint64 usedBytes() const { return m_used; }
    qsizetype count() const { return m_entries.size(); }

    bool contains(const QString& key) const { return m_index.contains(key); }
    // Marks the entry as just used; nullptr when absent.
    const Thumbnail* find(const QString& key);
    // The newest entry stays even when it alone passes the budget, so a request is always answered.
    void insert(const QString& key, const Thumbnail& thumbnail);
    void remove(const QString& key);
    void clear();

private:
    struct Entry {
        QString key;
        Thumbnail thumbnail;
        qint64 cost;
    };

    void evictBeyondBudget();

    qint64 m_budget;
    qint64 m_used = 0;
    std::list<Entry> m_entries; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace tarvolin::browse
