#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace tarvolin::data {

class Connection;

// Executes one statement that returns no rows (the deletes), with ":name" parameters.
class Command {
public:
    explicit Command(Connection& connection, const QString& sql = {});

    void setSql(const QString& sql) { m_sql = sql; }
    void setParam(const QString& name, const std::optional<QString>& text);
    void setParam(const QString& name, qint64 number);

    // Returns the number of rows the statement changed.
    int execute();

private:
    Connection& m_connection;
    QString m_sql;
    QMap<QString, QVariant> m_params;
};

} // namespace tarvolin::data
