#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>

namespace tarvolin::data {

// One connection to one database file, opened shared: other connections and other program
// instances (a second counter on the same network folder) may hold the file at the same time.
// Waits for a busy file up to the busy timeout, then fails with the engine's "locked" text.
class Connection {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::data::Connection)

public:
    static constexpr int DefaultBusyTimeoutMs = 5000;

    Connection();
    explicit Connection(const QString& filePath);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing file; never creates one. Throws DatabaseError when the file is missing,
    // cannot be opened or is not a database.
    void open(const QString& filePath);
    void close();
    // Lets go of the file without closing it: a close reaching a file server that stopped answering
    // would wait for as long as it stays away. The handle stays open until the program ends, which
    // then must end without closing it either (anyAbandoned()).
    void abandon();
    static bool anyAbandoned();
    // Disconnects from the current file (if any) and connects to another one.
    void switchTo(const QString& filePath) { open(filePath); }

    bool isOpen() const;
    // Counts the opens of this connection, so that statements prepared on an earlier file can
    // tell they must be prepared again.
    int openCount() const { return m_openCount; }
    QString filePath() const { return m_filePath; }

    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    // Takes effect at the next open.
    void setBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }

    // For Qt's data-aware classes (QSqlTableModel) that sit on the same connection.
    QSqlDatabase database() const;

    // Statements between begin and commit land together or not at all; nested begins are
    // savepoints inside the outer transaction.
    void beginTransaction();
    void commit();
    void rollback();

private:
    void requireOpen() const;
    void runTransactionStatement(const QString& sql, const QString& context);

    QString m_name;
    QString m_filePath;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    int m_openCount = 0;
    int m_transactionDepth = 0;
};

// Lets the connection wait at most `ms` for a busy file while it lives, then the usual timeout
// again: work on the window's thread that can be tried later must not hold the window.
class ShortBusyWait {
public:
    ShortBusyWait(Connection& connection, int ms);
    ~ShortBusyWait();
    ShortBusyWait(const ShortBusyWait&) = delete;
    ShortBusyWait& operator=(const ShortBusyWait&) = delete;

private:
    Connection& m_connection;
};

// Rolls back unless committed, so an exception between the writes of one save leaves nothing.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace tarvolin::data
