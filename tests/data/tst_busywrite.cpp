// A write on the window's thread while another counter holds the database file.
#include "TestSupport.h"
#include "data/BusyWrite.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/SelectionStore.h"

#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

// init and cleanup give every slot a fresh folder and two connections to one copied file; m_other
// plays the other counter that holds that file.
class BusyWriteTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waitsWithTheEventLoopRunningAndThenWrites();
    void givesUpWithAMessageThatSaysWhy();
    void otherFailuresAreNotTriedAgain();

private:
    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<Connection> m_other;
};

void BusyWriteTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    const QString file = test::copySelectionTemplate(*m_folder, u"ImageTag-work.dll"_s);
    m_db = std::make_unique<Connection>(file);
    m_other = std::make_unique<Connection>(file);
}

void BusyWriteTest::cleanup() {
    // The connections are released before the folder that contains their file is removed.
    m_other.reset();
    m_db.reset();
    m_folder.reset();
}

void BusyWriteTest::waitsWithTheEventLoopRunningAndThenWrites() {
    QSqlQuery lock(m_other->database());
    // BEGIN IMMEDIATE takes the write lock for m_other, so any write through m_db meets a busy
    // file until COMMIT.
    QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
    // The other counter finishes after a while; only a running event loop lets this timer fire.
    QTimer::singleShot(1500, this, [&lock] { lock.exec(u"COMMIT"_s); });

    // told collects each report from the waiting callback, and tries counts how many times the
    // write ran.
    QList<bool> told;
    int tries = 0;
    SelectionStore store(*m_db);
    // The test expects run to retry the write while the file is held, reporting true when waiting
    // begins and false when it ends.
    BusyWrite::run(
        *m_db,
        [&] {
            ++tries;
            Transaction transaction(*m_db);
            store.choose(u"a.jpg"_s);
            transaction.commit();
        },
        [&told](bool waiting) { told << waiting; });

    QVERIFY(store.isChosen(u"a.jpg"_s));
    // More than two tries shows the write was repeated during the 1500 ms wait rather than run
    // once late; the count is printed if the check fails.
    QVERIFY2(tries > 2, qPrintable(QString::number(tries)));
    QCOMPARE(told, (QList<bool>{true, false}));
}

void BusyWriteTest::givesUpWithAMessageThatSaysWhy() {
    QSqlQuery lock(m_other->database());
    QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
    QList<bool> told;
    try {
        // The lock is never released in this slot, so the trailing 1200 must make run stop on its
        // own limit.
        BusyWrite::run(
            *m_db,
            [&] {
                Transaction transaction(*m_db);
                transaction.commit();
            },
            [&told](bool waiting) { told << waiting; }, 1200);
        QFAIL("a write to a held file went through");
    } catch (const DatabaseError&) {
        QFAIL("the engine's own busy error reached the user");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"一直被另一台电脑或另一个程序占用"_s),
                 qPrintable(error.message()));
        QVERIFY(error.message().contains(u"没有保存"_s));
    }
    // Waiting is reported as ended even when run gives up.
    QCOMPARE(told, (QList<bool>{true, false}));
    // COMMIT succeeding shows that m_other's transaction stayed open throughout, so run stopped on
    // its limit rather than after the lock went away.
    QVERIFY(lock.exec(u"COMMIT"_s));
    // The connection's own wait is back.
    QCOMPARE(test::rowsOf(*m_db, u"PRAGMA busy_timeout"_s).value(0).value(u"timeout"_s).toInt(),
             Connection::DefaultBusyTimeoutMs);
}

// Inserting into a table that does not exist is not a busy error, so run must pass the
// DatabaseError straight on after one attempt. An empty waiting callback is accepted.
void BusyWriteTest::otherFailuresAreNotTriedAgain() {
    int tries = 0;
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             BusyWrite::run(*m_db,
                                            [&] {
                                                ++tries;
                                                Command(*m_db, u"insert into nowhere values (1)"_s).execute();
                                            },
                                            {}));
    QCOMPARE(tries, 1);
}

QTEST_GUILESS_MAIN(BusyWriteTest)
#include "tst_busywrite.moc"
