// Undo and redo of changes to the choices restore the rows exactly.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/PicUndoCommand.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "platform/Error.h"

#include <QFile>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

// init and cleanup give every slot a fresh folder and connection, so undo stacks and rows never
// carry over.
class PicUndoCommandTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void undoAndRedoRestoreExactRows();
    void failedChangeLeavesRowsAndStack();
    void nestedTransactionsLandTogether();

private:
    // Rows are ordered by id so snapshots compare the same however the engine returns them.
    QList<QVariantMap> allRows();

    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    std::unique_ptr<Connection> m_db;
};

void PicUndoCommandTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    const QString file = test::copySelectionTemplate(*m_folder, u"work.dll"_s);
    m_db = std::make_unique<Connection>(file);
}

void PicUndoCommandTest::cleanup() {
    m_db.reset();
    m_folder.reset();
}

QList<QVariantMap> PicUndoCommandTest::allRows() {
    return test::rowsOf(*m_db, u"select * from pic order by id"_s);
}

void PicUndoCommandTest::undoAndRedoRestoreExactRows() {
    SelectionStore store(*m_db);
    QUndoStack stack;
    int refreshes = 0;
    auto refresh = [&refreshes] { ++refreshes; };

    // A photo with a requirement row carrying every kind of column.
    Query pic(*m_db, u"select * from pic"_s);
    pic.open();
    pic.append();
    pic.setText(u"fname"_s, u"a.jpg"_s);
    pic.setText(u"dalei"_s, u"放大"_s);
    pic.setText(u"yongtu"_s, u"放大  数量：2  尺寸：10寸"_s);
    pic.setText(u"xiugai"_s, u"瘦脸"_s);
    pic.setBoolean(u"drend"_s, true);
    pic.setDateTime(u"qujiandate"_s, QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
    pic.post();
    const auto initial = allRows();

    // apply receives the names of the photos the change touches, a label, the change itself and a
    // refresh callback. The tests expect undo to restore exactly those rows.
    PicUndoCommand::apply(
        stack, store, {u"b.jpg"_s, u"c.jpg"_s}, u"选中该片"_s,
        [&] {
            store.choose(u"b.jpg"_s);
            store.choose(u"c.jpg"_s);
        },
        refresh);
    PicUndoCommand::apply(
        stack, store, {u"a.jpg"_s, u"b.jpg"_s}, u"不要该片"_s,
        [&] {
            store.drop(u"a.jpg"_s);
            store.drop(u"b.jpg"_s);
        },
        refresh);
    const auto afterBoth = allRows();
    // Only c.jpg remains; the a.jpg row, with all its columns, has been dropped.
    QCOMPARE(afterBoth.size(), 1);
    QCOMPARE(stack.count(), 2);

    stack.undo();
    // Undoing the drop brings back a.jpg and b.jpg, and a.jpg returns with every column as it was.
    QCOMPARE(allRows().size(), 3);
    QCOMPARE(allRows().first(), initial.first());
    stack.undo();
    QCOMPARE(allRows(), initial);
    stack.redo();
    stack.redo();
    QCOMPARE(allRows(), afterBoth);
    // Six refreshes: one for each apply, each undo and each redo.
    QCOMPARE(refreshes, 6);

    // Choosing a chosen photo changes nothing and adds no step.
    PicUndoCommand::apply(
        stack, store, {u"c.jpg"_s}, u"选中该片"_s, [&] { store.choose(u"c.jpg"_s); }, refresh);
    QCOMPARE(stack.count(), 2);
}

void PicUndoCommandTest::failedChangeLeavesRowsAndStack() {
    SelectionStore store(*m_db);
    QUndoStack stack;
    store.choose(u"keep.jpg"_s);
    const auto before = allRows();
    // The change drops keep.jpg and chooses x.jpg before it throws. apply must discard both
    // writes, push no step and let the Error reach the caller; the refresh callback is left empty.
    QVERIFY_THROWS_EXCEPTION(Error, PicUndoCommand::apply(stack, store, {u"x.jpg"_s, u"keep.jpg"_s}, u"x"_s,
                                                          [&] {
                                                              store.drop(u"keep.jpg"_s);
                                                              store.choose(u"x.jpg"_s);
                                                              throw Error(u"磁盘已满"_s);
                                                          },
                                                          {}));
    QCOMPARE(allRows(), before);
    QCOMPARE(stack.count(), 0);
}

// Nested transactions: the inner commit lands only when the outer one commits, and a nested
// transaction left uncommitted discards only its own write.
void PicUndoCommandTest::nestedTransactionsLandTogether() {
    SelectionStore store(*m_db);
    {
        Transaction outer(*m_db);
        {
            Transaction inner(*m_db);
            store.choose(u"inner.jpg"_s);
            inner.commit();
        }
        {
            Transaction dropped(*m_db);
            store.choose(u"rolled-back.jpg"_s);
        }
        store.choose(u"outer.jpg"_s);
        outer.commit();
    }
    // Two rows remain, inner.jpg and outer.jpg; rolled-back.jpg is gone.
    QCOMPARE(allRows().size(), 2);
    {
        // An outer transaction left uncommitted discards never.jpg.
        Transaction outer(*m_db);
        store.choose(u"never.jpg"_s);
    }
    QCOMPARE(allRows().size(), 2);
}

QTEST_GUILESS_MAIN(PicUndoCommandTest)
#include "tst_picundocommand.moc"
