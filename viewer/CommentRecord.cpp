/*
 * Holds one query on the miaoshu table filtered by the photo column and bound to one photo at a
 * time. fetch binds the key, opens the query and puts it into editing. save writes both columns,
 * posts them, then fetches again so the record reflects what was stored.
 */
#include "viewer/CommentRecord.h"

#include "data/Connection.h"
#include "data/SelectionStore.h"

using namespace Qt::StringLiterals;

namespace tarvolin::viewer {

namespace {

const QString PhotoColumn = u"pic"_s;
const QString CommentColumn = u"miaoshu"_s;

} // namespace

CommentRecord::CommentRecord(data::Connection& selection)
    : m_query(selection,
              u"select * from miaoshu where "_s + data::SelectionStore::exactKey(u"a"_s, PhotoColumn)) {}

bool CommentRecord::fetch(const QString& photoKey) {
    m_photoKey = photoKey;
    // Reset before opening, so if opening throws the record holds the new key with m_stored false.
    m_stored = false;
    m_query.setParam(u"a"_s, photoKey);
    m_query.open();
    m_stored = !m_query.isEmpty();
    // Editing the first row, or starting one when there is none.
    m_query.edit();
    return m_stored;
}

QString CommentRecord::text() const {
    if (!m_query.isOpen())
        return {};
    return m_query.text(CommentColumn);
}

void CommentRecord::save(const QString& photoKey, const QString& text) {
    // Refetches when the query is closed or holds another photo, so the posted row belongs to
    // photoKey; unsaved edits of the other photo are dropped.
    if (!m_query.isOpen() || m_photoKey != photoKey)
        fetch(photoKey);
    // Set explicitly so a started row gets its photo key.
    m_query.setText(PhotoColumn, photoKey);
    m_query.setText(CommentColumn, text);
    m_query.post();
    // Fetching again after posting makes isStored true and reloads the stored text.
    fetch(photoKey);
}

} // namespace tarvolin::viewer
