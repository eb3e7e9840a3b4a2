#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>
#include <vector>

namespace tarvolin::data {

class Connection;

// A result set opened from SQL text with ":name" parameters. After open() it knows its row
// count and stands on its first row; rows of a plain "select * from <table> ..." can be
// appended, edited and deleted through it, the way the stores keep their rows.
class Query {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::data::Query)

public:
    enum class State { Closed, Browse, Edit, Insert };

    static constexpr int MaxTextParameterLength = 255;

    explicit Query(Connection& connection, const QString& sql = {});

    void setSql(const QString& sql);
    QString sql() const { return m_sql; }

    // Text of up to 255 characters, or Null (std::nullopt). Longer text is refused.
    void setParam(const QString& name, const std::optional<QString>& text);
    void setParam(const QString& name, qint64 number);
    void clearParams() { m_params.clear(); }

    void open();
    void close();
    // Runs the same statement again, keeping the parameters; the position goes back to the start.
    void reopen();

    State state() const { return m_state; }
    bool isOpen() const { return m_state != State::Closed; }

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    // Position of the current row counting from 1; 0 when there is none.
    int recNo() const;
    bool atEnd() const;
    void first();
    void next();
    // Moves to row number n (from 1).
    void moveTo(int recNo);

    QStringList columnNames() const { return m_columns; }
    bool hasColumn(const QString& column) const;

    // Fields of the current row (or of the row being edited). Null and empty text stay apart.
    QVariant value(const QString& column) const;
    bool isNull(const QString& column) const;
    QString text(const QString& column) const;
    std::optional<QString> textOrNull(const QString& column) const;
    qint64 integer(const QString& column) const;
    bool boolean(const QString& column) const;
    QDateTime dateTime(const QString& column) const;
    QByteArray bytes(const QString& column) const;

    // Putting an empty result set into editing starts a new row, as with a one-row table that
    // has not got its row yet.
    void append();
    void edit();
    void setValue(const QString& column, const QVariant& value);
    void setText(const QString& column, const std::optional<QString>& text);
    void setInteger(const QString& column, std::optional<qint64> number);
    void setBoolean(const QString& column, bool value);
    void setDateTime(const QString& column, const QDateTime& value);
    void setBytes(const QString& column, const QByteArray& bytes);
    // Stores the row. On failure the result set stays in editing with the values as set.
    void post();
    void cancel();
    void deleteCurrent();

private:
    struct Row {
        qint64 rowId = -1;
        QVector<QVariant> values;
    };

    int columnIndex(const QString& column) const;
    const QVector<QVariant>& currentValues() const;
    void requireEditable() const;
    void requireEditing() const;
    Row fetchRow(qint64 rowId) const;
    QString errorContext() const;

    Connection& m_connection;
    QString m_sql;
    QMap<QString, QVariant> m_params;
    QString m_table; // set when rows can be changed through this result set
    QStringList m_columns;
    std::vector<Row> m_rows;
    int m_current = -1;
    State m_state = State::Closed;
    QVector<QVariant> m_buffer;
    QVector<bool> m_changed;
};

} // namespace tarvolin::data
