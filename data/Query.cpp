/*
 * Runs a statement through QSqlQuery, reads the whole result into memory, and serves browsing and
 * editing from that copy. open() rewrites a plain single-table select so that it carries each
 * row's rowid, binds the named parameters, and fills in the column names and rows. edit and append
 * copy a row into a buffer that setValue marks column by column; post writes only the marked
 * columns, with an INSERT or an UPDATE by rowid, and reads the stored row back. The state moves
 * Closed, Browse, Edit or Insert, then Browse again; close and setSql drop the rows and the
 * buffer.
 */
#include "data/Query.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Parameters.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

// Alias of the rowid that open() puts in front of a plain select; it is result column 0 and never
// enters m_columns.
const QString RowIdColumn = u"__rowid"_s;
// The text form that setDateTime writes and that dateTime tries first when reading.
const QString DateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

} // namespace

Query::Query(Connection& connection, const QString& sql)
    : m_connection(connection)
    , m_sql(sql) {}

void Query::setSql(const QString& sql) {
    // Closing first means rows read for the old statement never remain under the new one.
    close();
    m_sql = sql;
}

void Query::setParam(const QString& name, const std::optional<QString>& text) {
    // textParameter throws for text over 255 characters, so a refused value never enters the map;
    // a name set again replaces its earlier value.
    m_params.insert(name, textParameter(name, text));
}

void Query::setParam(const QString& name, qint64 number) {
    m_params.insert(name, QVariant(number));
}

QString Query::errorContext() const {
    return tr("访问数据库“%1”时出错。").arg(QDir::toNativeSeparators(m_connection.filePath()));
}

void Query::open() {
    // m_columns is filled with <<, so without this reset a second open would append the columns
    // again; the parameters survive.
    close();

    // Rows of "select * from <table>" without grouping map one to one onto table rows; remember
    // each row's rowid so that edits and deletes reach exactly that row.
    static const QRegularExpression plainSelect(
        u"^\\s*select\\s+\\*\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    // A group by, distinct or join anywhere keeps the result read-only, because its rows need not
    // be single table rows.
    static const QRegularExpression grouping(u"\\bgroup\\s+by\\b|\\bdistinct\\b|\\bjoin\\b"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    QString statement = m_sql;
    m_table.clear();
    if (const auto match = plainSelect.match(m_sql); match.hasMatch() && !grouping.match(m_sql).hasMatch()) {
        m_table = match.captured(1);
        // "select * from pic where fname = :f" becomes "SELECT rowid AS __rowid, * from pic where
        // fname = :f", and m_table is "pic".
        const int starEnd = int(m_sql.indexOf(u'*', 0)) + 1;
        statement = u"SELECT rowid AS "_s + RowIdColumn + u", *"_s + m_sql.mid(starEnd);
    }

    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        DatabaseError::raise(errorContext(), query.lastError());
    // Names come from the statement actually run. A name without a value throws before exec;
    // values whose names the statement does not use are ignored.
    for (const QString& name : placeholderNames(statement)) {
        const auto it = m_params.constFind(name);
        if (it == m_params.constEnd())
            throw DatabaseError(errorContext(), tr("没有给出参数“%1”的值。").arg(name));
        query.bindValue(u":"_s + name, *it);
    }
    if (!query.exec())
        DatabaseError::raise(errorContext(), query.lastError());

    const QSqlRecord record = query.record();
    // For an editable result the rowid column is skipped, so column indexes and row values start
    // at the first real field.
    const int firstColumn = m_table.isEmpty() ? 0 : 1;
    for (int i = firstColumn; i < record.count(); ++i)
        m_columns << record.fieldName(i);
    while (query.next()) {
        Row row;
        // Rows of a read-only result keep rowId -1; they are never written back.
        row.rowId = m_table.isEmpty() ? -1 : query.value(0).toLongLong();
        row.values.reserve(record.count() - firstColumn);
        for (int i = firstColumn; i < record.count(); ++i)
            row.values << query.value(i);
        m_rows.push_back(std::move(row));
    }
    // next() returning false can also mean a failure while stepping, which shows only here.
    if (query.lastError().isValid())
        DatabaseError::raise(errorContext(), query.lastError());

    m_current = m_rows.empty() ? -1 : 0;
    m_state = State::Browse;
}

void Query::close() {
    m_columns.clear();
    m_rows.clear();
    m_current = -1;
    m_buffer.clear();
    m_changed.clear();
    m_state = State::Closed;
}

void Query::reopen() {
    open();
}

int Query::recNo() const {
    return m_current < 0 ? 0 : m_current + 1;
}

bool Query::atEnd() const {
    // m_current is -1 for an empty result and equals rowCount() after next() passes the last row;
    // both count as the end.
    return m_current < 0 || m_current >= rowCount();
}

void Query::first() {
    m_current = m_rows.empty() ? -1 : 0;
}

void Query::next() {
    // At the end next() does nothing, so a loop of next() until atEnd() always stops.
    if (m_current >= 0 && m_current < rowCount())
        ++m_current;
}

// Numbers count from 1: with 3 rows, moveTo(3) selects index 2, while moveTo(0) and moveTo(4)
// throw.
void Query::moveTo(int recNo) {
    if (recNo < 1 || recNo > rowCount())
        throw DatabaseError(errorContext(), tr("没有第 %1 条记录。").arg(recNo));
    m_current = recNo - 1;
}

bool Query::hasColumn(const QString& column) const {
    return m_columns.contains(column, Qt::CaseInsensitive);
}

int Query::columnIndex(const QString& column) const {
    // Field names compare without case, as the original engine did ("ID" and "id").
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw DatabaseError(errorContext(), tr("结果中没有字段“%1”。").arg(column));
}

const QVector<QVariant>& Query::currentValues() const {
    // While editing, reads come from the buffer, so a value just set is read back before post.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer;
    if (m_state == State::Closed)
        throw DatabaseError(errorContext(), tr("查询还没有打开。"));
    if (atEnd())
        throw DatabaseError(errorContext(), tr("当前没有记录。"));
    return m_rows[std::size_t(m_current)].values;
}

QVariant Query::value(const QString& column) const {
    const int index = columnIndex(column);
    return currentValues().at(index);
}

bool Query::isNull(const QString& column) const {
    return value(column).isNull();
}

QString Query::text(const QString& column) const {
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

std::optional<QString> Query::textOrNull(const QString& column) const {
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    // A value that is not Null goes through textValue, so empty text comes back as an empty string
    // and never as nullopt.
    return textValue(v.toString()).toString();
}

qint64 Query::integer(const QString& column) const {
    return value(column).toLongLong();
}

bool Query::boolean(const QString& column) const {
    const QVariant v = value(column);
    // Null reads as false and any nonzero integer as true.
    return !v.isNull() && v.toLongLong() != 0;
}

QDateTime Query::dateTime(const QString& column) const {
    const QVariant v = value(column);
    if (v.isNull())
        return {};
    // The driver may already hand back a QDateTime. Text is tried in the stored format first, then
    // as ISO text with a 'T' separator; text that fits neither gives an invalid QDateTime.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    QDateTime parsed = QDateTime::fromString(v.toString(), DateTimeFormat);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(v.toString(), Qt::ISODate);
    return parsed;
}

QByteArray Query::bytes(const QString& column) const {
    const QVariant v = value(column);
    return v.isNull() ? QByteArray() : v.toByteArray();
}

void Query::requireEditable() const {
    if (m_state == State::Closed)
        throw DatabaseError(errorContext(), tr("查询还没有打开，不能修改记录。"));
    // An empty m_table means open() did not recognise a plain single-table select, so no row has a
    // rowid to write back.
    if (m_table.isEmpty())
        throw DatabaseError(errorContext(), tr("这个查询的结果不能直接修改。"));
}

void Query::requireEditing() const {
    if (m_state != State::Edit && m_state != State::Insert)
        throw DatabaseError(errorContext(), tr("记录不在编辑状态。"));
}

void Query::append() {
    requireEditable();
    // Every field starts as a null QVariant and none is marked, so post writes only the columns
    // set afterwards.
    m_buffer = QVector<QVariant>(m_columns.size());
    m_changed = QVector<bool>(m_columns.size(), false);
    m_state = State::Insert;
}

void Query::edit() {
    requireEditable();
    // Calling edit again keeps the values already set rather than reloading the row.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_rows.empty()) {
        append();
        return;
    }
    if (atEnd())
        throw DatabaseError(errorContext(), tr("当前没有记录可以修改。"));
    // The buffer starts as a copy of the current row; m_changed decides what post writes, not a
    // comparison with the old values.
    m_buffer = m_rows[std::size_t(m_current)].values;
    m_changed = QVector<bool>(m_columns.size(), false);
    m_state = State::Edit;
}

void Query::setValue(const QString& column, const QVariant& value) {
    requireEditing();
    const int index = columnIndex(column);
    m_buffer[index] = value;
    m_changed[index] = true;
}

void Query::setText(const QString& column, const std::optional<QString>& text) {
    setValue(column, text ? textValue(*text) : nullTextValue());
}

void Query::setInteger(const QString& column, std::optional<qint64> number) {
    // Null of integer type.
    setValue(column, number ? QVariant(*number) : QVariant(QMetaType::fromType<qint64>()));
}

void Query::setBoolean(const QString& column, bool value) {
    // Booleans go in as 0 or 1, the only values the schema's yes/no columns accept.
    setValue(column, QVariant(value ? 1 : 0));
}

void Query::setDateTime(const QString& column, const QDateTime& value) {
    // Valid times are stored as text in DateTimeFormat; an invalid QDateTime stores Null.
    setValue(column, value.isValid() ? QVariant(value.toString(DateTimeFormat)) : nullTextValue());
}

void Query::setBytes(const QString& column, const QByteArray& bytes) {
    setValue(column, QVariant(bytes));
}

Query::Row Query::fetchRow(qint64 rowId) const {
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    // Reads the stored row back so that counters, defaults and the engine's own conversions show
    // in m_rows, not only the values that were set.
    if (!query.prepare(u"SELECT * FROM "_s + m_table + u" WHERE rowid = :rowid"_s))
        DatabaseError::raise(errorContext(), query.lastError());
    query.bindValue(u":rowid"_s, rowId);
    if (!query.exec())
        DatabaseError::raise(errorContext(), query.lastError());
    Row row;
    row.rowId = rowId;
    if (!query.next())
        throw DatabaseError(errorContext(), tr("刚保存的记录读不回来了，可能已被另一台电脑删除。"));
    const QSqlRecord record = query.record();
    // Values are placed in m_columns order by name, so they line up with columnIndex; a column
    // missing from the table gives index -1 and an invalid value.
    for (const QString& column : m_columns)
        row.values << query.value(record.indexOf(column));
    return row;
}

void Query::post() {
    requireEditing();

    QStringList columns;
    QVector<QVariant> values;
    // Setting fname then yongtu gives columns [fname, yongtu] bound to :v0 and :v1.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_changed[i]) {
            columns << m_columns[i];
            values << m_buffer[i];
        }
    }

    QSqlQuery query(m_connection.database());
    QString statement;
    if (m_state == State::Insert) {
        if (columns.isEmpty()) {
            // An insert with nothing set lets the table fill every column from its defaults.
            statement = u"INSERT INTO "_s + m_table + u" DEFAULT VALUES"_s;
        } else {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << u":v%1"_s.arg(i);
            statement = u"INSERT INTO "_s + m_table + u" (\""_s + columns.join(u"\", \""_s) +
                        u"\") VALUES ("_s + marks.join(u", "_s) + u")"_s;
        }
    } else {
        if (columns.isEmpty()) {
            // An edit that set nothing runs no statement and simply returns to browsing.
            m_state = State::Browse;
            return;
        }
        QStringList assignments;
        for (int i = 0; i < columns.size(); ++i)
            assignments << u"\"%1\" = :v%2"_s.arg(columns[i], QString::number(i));
        statement =
            u"UPDATE "_s + m_table + u" SET "_s + assignments.join(u", "_s) + u" WHERE rowid = :rowid"_s;
    }
    if (!query.prepare(statement))
        DatabaseError::raise(errorContext(), query.lastError());
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(u":v%1"_s.arg(i), values[i]);
    if (m_state == State::Edit)
        query.bindValue(u":rowid"_s, m_rows[std::size_t(m_current)].rowId);
    // Every failure throws before the state changes, so the result set stays in editing with its
    // buffer.
    if (!query.exec())
        DatabaseError::raise(errorContext(), query.lastError());

    if (m_state == State::Insert) {
        // The new row's rowid; the row goes to the end of the result and becomes current, whatever
        // order the statement asked for.
        const qint64 rowId = query.lastInsertId().toLongLong();
        m_rows.push_back(fetchRow(rowId));
        m_current = rowCount() - 1;
    } else {
        // Zero affected rows means no row had that rowid any more.
        if (query.numRowsAffected() == 0)
            throw DatabaseError(errorContext(), tr("要修改的记录已不存在，可能已被另一台电脑删除。"));
        auto& row = m_rows[std::size_t(m_current)];
        row = fetchRow(row.rowId);
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
}

void Query::cancel() {
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
}

void Query::deleteCurrent() {
    requireEditable();
    // Any pending edit or insert is discarded before the delete.
    cancel();
    if (atEnd())
        throw DatabaseError(errorContext(), tr("当前没有记录可以删除。"));
    QSqlQuery query(m_connection.database());
    if (!query.prepare(u"DELETE FROM "_s + m_table + u" WHERE rowid = :rowid"_s))
        DatabaseError::raise(errorContext(), query.lastError());
    query.bindValue(u":rowid"_s, m_rows[std::size_t(m_current)].rowId);
    if (!query.exec())
        DatabaseError::raise(errorContext(), query.lastError());
    // With 3 rows and index 2 deleted, m_current becomes 1; deleting the only row leaves -1.
    m_rows.erase(m_rows.begin() + m_current);
    // Stand on the row that followed, or on the new last row.
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
}

} // namespace tarvolin::data
