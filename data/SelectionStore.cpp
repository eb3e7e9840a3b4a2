#include "data/SelectionStore.h"

#include "data/Command.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

QString errorContext(const Connection& connection) {
    return QCoreApplication::translate("SelectionStore", "读取选片记录“%1”时出错。")
        .arg(QDir::toNativeSeparators(connection.filePath()));
}

} // namespace

SelectionStore::SelectionStore(Connection& connection)
    : m_connection(connection) {}

void SelectionStore::prepareIfNeeded() {
    if (m_preparedFor == m_connection.openCount() && m_connection.isOpen())
        return;
    m_markQuery = QSqlQuery(m_connection.database());
    m_markQuery.setForwardOnly(true);
    if (!m_markQuery.prepare(u"select dalei from pic where fname=:f1"_s))
        DatabaseError::raise(errorContext(m_connection), m_markQuery.lastError());
    m_preparedFor = m_connection.openCount();
}

PhotoMark SelectionStore::markOf(const QString& photoKey) {
    prepareIfNeeded();
    m_markQuery.bindValue(u":f1"_s, photoKey);
    if (!m_markQuery.exec())
        DatabaseError::raise(errorContext(m_connection), m_markQuery.lastError());

    PhotoMark mark{PhotoMark::State::NotChosen, photoKey};
    if (!m_markQuery.next()) {
        m_markQuery.finish();
        return mark;
    }
    QString categories = m_markQuery.value(0).toString();
    if (categories.isEmpty()) {
        // The first row decides: a selection row first means "chosen", whatever follows.
        m_markQuery.finish();
        mark.state = PhotoMark::State::Chosen;
        return mark;
    }
    while (m_markQuery.next()) {
        const QString category = m_markQuery.value(0).toString();
        categories = categories.isEmpty() ? category : categories + u'+' + category;
    }
    m_markQuery.finish();
    mark.state = PhotoMark::State::WithRequirements;
    mark.caption = categories;
    return mark;
}

bool SelectionStore::isChosen(const QString& photoKey) {
    return markOf(photoKey).state != PhotoMark::State::NotChosen;
}

bool SelectionStore::choose(const QString& photoKey) {
    Query pic(m_connection, u"select * from pic where fname=:f1"_s);
    pic.setParam(u"f1"_s, photoKey);
    pic.open();
    if (!pic.isEmpty())
        return false;
    pic.append();
    pic.setText(u"fname"_s, photoKey);
    pic.post();
    return true;
}

std::vector<PicRow> SelectionStore::rowsOf(const QString& photoKey) {
    Query pic(m_connection, u"select * from pic where fname=:f1"_s);
    pic.setParam(u"f1"_s, photoKey);
    pic.open();
    std::vector<PicRow> rows;
    for (pic.first(); !pic.atEnd(); pic.next()) {
        PicRow row;
        for (const QString& column : pic.columnNames())
            row.insert(column, pic.value(column));
        rows.push_back(row);
    }
    return rows;
}

QStringList SelectionStore::chosenKeys() {
    Query names(m_connection, u"select fname from pic  group by fname"_s);
    names.open();
    QStringList keys;
    keys.reserve(names.rowCount());
    for (; !names.atEnd(); names.next())
        keys << names.text(u"fname"_s);
    return keys;
}

std::vector<PicRow> SelectionStore::drop(const QString& photoKey) {
    Transaction transaction(m_connection);
    std::vector<PicRow> rows = rowsOf(photoKey);
    Command remove(m_connection, u"delete   from pic where fname=:f1"_s);
    remove.setParam(u"f1"_s, photoKey);
    remove.execute();
    transaction.commit();
    return rows;
}

void SelectionStore::restore(const std::vector<PicRow>& rows) {
    Transaction transaction(m_connection);
    Query pic(m_connection, u"select * from pic where id=:a1"_s);
    for (const PicRow& row : rows) {
        pic.setParam(u"a1"_s, row.value(u"id"_s).toLongLong());
        pic.open();
        pic.append();
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // Keep the old id when it is free, so a restored row is the same row.
            if (it.key().compare(u"id"_s, Qt::CaseInsensitive) == 0 && !pic.isEmpty())
                continue;
            pic.setValue(it.key(), it.value());
        }
        pic.post();
    }
    transaction.commit();
}

qint64 SelectionStore::externalChangeCounter() {
    QSqlQuery query(m_connection.database());
    if (!query.exec(u"PRAGMA data_version"_s) || !query.next())
        DatabaseError::raise(errorContext(m_connection), query.lastError());
    return query.value(0).toLongLong();
}

} // namespace tarvolin::data
