/*
 * Prepares the stored SQL afresh on every execute, binds each ":name" placeholder it finds from
 * the parameters set so far, and reports failures with the database file's path.
 */
#include "data/Command.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Parameters.h"
#include "data/Query.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

Command::Command(Connection& connection, const QString& sql)
    : m_connection(connection)
    , m_sql(sql) {}

void Command::setParam(const QString& name, const std::optional<QString>& text) {
    m_params.insert(name, textParameter(name, text));
}

void Command::setParam(const QString& name, qint64 number) {
    m_params.insert(name, QVariant(number));
}

int Command::execute() {
    const QString context =
        Query::tr("访问数据库“%1”时出错。").arg(QDir::toNativeSeparators(m_connection.filePath()));
    QSqlQuery query(m_connection.database());
    if (!query.prepare(m_sql))
        DatabaseError::raise(context, query.lastError());
    // Only names the SQL uses are bound; extra parameters are ignored, and a missing one throws
    // before the statement runs.
    for (const QString& name : placeholderNames(m_sql)) {
        const auto it = m_params.constFind(name);
        if (it == m_params.constEnd())
            throw DatabaseError(context, Query::tr("没有给出参数“%1”的值。").arg(name));
        query.bindValue(u":"_s + name, *it);
    }
    if (!query.exec())
        DatabaseError::raise(context, query.lastError());
    // The driver's count, e.g. 0 for a delete that matched nothing.
    return query.numRowsAffected();
}

} // namespace tarvolin::data
