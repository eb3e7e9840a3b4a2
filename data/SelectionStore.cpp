/*
 * Reads and changes the customer's choices in the pic table, and the photographer's comments in
 * miaoshu, through the connection's current selection file. Every lookup by photo key goes through
 * exactKey, which keeps the case-blind fname index in use while still telling "a.jpg" from
 * "A.jpg". Each method that writes runs in its own Transaction and commits only after its last
 * statement. drop and rowsOf return whole rows as PicRow maps, so that restore can put them back.
 */
#include "data/SelectionStore.h"

#include "data/Command.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

// Builds the message prefix for raised SQL errors, naming the open file in native separators.
QString errorContext(const Connection& connection) {
    return QCoreApplication::translate("SelectionStore", "读取选片记录“%1”时出错。")
        .arg(QDir::toNativeSeparators(connection.filePath()));
}

} // namespace

SelectionStore::SelectionStore(Connection& connection)
    : m_connection(connection) {}

QString SelectionStore::exactKey(const QString& parameter, const QString& column) {
    // %1 is the parameter and %2 the column: exactKey("f1") gives "(fname=:f1 and fname=:f1
    // collate binary)". The first test uses the column's case-blind comparison and its index; the
    // second keeps only the exact match.
    return u"(%2=:%1 and %2=:%1 collate binary)"_s.arg(parameter, column);
}

QString SelectionStore::foldedKey(const QString& photoKey) {
    QString text = photoKey;
    for (QChar& c : text) {
        // Only ASCII letters are folded, so "É.JPG" becomes "É.jpg" and non-ASCII letters keep
        // their case.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

QStringList SelectionStore::matchKeysToFiles(const QStringList& files) {
    // The fold map lets one hash lookup tell whether a stored key matches exactly one folder file.
    // For files {"a.jpg"}, the key "A.JPG" folds to "a.jpg", which has one file, so it is renamed.
    // For files {"a.jpg","A.jpg"}, the list has two entries, so the key stays.
    const QSet<QString> exact(files.cbegin(), files.cend());
    QHash<QString, QStringList> byFolded;
    for (const QString& file : files)
        byFolded[foldedKey(file)] << file;

    QStringList changed;
    Transaction transaction(m_connection);
    // The choices, and the photographer's comments, which are kept by photo key too.
    for (const auto& [table, column] : {std::pair{u"pic"_s, u"fname"_s}, std::pair{u"miaoshu"_s, u"pic"_s}}) {
        QSqlQuery keys(m_connection.database());
        keys.setForwardOnly(true);
        // "distinct ... collate binary" lists "A.JPG" and "a.jpg" separately; a case-blind
        // distinct would merge them and hide one of them.
        if (!keys.exec(u"select distinct %1 collate binary from %2"_s.arg(column, table)))
            DatabaseError::raise(errorContext(m_connection), keys.lastError());
        // All keys are collected before any update runs, so the select is never read while its own
        // table changes.
        QStringList toMatch;
        while (keys.next()) {
            const QString key = keys.value(0).toString();
            if (!exact.contains(key) && byFolded.value(foldedKey(key)).size() == 1)
                toMatch << key;
        }
        Command rename(m_connection,
                       u"update %1 set %2=:to where "_s.arg(table, column) + exactKey(u"from"_s, column));
        for (const QString& key : std::as_const(toMatch)) {
            rename.setParam(u"from"_s, key);
            rename.setParam(u"to"_s, byFolded.value(foldedKey(key)).first());
            rename.execute();
            // Only choice keys are reported, so keys renamed in miaoshu are left out of the
            // returned list.
            if (table == u"pic"_s)
                changed << key;
        }
    }
    transaction.commit();
    return changed;
}

namespace {

// Adds one of a photo's rows, in the engine's order, to its mark.
void addRow(PhotoMark& mark, bool first, const QString& category) {
    // Rows "" then "A" give Chosen, and the later row is ignored. Rows "A" then "B" give
    // WithRequirements with the caption "A+B".
    if (first) {
        // A selection row first means "chosen", whatever follows.
        mark.state = category.isEmpty() ? PhotoMark::State::Chosen : PhotoMark::State::WithRequirements;
        mark.caption = category;
    } else if (mark.state == PhotoMark::State::WithRequirements) {
        mark.caption = mark.caption.isEmpty() ? category : mark.caption + u'+' + category;
    }
}

} // namespace

PhotoMark SelectionStore::markOf(const QString& photoKey) {
    Query pic(m_connection, u"select dalei from pic where "_s + exactKey(u"f1"_s));
    pic.setParam(u"f1"_s, photoKey);
    pic.open();
    // The caption starts as the key and is put back to the key unless requirements were found,
    // since the grid shows the file name for chosen and unchosen photos.
    PhotoMark mark{PhotoMark::State::NotChosen, photoKey};
    for (bool first = true; !pic.atEnd(); pic.next(), first = false)
        addRow(mark, first, pic.text(u"dalei"_s));
    if (mark.state != PhotoMark::State::WithRequirements)
        mark.caption = photoKey;
    return mark;
}

QHash<QString, PhotoMark> SelectionStore::allMarks() {
    // The rows of one photo together, oldest first.
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    // Sorting by exact key and then id puts each photo's rows together, oldest first, which the
    // first-row rule needs.
    if (!query.exec(u"select fname, dalei from pic order by fname collate binary, id"_s))
        DatabaseError::raise(errorContext(m_connection), query.lastError());
    QHash<QString, PhotoMark> marks;
    QString currentKey;
    PhotoMark* mark = nullptr;
    while (query.next()) {
        const QString key = query.value(0).toString();
        const bool first = !mark || key != currentKey;
        if (first) {
            currentKey = key;
            // The pointer is taken again at each new key, because inserting into the hash can move
            // earlier entries. It is only used until the next insertion.
            mark = &marks[key];
        }
        addRow(*mark, first, query.value(1).toString());
    }
    return marks;
}

bool SelectionStore::choose(const QString& photoKey) {
    Query pic(m_connection, u"select * from pic where "_s + exactKey(u"f1"_s));
    pic.setParam(u"f1"_s, photoKey);
    pic.open();
    if (!pic.isEmpty())
        return false;
    // Only fname is set; the Counter id and the other columns are left to the engine.
    pic.append();
    pic.setText(u"fname"_s, photoKey);
    pic.post();
    return true;
}

std::vector<PicRow> SelectionStore::rowsOf(const QString& photoKey) {
    Query pic(m_connection, u"select * from pic where "_s + exactKey(u"f1"_s) + u" order by id"_s);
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
    Query names(
        m_connection,
        u"select fname from pic  group by fname collate binary order by fname, fname collate binary"_s);
    names.open();
    QStringList keys;
    keys.reserve(names.rowCount());
    for (; !names.atEnd(); names.next())
        keys << names.text(u"fname"_s);
    return keys;
}

std::vector<PicRow> SelectionStore::drop(const QString& photoKey) {
    Transaction transaction(m_connection);
    // The rows are read inside the same transaction as the delete, so the returned rows are
    // exactly the rows removed.
    std::vector<PicRow> rows = rowsOf(photoKey);
    Command remove(m_connection, u"delete   from pic where "_s + exactKey(u"f1"_s));
    remove.setParam(u"f1"_s, photoKey);
    remove.execute();
    transaction.commit();
    return rows;
}

int SelectionStore::renamePhoto(const QString& oldKey, const QString& newKey) {
    Transaction transaction(m_connection);
    int moved = 0;
    // The rows that name the old file, as the key is matched everywhere else.
    const std::pair<QString, QString> tables[] = {
        {u"select * from  pic where "_s + exactKey(u"a"_s), u"fname"_s},
        {u"select * from miaoshu where "_s + exactKey(u"a"_s, u"pic"_s), u"pic"_s}};
    for (const auto& [sql, column] : tables) {
        Query rows(m_connection, sql);
        rows.setParam(u"a"_s, oldKey);
        rows.open();
        for (rows.first(); !rows.atEnd(); rows.next()) {
            rows.edit();
            rows.setText(column, newKey);
            rows.post();
            // Counts rows from both tables together.
            ++moved;
        }
    }
    transaction.commit();
    return moved;
}

void SelectionStore::restore(const std::vector<PicRow>& rows) {
    Transaction transaction(m_connection);
    Query pic(m_connection, u"select * from pic where id=:a1"_s);
    for (const PicRow& row : rows) {
        // Looks up the old id to learn whether it is still taken. A missing id reads as 0.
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
