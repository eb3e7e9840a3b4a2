// Opening database files shared, switching files, transactions, and the errors a user sees.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

// One program folder serves every slot, and each slot copies the selection template under its own
// file name, so rows never leak from one test into another.
class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void twoConnectionsShareOneFile();
    void lockedFileGivesClearError();
    void openFailureNamesTheFile_data();
    void openFailureNamesTheFile();
    void switchToAnotherFile();
    void transactionRollsBackUnlessCommitted();
    void writeWaitsForAnotherCountersTransaction();

private:
    QString copyOfTemplate(const QString& name);
    int picRows(Connection& db);

    test::ProgramFolderFixture m_folder;
};

void ConnectionTest::initTestCase() {
    QVERIFY(m_folder.isValid());
}

// Any earlier copy is removed first because QFile::copy refuses to overwrite an existing file; a
// failed copy stops the whole run.
QString ConnectionTest::copyOfTemplate(const QString& name) {
    const QString file = m_folder.file(name);
    QFile::remove(file);
    if (!QFile::copy(m_folder.file(ProgramFolder::SelectionTemplate), file))
        qFatal("cannot copy the template");
    return file;
}

// Counting goes through Query, so a locked or closed connection raises a DatabaseError here, as
// the lock and close tests rely on.
int ConnectionTest::picRows(Connection& db) {
    Query query(db, u"select * from pic"_s);
    query.open();
    return query.rowCount();
}

// A row posted through one connection must be visible through the other, and an edit made through
// the second must reach the first.
void ConnectionTest::twoConnectionsShareOneFile() {
    const QString file = copyOfTemplate(u"shared.dll"_s);
    Connection first(file);
    Connection second(file);

    Query rows(first, u"select * from pic"_s);
    rows.open();
    rows.append();
    rows.setText(u"fname"_s, u"a.jpg"_s);
    rows.post();

    QCOMPARE(picRows(second), 1);
    Query other(second, u"select * from pic"_s);
    other.open();
    // The freshly opened query stands on its only row, a.jpg, which is the row being edited.
    other.edit();
    other.setText(u"dalei"_s, u"相册"_s);
    other.post();

    // The first query is reopened so that it rereads the value written through the other
    // connection.
    rows.reopen();
    QCOMPARE(rows.text(u"dalei"_s), u"相册"_s);
}

void ConnectionTest::lockedFileGivesClearError() {
    const QString file = copyOfTemplate(u"locked.dll"_s);
    Connection holder(file);
    // The waiter is opened only after its busy timeout is cut to 200 ms, so the blocked read fails
    // quickly instead of waiting the default time.
    Connection waiter;
    waiter.setBusyTimeoutMs(200);
    waiter.open(file);

    QSqlQuery lock(holder.database());
    // An EXCLUSIVE transaction blocks readers as well, unlike the IMMEDIATE locks used elsewhere,
    // so even the row count must fail.
    QVERIFY(lock.exec(u"BEGIN EXCLUSIVE"_s));
    try {
        picRows(waiter);
        QFAIL("read through an exclusive lock");
    } catch (const DatabaseError& error) {
        // The raw engine text is kept separately, while the message for the user names the file in
        // native separators.
        QVERIFY2(error.engineText().contains(u"locked"_s), qPrintable(error.engineText()));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(file)), qPrintable(error.message()));
    }
    QVERIFY(lock.exec(u"COMMIT"_s));
    // The lock is gone: the same connection goes on working.
    QCOMPARE(picRows(waiter), 0);
}

void ConnectionTest::writeWaitsForAnotherCountersTransaction() {
    // Another program holds a write transaction for a moment, as another counter's save does.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    // The test is skipped rather than failed when no python3 is found.
    if (python.isEmpty())
        QSKIP("python3 is needed to hold a lock from another process");
    const QString file = copyOfTemplate(u"busy.dll"_s);
    Connection db(file);
    QCOMPARE(picRows(db), 0);

    QProcess other;
    // The script takes the file path as its argument. It starts a write transaction, inserts
    // theirs.jpg, prints locked, holds the lock for 0.6 seconds and then commits;
    // isolation_level=None leaves control to the explicit BEGIN.
    other.start(python, {u"-c"_s, uR"py(import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("BEGIN IMMEDIATE")
c.execute("insert into pic(fname) values('theirs.jpg')")
print("locked", flush=True)
time.sleep(0.6)
c.execute("COMMIT")
)py"_s,
                         file});
    // Waiting for the locked line ensures the other process holds the file before our transaction
    // starts.
    QVERIFY(other.waitForReadyRead(5000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("locked"));

    // Read, then write, in one transaction: it waits for the other one instead of failing.
    {
        Transaction transaction(db);
        // One row means this read came after the other process committed, so the transaction
        // waited instead of reading the old state or failing.
        QCOMPARE(picRows(db), 1);
        Query rows(db, u"select * from pic"_s);
        rows.open();
        rows.append();
        rows.setText(u"fname"_s, u"ours.jpg"_s);
        rows.post();
        transaction.commit();
    }
    QVERIFY(other.waitForFinished(5000));
    QCOMPARE(other.exitCode(), 0);
    // Both theirs.jpg and ours.jpg are present once both sides are done.
    QCOMPARE(picRows(db), 2);
}

// Three failing cases: a path that does not exist, 4096 bytes of plain text, and a folder bearing
// the file's name.
void ConnectionTest::openFailureNamesTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isFolder");

    QTest::newRow("missing") << u"missing.dll"_s << QByteArray() << false;
    QTest::newRow("not a database") << u"text.dll"_s << QByteArray(4096, 'x') << false;
    QTest::newRow("folder") << u"folder.dll"_s << QByteArray() << true;
}

void ConnectionTest::openFailureNamesTheFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, isFolder);

    const QString path = m_folder.file(name);
    // The missing case creates nothing, so its path does not exist at all.
    if (isFolder)
        QVERIFY(QDir().mkpath(path));
    else if (!content.isEmpty())
        test::writeFile(path, content);

    Connection db;
    try {
        db.open(path);
        QFAIL("opened a file that is no database");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
        QVERIFY(!error.engineText().isEmpty());
    }
    // A failed open leaves the connection closed rather than half open.
    QVERIFY(!db.isOpen());
    // Opening never leaves a new empty database behind.
    if (content.isEmpty() && !isFolder)
        QVERIFY(!QFile::exists(path));
}

// switchTo moves one Connection between files, and filePath reports the absolute path of the file
// now open.
void ConnectionTest::switchToAnotherFile() {
    const QString a = copyOfTemplate(u"a.dll"_s);
    const QString b = copyOfTemplate(u"b.dll"_s);
    Connection db(a);
    Query rows(db, u"select * from pic"_s);
    rows.open();
    rows.append();
    rows.setText(u"fname"_s, u"in-a.jpg"_s);
    rows.post();

    db.switchTo(b);
    QCOMPARE(db.filePath(), QFileInfo(b).absoluteFilePath());
    QCOMPARE(picRows(db), 0);
    db.switchTo(a);
    QCOMPARE(picRows(db), 1);
    db.close();
    QVERIFY(!db.isOpen());
    // After close, queries raise a DatabaseError instead of returning zero rows.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, picRows(db));
}

void ConnectionTest::transactionRollsBackUnlessCommitted() {
    const QString file = copyOfTemplate(u"tx.dll"_s);
    Connection db(file);
    // addTwo posts two rows inside a Transaction. Without commit, leaving the scope is expected to
    // roll both rows back.
    auto addTwo = [&db](bool commit) {
        Transaction transaction(db);
        Query rows(db, u"select * from pic"_s);
        rows.open();
        for (const QString& name : {u"1.jpg"_s, u"2.jpg"_s}) {
            rows.append();
            rows.setText(u"fname"_s, name);
            rows.post();
        }
        if (commit)
            transaction.commit();
    };
    addTwo(false);
    QCOMPARE(picRows(db), 0);
    addTwo(true);
    QCOMPARE(picRows(db), 2);
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"
