/*
 * Keeps a dataset's rows in memory with a lower-case lookup from column names and aliases to
 * column positions; fromQuery copies a query's whole result, and value reads a cell by position or
 * by name.
 */
#include "export/ReportDataset.h"

#include "data/Query.h"
#include "platform/Error.h"

#include <utility>

namespace tarvolin::exporting {

ReportDataset::ReportDataset(QString name, QStringList columns, std::vector<QVector<QVariant>> rows,
                             const QHash<QString, QString>& aliases)
    : m_name(std::move(name))
    , m_columns(std::move(columns))
    , m_rows(std::move(rows)) {
    for (int i = 0; i < m_columns.size(); ++i) {
        // Names are stored lower-case, so "FNAME" and "fname" find the same column; the alias is
        // looked up by the exact column name, and a later insert of the same lower-case name
        // replaces an earlier one.
        m_index.insert(m_columns.at(i).toLower(), i);
        const QString alias = aliases.value(m_columns.at(i));
        if (!alias.isEmpty())
            m_index.insert(alias.toLower(), i);
    }
}

ReportDataset ReportDataset::fromQuery(const QString& name, data::Connection& connection, const QString& sql,
                                       const QHash<QString, QString>& aliases) {
    data::Query query(connection, sql);
    query.open();
    const QStringList columns = query.columnNames();
    std::vector<QVector<QVariant>> rows;
    rows.reserve(query.rowCount());
    for (; !query.atEnd(); query.next()) {
        QVector<QVariant> row;
        row.reserve(columns.size());
        for (const QString& column : columns)
            row << query.value(column);
        rows.push_back(std::move(row));
    }
    return ReportDataset(name, columns, std::move(rows), aliases);
}

int ReportDataset::fieldIndex(const QString& field) const {
    return m_index.value(field.toLower(), -1);
}

QVariant ReportDataset::value(int row, int field) const {
    // An out-of-range row or column gives an invalid QVariant rather than throwing; only the
    // by-name overload throws, and only for an unknown field.
    if (row < 0 || row >= rowCount() || field < 0 || field >= m_columns.size())
        return {};
    return m_rows[row].at(field);
}

QVariant ReportDataset::value(int row, const QString& field) const {
    const int index = fieldIndex(field);
    if (index < 0)
        throw Error(tr("数据集 %1 没有字段“%2”").arg(m_name, field));
    return value(row, index);
}

} // namespace tarvolin::exporting
