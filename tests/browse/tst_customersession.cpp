// The customer session: loading, the views of all, unchosen and chosen photos, the marks cache
// with another counter's changes, and changes as undo steps.
#include "ReadOnlyFolder.h"
#include "StallingGate.h"
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/SelectionDatabase.h"
#include "data/SelectionStore.h"
#include "platform/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

class CustomerSessionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unchosenAndChosenViews();
    void chosenViewCountsVanishedFiles();
    void emptyViewsKeepTheMode();
    void shuffledViewHoldsTheSamePhotos();
    void loadOpensTheSelectionDatabaseOnlyWithPhotos();
    void failedLoadLeavesNoPreviousCustomer();
    void marksFollowOwnChangesUndoAndRedo();
    void marksFollowAnotherCountersCommit();
    void overLongNamesAreRefusedAndTheOthersChosen();
    void fullViewKeepsTheUndoSteps();
    void undoAndRedoNeverOverwriteAnotherCounter();
    void pollingNeverWaitsForABusyFile();
    void namesThatDifferInCaseAreDifferentPhotos();
    void aChoiceWaitsForAHeldFileWithoutFreezing();
    void pollingWaitsForTheFolderToAnswer();
    void changesAreRefusedWhileTheFolderDoesNotAnswer();
    void foldersThatDoNotAnswerNeverHoldTheLoad();

private:
    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<QTemporaryDir> m_photos;
    data::SelectionStore* m_store = nullptr;
    std::unique_ptr<CustomerSession> m_customer;
    QStringList m_names;
};

void CustomerSessionTest::init() {
    m_program = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    m_names.clear();
    for (int i = 1; i <= 10; ++i) {
        m_names << u"IMG_%1.jpg"_s.arg(i, 2, 10, QChar(u'0'));
        test::writeFile(m_photos->filePath(m_names.last()), "x");
    }
    m_customer = std::make_unique<CustomerSession>(m_program->file(data::ProgramFolder::SelectionTemplate));
    m_store = &m_customer->store();
    QCOMPARE(m_customer->load(m_photos->path(), false).photoCount, 10);
}

void CustomerSessionTest::cleanup() {
    m_customer.reset();
    m_photos.reset();
    m_program.reset();
}

void CustomerSessionTest::unchosenAndChosenViews() {
    // Chosen in this order; one of them stored with another letter case (by a counter whose disk
    // ignores case), so it names its one file only once the marks are read.
    m_store->choose(u"IMG_07.jpg"_s);
    m_store->choose(u"img_02.JPG"_s);
    m_store->choose(u"IMG_09.jpg"_s);
    m_customer->refreshMarks();
    QVERIFY(m_customer->isChosen(u"IMG_02.jpg"_s));

    auto unchosen = m_customer->showView(ViewMode::Unchosen, false);
    QVERIFY(unchosen.shown);
    QCOMPARE(unchosen.labelCount, std::optional<int>(7));
    QCOMPARE(m_customer->viewMode(), ViewMode::Unchosen);
    QStringList expected = m_names;
    for (const QString& name : {u"IMG_02.jpg"_s, u"IMG_07.jpg"_s, u"IMG_09.jpg"_s})
        expected.removeAll(name);
    QCOMPARE(m_customer->gridOrder(), expected);

    auto chosen = m_customer->showView(ViewMode::Chosen, false);
    QVERIFY(chosen.shown);
    QCOMPARE(chosen.labelCount, std::optional<int>(3));
    QCOMPARE(m_customer->viewMode(), ViewMode::Chosen);
    // The grouped order of the keys, each named as the file is spelt on disk.
    QCOMPARE(m_customer->gridOrder(), (QStringList{u"IMG_02.jpg"_s, u"IMG_07.jpg"_s, u"IMG_09.jpg"_s}));

    auto all = m_customer->showView(ViewMode::All, false);
    QVERIFY(all.shown);
    QCOMPARE(all.labelCount, std::optional<int>(10));
    QCOMPARE(m_customer->gridOrder(), m_names);
    QCOMPARE(m_customer->viewMode(), ViewMode::All);
}

void CustomerSessionTest::chosenViewCountsVanishedFiles() {
    for (const QString& name : {u"IMG_01.jpg"_s, u"IMG_02.jpg"_s, u"IMG_03.jpg"_s})
        m_store->choose(name);
    QVERIFY(QFile::remove(m_photos->filePath(u"IMG_02.jpg"_s)));
    m_customer->load(m_photos->path(), false);
    const auto chosen = m_customer->showView(ViewMode::Chosen, false);
    QCOMPARE(m_customer->gridOrder().size(), 2);
    QCOMPARE(chosen.labelCount, std::optional<int>(3));
}

void CustomerSessionTest::emptyViewsKeepTheMode() {
    // Nothing chosen: the chosen view is empty, its label reads 0, the mode stays.
    const auto none = m_customer->showView(ViewMode::Chosen, false);
    QVERIFY(!none.shown);
    QCOMPARE(none.labelCount, std::optional<int>(0));
    QVERIFY(m_customer->gridOrder().isEmpty());
    QCOMPARE(m_customer->viewMode(), ViewMode::All);

    // Everything chosen: the unchosen view is empty and the label is left alone.
    for (const QString& name : std::as_const(m_names))
        m_store->choose(name);
    const auto unchosen = m_customer->showView(ViewMode::Unchosen, false);
    QVERIFY(!unchosen.shown);
    QVERIFY(!unchosen.labelCount.has_value());
    QCOMPARE(m_customer->viewMode(), ViewMode::All);
}

void CustomerSessionTest::shuffledViewHoldsTheSamePhotos() {
    m_store->choose(u"IMG_01.jpg"_s);
    const auto view = m_customer->showView(ViewMode::Unchosen, true);
    QVERIFY(view.shown);
    QStringList order = m_customer->gridOrder();
    QCOMPARE(order.size(), 9);
    order.sort();
    QCOMPARE(order, m_names.mid(1));
}

void CustomerSessionTest::loadOpensTheSelectionDatabaseOnlyWithPhotos() {
    QTemporaryDir photos;
    for (const QString& name : {u"3.jpg"_s, u"1.jpg"_s, u"2.jpg"_s})
        test::writeFile(photos.filePath(u"13901999986-张小丽/"_s + name), "x");
    QVERIFY(QDir(photos.path()).mkdir(u"empty-folder"_s));

    const auto result = m_customer->load(photos.filePath(u"13901999986-张小丽"_s), false);
    QCOMPARE(result.photoCount, 3);
    QCOMPARE(result.customer.name, u"张小丽"_s);
    QCOMPARE(m_customer->gridOrder(), (QStringList{u"1.jpg"_s, u"2.jpg"_s, u"3.jpg"_s}));
    const QString database = data::SelectionDatabase::fileIn(photos.filePath(u"13901999986-张小丽"_s));
    QCOMPARE(m_customer->selection().filePath(), database);

    const auto shuffled = m_customer->load(photos.filePath(u"13901999986-张小丽"_s), true);
    QCOMPARE(shuffled.photoCount, 3);
    QStringList order = m_customer->gridOrder();
    order.sort();
    QCOMPARE(order, m_customer->files());

    // A folder without photos gets no database, and the previous customer's is closed: nothing
    // done now can land in it.
    m_customer->choose({u"1.jpg"_s});
    const auto empty = m_customer->load(photos.filePath(u"empty-folder"_s), false);
    QCOMPARE(empty.photoCount, 0);
    QVERIFY(m_customer->gridOrder().isEmpty());
    QVERIFY(!QFile::exists(data::SelectionDatabase::fileIn(photos.filePath(u"empty-folder"_s))));
    QVERIFY(!m_customer->isOpen());
    QCOMPARE(m_customer->undoStack()->count(), 0);
    QVERIFY(!m_customer->isChosen(u"1.jpg"_s));
}

void CustomerSessionTest::failedLoadLeavesNoPreviousCustomer() {
    m_customer->choose({u"IMG_01.jpg"_s});
    QCOMPARE(m_customer->undoStack()->count(), 1);
    QVERIFY(m_customer->isChosen(u"IMG_01.jpg"_s));

    QTemporaryDir photos;
    test::writeFile(photos.filePath(u"a.jpg"_s), "x");
    test::ReadOnlyFolder readOnly(photos.path());
    if (!readOnly.isEffective())
        QSKIP("this file system cannot make a folder read-only here");
    QSignalSpy marks(m_customer.get(), &CustomerSession::marksChanged);
    QVERIFY_THROWS_EXCEPTION(Error, m_customer->load(photos.path(), false));
    QVERIFY(!m_customer->isOpen());
    QVERIFY(!m_customer->hasPhotos());
    QVERIFY(m_customer->gridOrder().isEmpty());
    QCOMPARE(m_customer->undoStack()->count(), 0);
    QVERIFY(!m_customer->isChosen(u"IMG_01.jpg"_s));
    QVERIFY(!marks.isEmpty());
    // Nothing can be written anywhere after the failure.
    QVERIFY_THROWS_EXCEPTION(Error, m_customer->choose({u"IMG_02.jpg"_s}));
    QVERIFY(!m_customer->isChosen(u"IMG_02.jpg"_s));
}

void CustomerSessionTest::marksFollowOwnChangesUndoAndRedo() {
    QSignalSpy marks(m_customer.get(), &CustomerSession::marksChanged);
    m_customer->choose({u"IMG_03.jpg"_s, u"IMG_01.jpg"_s});
    QCOMPARE(marks.count(), 1); // one refresh for the whole step
    QCOMPARE(m_customer->markOf(u"IMG_03.jpg"_s).state, data::PhotoMark::State::Chosen);
    QVERIFY(!m_customer->isChosen(u"img_03.JPG"_s)); // a name that differs in case is another photo
    QCOMPARE(m_customer->undoStack()->count(), 1);

    // A requirement written through the session shows as categories, with the tooltip.
    m_customer->applyChange({u"IMG_03.jpg"_s}, u"添加制作要求"_s, [this] {
        data::Command edit(m_customer->selection(),
                           u"update pic set dalei='放大' where fname='IMG_03.jpg'"_s);
        edit.execute();
    });
    QCOMPARE(m_customer->markOf(u"IMG_03.jpg"_s).state, data::PhotoMark::State::WithRequirements);
    QCOMPARE(m_customer->toolTipOf(u"IMG_03.jpg"_s),
             u"制作内容：放大\r\n"_s + QString(30, u'-') + u"\r\n文件名：IMG_03.jpg"_s);
    QVERIFY(m_customer->toolTipOf(u"IMG_01.jpg"_s).isEmpty());

    m_customer->undoStack()->undo();
    QCOMPARE(m_customer->markOf(u"IMG_03.jpg"_s).state, data::PhotoMark::State::Chosen);
    m_customer->undoStack()->undo();
    QVERIFY(!m_customer->isChosen(u"IMG_03.jpg"_s));
    QVERIFY(!m_customer->isChosen(u"IMG_01.jpg"_s));
    QVERIFY(m_store->chosenKeys().isEmpty());
    m_customer->undoStack()->redo();
    QVERIFY(m_customer->isChosen(u"IMG_01.jpg"_s));

    m_customer->drop({u"IMG_01.jpg"_s, u"IMG_03.jpg"_s});
    QVERIFY(!m_customer->isChosen(u"IMG_01.jpg"_s));
    QVERIFY(m_store->chosenKeys().isEmpty());
}

void CustomerSessionTest::marksFollowAnotherCountersCommit() {
    // Without a change nothing is read again.
    QSignalSpy marks(m_customer.get(), &CustomerSession::marksChanged);
    QVERIFY(!m_customer->checkForeignChanges());
    QCOMPARE(marks.count(), 0);

    // Our own write does not count as foreign; it refreshed the marks already.
    m_customer->choose({u"IMG_05.jpg"_s});
    QCOMPARE(marks.count(), 1);
    QVERIFY(!m_customer->checkForeignChanges());

    data::Connection other;
    other.open(m_customer->selection().filePath());
    data::SelectionStore(other).choose(u"IMG_06.jpg"_s);
    QVERIFY(!m_customer->isChosen(u"IMG_06.jpg"_s)); // the cache is not read at each look
    QVERIFY(m_customer->checkForeignChanges());
    QVERIFY(m_customer->isChosen(u"IMG_06.jpg"_s));
    QCOMPARE(marks.count(), 2);

    // The session's own poll sees the next one within a second.
    data::SelectionStore(other).drop(u"IMG_05.jpg"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_customer->isChosen(u"IMG_05.jpg"_s), 1000);
}

void CustomerSessionTest::overLongNamesAreRefusedAndTheOthersChosen() {
    const QString longName = QString(51, u'x') + u".jpg"_s;
    const auto refused = m_customer->choose({u"IMG_01.jpg"_s, longName, u"IMG_02.jpg"_s});
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().photoKey, longName);
    QVERIFY(refused.first().reason.contains(u"50"_s));
    QCOMPARE(m_store->chosenKeys(), (QStringList{u"IMG_01.jpg"_s, u"IMG_02.jpg"_s}));
    QCOMPARE(m_customer->undoStack()->count(), 1);
}

void CustomerSessionTest::fullViewKeepsTheUndoSteps() {
    m_customer->choose({u"IMG_01.jpg"_s});
    QVERIFY(m_customer->showView(ViewMode::Chosen, false).shown);
    QVERIFY(m_customer->showView(ViewMode::All, false).shown);
    QCOMPARE(m_customer->undoStack()->count(), 1);
    m_customer->undoStack()->undo();
    QVERIFY(!m_customer->isChosen(u"IMG_01.jpg"_s));
}

void CustomerSessionTest::undoAndRedoNeverOverwriteAnotherCounter() {
    QUndoStack& stack = *m_customer->undoStack();
    m_customer->choose({u"IMG_01.jpg"_s});
    m_customer->choose({u"IMG_10.jpg"_s});
    data::Connection other;
    other.open(m_customer->selection().filePath());
    // The other counter adds a requirement to the photo this one chose last.
    data::Command(
        other, u"update pic set dalei='放大', yongtu='放大  数量：1  尺寸：8寸' where fname='IMG_10.jpg'"_s)
        .execute();
    const auto theirs = test::rowsOf(other, u"select * from pic where fname='IMG_10.jpg'"_s);

    try {
        m_customer->undo();
        QFAIL("the undo step went through over the other counter's change");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"IMG_10.jpg"_s) && error.message().contains(u"另一台"_s),
                 qPrintable(error.message()));
    }
    QCOMPARE(test::rowsOf(other, u"select * from pic where fname='IMG_10.jpg'"_s), theirs);
    // The refused step has left the stack; the one before it still undoes.
    QCOMPARE(stack.count(), 1);
    QVERIFY(!stack.canRedo());
    m_customer->undo();
    QVERIFY(!m_store->isChosen(u"IMG_01.jpg"_s));
    QCOMPARE(test::rowsOf(other, u"select * from pic where fname='IMG_10.jpg'"_s), theirs);

    // Redo: this counter's dropped choice comes back only while nobody chose the photo meanwhile.
    m_customer->choose({u"IMG_05.jpg"_s});
    m_customer->undo();
    data::SelectionStore(other).choose(u"IMG_05.jpg"_s);
    data::Command(other, u"update pic set dalei='相册' where fname='IMG_05.jpg'"_s).execute();
    QVERIFY_THROWS_EXCEPTION(Error, m_customer->redo());
    QCOMPARE(m_store->markOf(u"IMG_05.jpg"_s).caption, u"相册"_s);
    QVERIFY(!stack.canRedo());
    // The stack goes on working.
    QCOMPARE(stack.count(), 0);
    m_customer->choose({u"IMG_07.jpg"_s});
    m_customer->undo();
    QVERIFY(!m_store->isChosen(u"IMG_07.jpg"_s));
}

void CustomerSessionTest::pollingNeverWaitsForABusyFile() {
    data::Connection other;
    other.open(m_customer->selection().filePath());
    data::SelectionStore(other).choose(u"IMG_03.jpg"_s);
    QSqlQuery lock(other.database());
    QVERIFY(lock.exec(u"BEGIN EXCLUSIVE"_s));
    QElapsedTimer clock;
    clock.start();
    // The commit before the lock is not seen yet, and the poll gives up at once rather than wait
    // the connection's busy timeout of seconds.
    QVERIFY(!m_customer->checkForeignChanges());
    QVERIFY2(clock.elapsed() < data::Connection::DefaultBusyTimeoutMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!m_customer->isChosen(u"IMG_03.jpg"_s));
    QVERIFY(lock.exec(u"COMMIT"_s));
    QVERIFY(m_customer->checkForeignChanges());
    QVERIFY(m_customer->isChosen(u"IMG_03.jpg"_s));
    // The normal wait is back for the session's own writes.
    QCOMPARE(
        test::rowsOf(m_customer->selection(), u"PRAGMA busy_timeout"_s).value(0).value(u"timeout"_s).toInt(),
        data::Connection::DefaultBusyTimeoutMs);
}

void CustomerSessionTest::namesThatDifferInCaseAreDifferentPhotos() {
    for (const QString& name : {u"photo.jpg"_s, u"PHOTO.jpg"_s, u"Photo.JPG"_s})
        test::writeFile(m_photos->filePath(name), "x");
    // Chosen on a counter whose disk ignores case: the key's case is not the file's.
    data::SelectionStore(m_customer->selection()).choose(u"img_04.JPG"_s);
    QCOMPARE(m_customer->load(m_photos->path(), false).photoCount, 13);
    QVERIFY(m_customer->isChosen(u"IMG_04.jpg"_s));

    m_customer->choose({u"photo.jpg"_s, u"PHOTO.jpg"_s, u"Photo.JPG"_s});
    for (const QString& name : {u"photo.jpg"_s, u"PHOTO.jpg"_s, u"Photo.JPG"_s})
        QVERIFY2(m_customer->isChosen(name), qPrintable(name));
    QCOMPARE(m_store->chosenKeys(),
             (QStringList{u"IMG_04.jpg"_s, u"PHOTO.jpg"_s, u"Photo.JPG"_s, u"photo.jpg"_s}));

    m_customer->drop({u"PHOTO.jpg"_s});
    QVERIFY(m_customer->isChosen(u"photo.jpg"_s));
    QVERIFY(!m_customer->isChosen(u"PHOTO.jpg"_s));
    const auto chosen = m_customer->showView(ViewMode::Chosen, false);
    QCOMPARE(chosen.labelCount, std::optional<int>(3));
    QCOMPARE(m_customer->gridOrder(), (QStringList{u"IMG_04.jpg"_s, u"Photo.JPG"_s, u"photo.jpg"_s}));
}

void CustomerSessionTest::aChoiceWaitsForAHeldFileWithoutFreezing() {
    data::Connection other;
    other.open(m_customer->selection().filePath());
    QSqlQuery lock(other.database());
    QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
    // Released by a timer: it fires only while the window's events keep running.
    QTimer::singleShot(1500, this, [&lock] { lock.exec(u"COMMIT"_s); });
    QList<bool> told;
    m_customer->setWriteWaiting([&told](bool waiting) { told << waiting; });

    m_customer->choose({u"IMG_04.jpg"_s});
    QVERIFY(m_customer->isChosen(u"IMG_04.jpg"_s));
    QCOMPARE(m_customer->undoStack()->count(), 1);
    QCOMPARE(told, (QList<bool>{true, false}));

    // Undo waits the same way.
    told.clear();
    QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
    QTimer::singleShot(1500, this, [&lock] { lock.exec(u"COMMIT"_s); });
    m_customer->undo();
    QVERIFY(!m_customer->isChosen(u"IMG_04.jpg"_s));
    QCOMPARE(told, (QList<bool>{true, false}));
}

// A share that stops answering would hold the window in the poll's database read for ever: the poll
// touches the database only once the folder has answered.
void CustomerSessionTest::pollingWaitsForTheFolderToAnswer() {
    const auto gate = std::make_shared<test::StallingGate>();
    gate->hold(m_photos->path());
    m_customer->folderProbe().setReach([gate](const QString& folder) { gate->pass(folder); });
    QTRY_COMPARE_WITH_TIMEOUT(gate->waiting(m_photos->path()), 1, 2 * CustomerSession::LongestPollMs);
    data::Connection other;
    other.open(m_customer->selection().filePath());
    data::SelectionStore(other).choose(u"IMG_04.jpg"_s);
    const qint64 checks = m_customer->versionChecks();
    QTest::qWait(3 * CustomerSession::ForeignChangePollMs);
    QCOMPARE(m_customer->versionChecks(), checks);
    QVERIFY(!m_customer->isChosen(u"IMG_04.jpg"_s));

    gate->openAll();
    QTRY_VERIFY_WITH_TIMEOUT(m_customer->isChosen(u"IMG_04.jpg"_s), 2 * CustomerSession::LongestPollMs);
}

// A change reaching a share that stopped answering would hold the window: it is refused with a
// message within a second instead, and goes through once the share answers again.
void CustomerSessionTest::changesAreRefusedWhileTheFolderDoesNotAnswer() {
    m_customer->choose({u"IMG_01.jpg"_s});
    const auto gate = std::make_shared<test::StallingGate>();
    gate->hold(m_photos->path());
    m_customer->folderProbe().setReach([gate](const QString& folder) { gate->pass(folder); });
    QTRY_COMPARE_WITH_TIMEOUT(gate->waiting(m_photos->path()), 1, 2 * CustomerSession::LongestPollMs);

    const QString refusal =
        u"客户照片文件夹所在的电脑没有响应，现在不能读写选片记录。请检查网络连接后再试。"_s;
    for (const auto& change : std::initializer_list<std::function<void()>>{
             [this] { m_customer->choose({u"IMG_02.jpg"_s}); }, [this] { m_customer->undo(); }}) {
        try {
            change();
            QFAIL("a change went to a folder that does not answer");
        } catch (const Error& error) {
            QCOMPARE(error.message(), refusal);
        }
    }
    QVERIFY(!m_store->isChosen(u"IMG_02.jpg"_s));
    QVERIFY(m_store->isChosen(u"IMG_01.jpg"_s));
    QCOMPARE(m_customer->undoStack()->count(), 1);

    gate->openAll();
    QTRY_VERIFY_WITH_TIMEOUT(!m_customer->folderProbe().isWaiting(), 10000);
    m_customer->undo();
    QVERIFY(!m_store->isChosen(u"IMG_01.jpg"_s));
}

// Listing a folder, or closing the database of one, on a share that stopped answering would hold
// the window for as long as it stays away.
void CustomerSessionTest::foldersThatDoNotAnswerNeverHoldTheLoad() {
    QTemporaryDir next;
    test::writeFile(next.filePath(u"A.jpg"_s), "x");
    const auto gate = std::make_shared<test::StallingGate>();
    m_customer->folderProbe().setReach([gate](const QString& folder) { gate->pass(folder); });

    // The next customer's share does not answer: said so, nothing listed, no customer.
    gate->hold(next.path());
    try {
        m_customer->load(next.path(), false);
        QFAIL("a folder that does not answer was loaded");
    } catch (const Error& error) {
        QCOMPARE(error.message(), u"文件夹“%1”所在的电脑没有响应，现在打不开。请检查网络连接后再试。"_s.arg(
                                      QDir::toNativeSeparators(next.path())));
    }
    QVERIFY(!m_customer->isOpen());
    gate->openAll();
    QCOMPARE(m_customer->load(m_photos->path(), false).photoCount, 10);
    QVERIFY(!data::Connection::anyAbandoned());

    // The current customer's share stops answering: the next folder still loads, and the old
    // database is let go of rather than closed.
    const auto stalled = std::make_shared<test::StallingGate>();
    stalled->hold(m_photos->path());
    m_customer->folderProbe().setReach([stalled](const QString& folder) { stalled->pass(folder); });
    QTRY_COMPARE_WITH_TIMEOUT(stalled->waiting(m_photos->path()), 1, 2 * CustomerSession::LongestPollMs);
    QCOMPARE(m_customer->load(next.path(), false).photoCount, 1);
    QVERIFY(data::Connection::anyAbandoned());
    m_customer->choose({u"A.jpg"_s});
    QVERIFY(m_customer->isChosen(u"A.jpg"_s));
    stalled->openAll();
}

QTEST_GUILESS_MAIN(CustomerSessionTest)
#include "tst_customersession.moc"
