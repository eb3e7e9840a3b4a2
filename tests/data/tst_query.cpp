// The result set and command over a real selection database in a temporary folder.
#include "TestSupport.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

class QueryTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nullAndEmptyTextStayApart();
    void textParameterOver255IsRefused();
    void overLongValueIsRefusedWithoutPartialRow_data();
    void overLongValueIsRefusedWithoutPartialRow();
    void keysCompareWithoutCaseAndUseTheIndex();
    void appendEditPostAndDelete();
    void emptyOneRowTablePutIntoEditingStartsItsRow();
    void fieldsOfEveryKindRoundTrip();
    void groupedResultCannotBeEdited();

private:
    void addPic(const QString& fname, const std::optional<QString>& dalei = std::nullopt);

    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    std::unique_ptr<Connection> m_db;
};

void QueryTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    QVERIFY(m_folder->isValid());
    // Work on a copy, as the program does: the template itself is never opened.
    const QString file = m_folder->file(u"work.dll"_s);
    // QFile::copy never overwrites an existing target, so each test needs its fresh fixture folder
    // for the name work.dll to be free.
    QVERIFY(QFile::copy(m_folder->file(ProgramFolder::SelectionTemplate), file));
    m_db = std::make_unique<Connection>(file);
}

void QueryTest::cleanup() {
    // The connection goes first, so its file is closed before the fixture removes the folder that
    // holds it.
    m_db.reset();
    m_folder.reset();
}

void QueryTest::addPic(const QString& fname, const std::optional<QString>& dalei) {
    // The row is appended through a result filtered on the same name. Only fname and dalei are
    // set. A dalei of nullopt is written as Null, not as empty text.
    Query pic(*m_db, u"select * from pic where fname=:a1"_s);
    pic.setParam(u"a1"_s, fname);
    pic.open();
    pic.append();
    pic.setText(u"fname"_s, fname);
    pic.setText(u"dalei"_s, dalei);
    pic.post();
}

void QueryTest::nullAndEmptyTextStayApart() {
    addPic(u"a.jpg"_s, std::nullopt);
    addPic(u"b.jpg"_s, u""_s);

    // Filtering on fname as well as on dalei being Null lets the same query, rerun with b.jpg,
    // show that the empty text stored for b.jpg does not count as Null.
    Query nulls(*m_db, u"select * from pic where (fname=:a1) and (dalei is null)"_s);
    nulls.setParam(u"a1"_s, u"a.jpg"_s);
    nulls.open();
    QCOMPARE(nulls.rowCount(), 1);
    QVERIFY(nulls.isNull(u"dalei"_s));
    QVERIFY(!nulls.textOrNull(u"dalei"_s).has_value());

    // Calling open again after changing a parameter runs the statement anew with the new value.
    nulls.setParam(u"a1"_s, u"b.jpg"_s);
    nulls.open();
    QCOMPARE(nulls.rowCount(), 0);

    Query empty(*m_db, u"select * from pic where dalei=:a1"_s);
    empty.setParam(u"a1"_s, u""_s);
    empty.open();
    QCOMPARE(empty.rowCount(), 1);
    QCOMPARE(empty.text(u"fname"_s), u"b.jpg"_s);
    QCOMPARE(empty.textOrNull(u"dalei"_s), std::optional<QString>(u""_s));

    // A Null parameter matches nothing, as "=" with Null never holds.
    empty.setParam(u"a1"_s, std::nullopt);
    empty.open();
    QCOMPARE(empty.rowCount(), 0);
}

void QueryTest::textParameterOver255IsRefused() {
    Query query(*m_db, u"select * from pic where fname=:f1"_s);
    // 255 characters is accepted as a parameter. One more makes setParam itself throw, before any
    // statement runs, on Query and on Command alike.
    query.setParam(u"f1"_s, QString(255, u'x'));
    query.open();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.setParam(u"f1"_s, QString(256, u'x')));
    Command command(*m_db, u"delete from pic where fname=:f1"_s);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, command.setParam(u"f1"_s, QString(256, u'x')));
}

void QueryTest::overLongValueIsRefusedWithoutPartialRow_data() {
    // Each row names a text column, its width in characters and the caption that the refusal
    // message must contain.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("caption");

    QTest::newRow("pic.fname") << u"pic"_s << u"fname"_s << 50 << u"文件名"_s;
    QTest::newRow("pic.yongtu") << u"pic"_s << u"yongtu"_s << 100 << u"制作用途"_s;
    QTest::newRow("pic.xiugai") << u"pic"_s << u"xiugai"_s << 255 << u"客户特别要求"_s;
    QTest::newRow("pic.dalei") << u"pic"_s << u"dalei"_s << 50 << u"制作类别"_s;
    QTest::newRow("miaoshu.pic") << u"miaoshu"_s << u"pic"_s << 150 << u"照片文件名"_s;
}

void QueryTest::overLongValueIsRefusedWithoutPartialRow() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, limit);
    QFETCH(QString, caption);

    Query query(*m_db, u"select * from "_s + table);
    query.open();

    // Exactly at the limit, in Chinese characters: stored.
    query.append();
    // The value is limit copies of one non-ASCII character, so it is stored only if the width
    // counts characters and not bytes of a multi-byte encoding.
    query.setText(column, QString(limit, QChar(0x7167)));
    query.post();
    QCOMPARE(query.rowCount(), 1);

    query.append();
    // Each pic case except fname gives the new row its own fname, so the column under test is the
    // only over-long field in it.
    if (column != u"fname"_s && table == u"pic"_s)
        query.setText(u"fname"_s, u"other.jpg"_s);
    query.setText(column, QString(limit + 1, u'x'));
    try {
        query.post();
        QFAIL("an over-long value was stored");
    } catch (const FieldTooLongError& error) {
        QCOMPARE(error.column(), column);
        QCOMPARE(error.maxLength(), limit);
        QVERIFY2(error.message().contains(QString::number(limit)), qPrintable(error.message()));
        QVERIFY2(error.message().contains(caption), qPrintable(error.message()));
    }
    // The input is still there to be corrected, and nothing of the row was stored.
    QCOMPARE(query.state(), Query::State::Insert);
    // cancel drops the pending insert. reopen then reads the table again, and a count still at 1
    // shows that the refused row left nothing behind.
    query.cancel();
    query.reopen();
    QCOMPARE(query.rowCount(), 1);
}

void QueryTest::keysCompareWithoutCaseAndUseTheIndex() {
    addPic(u"IMG_0012.JPG"_s);
    addPic(u"img_0013.jpg"_s);

    Query query(*m_db, u"select * from pic where fname=:f1"_s);
    // The parameter is all lower case, yet it finds the upper-case row, and the row comes back
    // with its name as stored.
    query.setParam(u"f1"_s, u"img_0012.jpg"_s);
    query.open();
    QCOMPARE(query.rowCount(), 1);
    QCOMPARE(query.text(u"fname"_s), u"IMG_0012.JPG"_s);

    // execute returns the number of rows it removed. Here the upper-case name deletes the
    // lower-case row, so the count is 1.
    Command drop(*m_db, u"delete from pic where fname=:f1"_s);
    drop.setParam(u"f1"_s, u"IMG_0013.JPG"_s);
    QCOMPARE(drop.execute(), 1);

    // SQLite is asked for its plan directly. Column 3 of EXPLAIN QUERY PLAN output is the detail
    // text, and it must name the pic_fname index.
    QSqlQuery plan(m_db->database());
    QVERIFY(plan.exec(u"EXPLAIN QUERY PLAN SELECT * FROM pic WHERE fname = 'x'"_s));
    QString detail;
    while (plan.next())
        detail += plan.value(3).toString();
    QVERIFY2(detail.contains(u"pic_fname"_s), qPrintable(detail));
}

void QueryTest::appendEditPostAndDelete() {
    for (const QString& name : {u"1.jpg"_s, u"2.jpg"_s, u"3.jpg"_s})
        addPic(name);

    // Ordering by fname puts 1.jpg, 2.jpg and 3.jpg at positions 1 to 3. recNo counts from 1.
    Query query(*m_db, u"select * from  pic order by fname"_s);
    query.open();
    QCOMPARE(query.rowCount(), 3);
    QCOMPARE(query.recNo(), 1);
    query.next();
    QCOMPARE(query.recNo(), 2);
    const qint64 id = query.integer(u"id"_s);

    // An edit followed by post keeps the row's id. The separate byId query then confirms the
    // changed text and the unchanged fname in that same row.
    query.edit();
    query.setText(u"yongtu"_s, u"放大  数量：1  尺寸：8寸"_s);
    query.post();
    QCOMPARE(query.integer(u"id"_s), id);

    Query byId(*m_db, u"select * from pic where id=:a1"_s);
    byId.setParam(u"a1"_s, QString::number(id));
    byId.open();
    QCOMPARE(byId.rowCount(), 1);
    QCOMPARE(byId.text(u"yongtu"_s), u"放大  数量：1  尺寸：8寸"_s);
    QCOMPARE(byId.text(u"fname"_s), u"2.jpg"_s);

    // Deleting the middle row stands on the row that followed it; the last, on the new last.
    query.deleteCurrent();
    QCOMPARE(query.rowCount(), 2);
    QCOMPARE(query.text(u"fname"_s), u"3.jpg"_s);
    // 3.jpg was the last row, so the cursor falls back to 1.jpg, which is now the last. After the
    // third delete nothing is left: atEnd holds and recNo reads 0.
    query.deleteCurrent();
    QCOMPARE(query.text(u"fname"_s), u"1.jpg"_s);
    query.deleteCurrent();
    QVERIFY(query.atEnd());
    QCOMPARE(query.recNo(), 0);

    // reopen shows that the deletes reached the database and did not just move the cursor.
    query.reopen();
    QCOMPARE(query.rowCount(), 0);

    // Walking to the end.
    addPic(u"4.jpg"_s);
    addPic(u"5.jpg"_s);
    query.reopen();
    int seen = 0;
    // first() then next() until atEnd visits each row once, so two rows give two steps.
    for (query.first(); !query.atEnd(); query.next())
        ++seen;
    QCOMPARE(seen, 2);
    // Past the end no row is current, so reading a field throws instead of returning a default.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.text(u"fname"_s));
}

void QueryTest::emptyOneRowTablePutIntoEditingStartsItsRow() {
    Query remark(*m_db, u"select * from beizhu"_s);
    remark.open();
    QVERIFY(remark.isEmpty());
    // On an empty beizhu result, edit starts an insert rather than failing. Once the row exists,
    // edit is a plain edit, and the table stays at one row.
    remark.edit();
    QCOMPARE(remark.state(), Query::State::Insert);
    remark.setText(u"beizhu"_s, u"全部照片调亮一些"_s);
    remark.post();

    remark.reopen();
    QCOMPARE(remark.rowCount(), 1);
    remark.edit();
    QCOMPARE(remark.state(), Query::State::Edit);
    remark.setText(u"beizhu"_s, u"改：只调亮室外的"_s);
    remark.post();
    remark.reopen();
    QCOMPARE(remark.rowCount(), 1);
    QCOMPARE(remark.text(u"beizhu"_s), u"改：只调亮室外的"_s);
}

void QueryTest::fieldsOfEveryKindRoundTrip() {
    const QDateTime pickUp(QDate(2026, 12, 24), QTime(9, 5, 33));
    // 5000 characters plus a CR LF line break go through setText, which refuses none of them. The
    // comparison after reopen shows that both the length and the line end survive.
    const QString memo = QString(5000, u'长') + u"\r\n第二行"_s;
    Query query(*m_db, u"select * from pic"_s);
    query.open();
    query.append();
    query.setText(u"fname"_s, u"a.jpg"_s);
    query.setBoolean(u"drend"_s, true);
    query.setDateTime(u"qujiandate"_s, pickUp);
    query.setText(u"beizhu"_s, memo);
    query.post();

    // This second row sets only fname, so drend and qujiandate stay unset for the checks after
    // next().
    query.append();
    query.setText(u"fname"_s, u"b.jpg"_s);
    query.post();

    query.reopen();
    QCOMPARE(query.boolean(u"drend"_s), true);
    QCOMPARE(query.dateTime(u"qujiandate"_s), pickUp);
    QCOMPARE(query.text(u"beizhu"_s), memo);
    // Field names compare without case, as with the original engine.
    QCOMPARE(query.text(u"FNAME"_s), u"a.jpg"_s);
    query.next();
    // A yes/no the program never set reads false; an unset date is invalid, not "now".
    QCOMPARE(query.boolean(u"drend"_s), false);
    QVERIFY(!query.dateTime(u"qujiandate"_s).isValid());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.value(u"nosuchcolumn"_s));

    // Large objects go to the print database.
    const QString printFile = m_folder->file(ProgramFolder::PrintDatabase);
    // A second Connection is opened on the fixture's print database, separate from m_db.
    Connection print(printFile);
    QByteArray jpeg(300000, '\0');
    // The pattern varies from byte to byte and includes zero bytes, so a truncated, shifted or
    // text-converted blob would fail the comparison.
    for (int i = 0; i < jpeg.size(); ++i)
        jpeg[i] = char(i * 31);
    Query printRows(print, u"select * from pic"_s);
    printRows.open();
    printRows.append();
    printRows.setBytes(u"logo"_s, jpeg);
    printRows.post();
    printRows.reopen();
    QCOMPARE(printRows.bytes(u"logo"_s), jpeg);
}

void QueryTest::groupedResultCannotBeEdited() {
    addPic(u"a.jpg"_s);
    addPic(u"a.jpg"_s, u"放大"_s);
    // Both rows share a.jpg, so grouping yields one row, and edit throws on such a grouped result.
    Query names(*m_db, u"select fname from pic  group by fname"_s);
    names.open();
    QCOMPARE(names.rowCount(), 1);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, names.edit());

    // Neither row sets yongtu, so both fall into one group with count 2. The count column is read
    // by its name as columnNames reports it.
    Query counts(*m_db, u"select count(*),yongtu from pic group by yongtu"_s);
    counts.open();
    QCOMPARE(counts.rowCount(), 1);
    QCOMPARE(counts.value(counts.columnNames().first()).toInt(), 2);
}

QTEST_GUILESS_MAIN(QueryTest)
#include "tst_query.moc"
