// Every change to requirements is one undo step that puts the rows back exactly.
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "platform/Error.h"
#include "requirements/RequirementChanges.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::requirements;

namespace {
// Selects which RequirementChanges call a row of undoAndRedoRestoreExactRows makes.
enum class Change { Add, Modify, Remove };
}
// Registers Change so it can be used as a QTest data column.
Q_DECLARE_METATYPE(Change)

class RequirementChangesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void undoAndRedoRestoreExactRows_data();
    void undoAndRedoRestoreExactRows();
    void refusedChangeLeavesNoStep();
    void marksShowTheChange();

private:
    QList<QVariantMap> allRows();
    qint64 idOf(const QString& category);

    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    std::unique_ptr<QTemporaryDir> m_photos;
    std::unique_ptr<browse::CustomerSession> m_session;
    data::Connection* m_db = nullptr;
};

// Every test gets a fresh program folder, three photo files and a session loaded on them. m_db is
// the session's own selection connection, so the rows seeded here and the rows read back by
// allRows are the ones the session works on.
void RequirementChangesTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s})
        test::writeFile(m_photos->filePath(name), "x");
    m_session =
        std::make_unique<browse::CustomerSession>(m_folder->file(data::ProgramFolder::SelectionTemplate));
    m_session->load(m_photos->path(), false);
    m_db = &m_session->selection();

    // a: a selection row; b: two requirement rows with every kind of column; c: not chosen.
    data::SelectionStore(*m_db).choose(u"a.jpg"_s);
    data::Query pic(*m_db, u"select * from pic"_s);
    pic.open();
    for (const QString& category : {u"相册"_s, u"放大"_s}) {
        pic.append();
        pic.setText(u"fname"_s, u"b.jpg"_s);
        pic.setText(u"dalei"_s, category);
        pic.setText(u"yongtu"_s, category + u"  数量：1  尺寸：8寸"_s);
        pic.setText(u"xiugai"_s, u"调色"_s);
        pic.setText(u"kehuid"_s, u"K9"_s);
        // The boolean and date-time columns are filled too, so the exact-row comparisons after
        // undo also cover values that are not text.
        pic.setBoolean(u"drend"_s, true);
        pic.setDateTime(u"qujiandate"_s, QDateTime(QDate(2026, 12, 24), QTime(10, 30)));
        pic.post();
    }
}

// Tears down in reverse order of creation, dropping the borrowed connection pointer before the
// session that owns it.
void RequirementChangesTest::cleanup() {
    m_db = nullptr;
    m_session.reset();
    m_photos.reset();
    m_folder.reset();
}

QList<QVariantMap> RequirementChangesTest::allRows() {
    return test::rowsOf(*m_db, u"select * from pic order by id"_s);
}

// Returns the id of the first row whose dalei equals the category, or -1 when none matches. With
// the init data, 相册 names exactly one row of b.jpg.
qint64 RequirementChangesTest::idOf(const QString& category) {
    for (const auto& row : allRows()) {
        if (row[u"dalei"_s].toString() == category)
            return row[u"id"_s].toLongLong();
    }
    return -1;
}

void RequirementChangesTest::undoAndRedoRestoreExactRows_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("add to three photos") << Change::Add;
    QTest::newRow("modify") << Change::Modify;
    QTest::newRow("delete") << Change::Remove;
}

// The stack is cleared first so the step count ignores anything pushed while loading. Each change
// must be one undo step with one marksChanged emission. Undo and redo each emit once more and
// bring back the full row lists from before or after, ids included.
void RequirementChangesTest::undoAndRedoRestoreExactRows() {
    QFETCH(Change, change);
    m_session->undoStack()->clear();
    QUndoStack& stack = *m_session->undoStack();
    QSignalSpy marks(m_session.get(), &browse::CustomerSession::marksChanged);
    RequirementChanges changes(*m_session);

    const auto before = allRows();
    switch (change) {
    case Change::Add:
        // Adding to all three photos meets every case at once: a.jpg's selection row, b.jpg's
        // requirement rows and the unchosen c.jpg.
        changes.add({u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}, {u"摆台"_s, u"2"_s, u"6寸"_s, u"瘦脸"_s});
        break;
    case Change::Modify:
        changes.modify(idOf(u"相册"_s), {u"油画"_s, u"1"_s, u"24寸"_s, u"合成"_s});
        break;
    case Change::Remove:
        changes.remove(idOf(u"相册"_s));
        break;
    }
    const auto after = allRows();
    QVERIFY(after != before);
    QCOMPARE(marks.count(), 1);
    QCOMPARE(stack.count(), 1);

    stack.undo();
    QCOMPARE(allRows(), before);
    QCOMPARE(marks.count(), 2);

    stack.redo();
    QCOMPARE(allRows(), after);
    QCOMPARE(marks.count(), 3);

    stack.undo();
    QCOMPARE(allRows(), before);
}

// A 51-character category and a 256-character design each exceed a column limit. Both calls must
// throw Error before any row is written or any step is pushed onto the undo stack.
void RequirementChangesTest::refusedChangeLeavesNoStep() {
    m_session->undoStack()->clear();
    QUndoStack& stack = *m_session->undoStack();
    RequirementChanges changes(*m_session);
    const auto before = allRows();

    QVERIFY_THROWS_EXCEPTION(
        Error, changes.add({u"a.jpg"_s, u"c.jpg"_s}, {QString(51, u'类'), u""_s, u""_s, u""_s}));
    QVERIFY_THROWS_EXCEPTION(Error,
                             changes.modify(idOf(u"放大"_s), {u"放大"_s, u""_s, u""_s, QString(256, u'修')}));
    QCOMPARE(allRows(), before);
    QCOMPARE(stack.count(), 0);
}

void RequirementChangesTest::marksShowTheChange() {
    // The rows were written behind the session's back in init(); its cache follows its own writes.
    RequirementChanges changes(*m_session);
    // b.jpg is not touched by this change, yet its mark must show both seeded rows. This shows
    // that marks are read again after the change, not updated for c.jpg alone.
    changes.add({u"c.jpg"_s}, {u"台历"_s, u""_s, u""_s, u""_s});
    QCOMPARE(m_session->markOf(u"c.jpg"_s).caption, u"台历"_s);
    QCOMPARE(m_session->markOf(u"b.jpg"_s).caption, u"相册+放大"_s);
}

QTEST_GUILESS_MAIN(RequirementChangesTest)
#include "tst_requirementchanges.moc"
