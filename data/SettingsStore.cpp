/*
 * Reads yes/no options from the settings file's option tables, each from its single row; an empty
 * table gives false.
 */
#include "data/SettingsStore.h"

#include "data/Query.h"

using namespace Qt::StringLiterals;

namespace tarvolin::data {

SettingsStore::SettingsStore(Connection& connection)
    : m_connection(connection) {}

bool SettingsStore::shuffleByHotKey() const {
    Query query(m_connection, u"select * from dir1path"_s);
    query.open();
    // An empty one-row table reads as false.
    return !query.isEmpty() && query.boolean(u"dir1"_s);
}

bool SettingsStore::shuffleOnLoad() const {
    Query query(m_connection, u"select * from ths"_s);
    query.open();
    // The luan column of ths decides whether every load is shuffled.
    return !query.isEmpty() && query.boolean(u"luan"_s);
}

} // namespace tarvolin::data
