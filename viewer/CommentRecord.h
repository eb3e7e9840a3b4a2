#pragma once

#include "data/Query.h"

#include <QString>

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::viewer {

// The photographer's comment on one photo: the first miaoshu row of the photo held for editing,
// or a started row that is stored only when saved.
class CommentRecord {
public:
    explicit CommentRecord(data::Connection& selection);

    // Looks the photo up again; whatever was not saved is dropped. Returns whether the photo has
    // a comment row. Throws DatabaseError.
    bool fetch(const QString& photoKey);

    QString photoKey() const { return m_photoKey; }
    // Editing a stored row rather than holding a started one.
    bool isStored() const { return m_stored; }
    // The comment as stored (empty for a started row).
    QString text() const;

    // Stores `text` as the comment of `photoKey` (a started row becomes a new row), then fetches
    // again. On a database error the record stays as it was and the error propagates.
    void save(const QString& photoKey, const QString& text);

private:
    data::Query m_query;
    QString m_photoKey;
    bool m_stored = false;
};

} // namespace tarvolin::viewer
