#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::exporting {

// The rows a report reads under one user name. Each field answers to its alias and to its own
// column name, without regard to letter case.
class ReportDataset {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::ReportDataset)

public:
    ReportDataset() = default;
    ReportDataset(QString name, QStringList columns, std::vector<QVector<QVariant>> rows,
                  const QHash<QString, QString>& aliases = {});

    // Runs `sql` on the connection and keeps every row. `aliases` maps a column to its report name.
    static ReportDataset fromQuery(const QString& name, data::Connection& connection, const QString& sql,
                                   const QHash<QString, QString>& aliases = {});

    QString name() const { return m_name; }
    int rowCount() const { return int(m_rows.size()); }
    // -1 when no field has that name.
    int fieldIndex(const QString& field) const;
    QVariant value(int row, int field) const;
    // The value of a field of a row; throws Error when the dataset has no such field.
    QVariant value(int row, const QString& field) const;

private:
    QString m_name;
    QStringList m_columns;
    QHash<QString, int> m_index; // lower-case name and alias -> column
    std::vector<QVector<QVariant>> m_rows;
};

} // namespace tarvolin::exporting
