#include "data/Connection.h"

#include "data/DatabaseError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

std::atomic<bool> g_abandoned{false};

QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return u"tarvolin-%1"_s.arg(counter.fetch_add(1) + 1);
}

void execOrThrow(QSqlDatabase& db, const QString& sql, const QString& context) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        DatabaseError::raise(context, query.lastError());
}

} // namespace

Connection::Connection()
    : m_name(nextConnectionName()) {}

Connection::Connection(const QString& filePath)
    : Connection() {
    open(filePath);
}

Connection::~Connection() {
    close();
}

void Connection::open(const QString& filePath) {
    close();

    const QFileInfo info(filePath);
    const QString context =
        tr("无法打开数据库文件“%1”。").arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    if (!info.exists())
        throw DatabaseError(context, tr("文件不存在。"));
    if (!info.isFile())
        throw DatabaseError(context, tr("这不是一个文件。"));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        // mode=rw: a missing file is an error, never a new empty database.
        QUrl uri = QUrl::fromLocalFile(info.absoluteFilePath());
        uri.setQuery(u"mode=rw"_s);
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(m_busyTimeoutMs));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            DatabaseError::raise(context, error);
        }
        try {
            // A rollback journal works on network shares, where the WAL's shared memory does not.
            execOrThrow(db, u"PRAGMA journal_mode=DELETE"_s, context);
            // SQLite reads the header lazily: touch it now so a damaged file fails here.
            execOrThrow(db, u"SELECT count(*) FROM sqlite_master"_s, context);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw;
        }
    }
    m_filePath = info.absoluteFilePath();
    m_transactionDepth = 0;
    ++m_openCount;
}

void Connection::close() {
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_filePath.clear();
}

void Connection::abandon() {
    if (!QSqlDatabase::contains(m_name))
        return;
    g_abandoned = true;
    // The registered connection keeps the file; this object goes on under a name of its own.
    m_name = nextConnectionName();
    m_filePath.clear();
    m_transactionDepth = 0;
}

bool Connection::anyAbandoned() {
    return g_abandoned;
}

bool Connection::isOpen() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const {
    requireOpen();
    return QSqlDatabase::database(m_name, false);
}

void Connection::requireOpen() const {
    if (!isOpen())
        throw DatabaseError(tr("数据库尚未连接。"), QString());
}

void Connection::runTransactionStatement(const QString& sql, const QString& context) {
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!query.exec(sql))
        DatabaseError::raise(context.arg(QDir::toNativeSeparators(m_filePath)), query.lastError());
}

// Nested transactions become savepoints, so a store's own transaction can sit inside a larger
// change that must land as one. The outer one takes the write lock at once: a deferred transaction
// that read first fails without waiting when another counter writes in between, where this one
// waits its busy timeout for the other counter to finish.
void Connection::beginTransaction() {
    runTransactionStatement(m_transactionDepth == 0 ? u"BEGIN IMMEDIATE"_s
                                                    : u"SAVEPOINT t%1"_s.arg(m_transactionDepth),
                            tr("无法在“%1”中开始事务。"));
    ++m_transactionDepth;
}

void Connection::commit() {
    if (m_transactionDepth == 0)
        return;
    const int depth = m_transactionDepth - 1;
    runTransactionStatement(depth == 0 ? u"COMMIT"_s : u"RELEASE t%1"_s.arg(depth),
                            tr("无法把修改写入“%1”。"));
    m_transactionDepth = depth;
}

void Connection::rollback() {
    if (m_transactionDepth == 0)
        return;
    const int depth = m_transactionDepth - 1;
    m_transactionDepth = depth;
    if (depth == 0) {
        runTransactionStatement(u"ROLLBACK"_s, tr("无法撤销对“%1”的修改。"));
    } else {
        runTransactionStatement(u"ROLLBACK TO t%1"_s.arg(depth), tr("无法撤销对“%1”的修改。"));
        runTransactionStatement(u"RELEASE t%1"_s.arg(depth), tr("无法撤销对“%1”的修改。"));
    }
}

Transaction::Transaction(Connection& connection)
    : m_connection(connection) {
    m_connection.beginTransaction();
}

Transaction::~Transaction() {
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (...) {
        // Already unwinding from the real error; the engine drops the transaction with the handle.
    }
}

void Transaction::commit() {
    m_connection.commit();
    m_done = true;
}

ShortBusyWait::ShortBusyWait(Connection& connection, int ms)
    : m_connection(connection) {
    // A pragma on the open connection: no file access, so it cannot fail for a busy file.
    QSqlQuery(m_connection.database()).exec(u"PRAGMA busy_timeout=%1"_s.arg(ms));
}

ShortBusyWait::~ShortBusyWait() {
    if (m_connection.isOpen())
        QSqlQuery(m_connection.database())
            .exec(u"PRAGMA busy_timeout=%1"_s.arg(m_connection.busyTimeoutMs()));
}

} // namespace tarvolin::data
