// Storing requirements in the selection database: the row model, the checks before writing,
// modify and delete of one row, the overall remark and the lists the boxes offer.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "requirements/RequirementLists.h"
#include "requirements/RequirementStore.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::requirements;

class RequirementStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addFillsTheSelectionRow();
    void addAppendsToRequirementRowsAndLeavesThemAlone();
    void addChoosesAnUnchosenPhoto();
    void addingTwiceGivesTwoEqualRows();
    void emptyDesignKeepsTheStoredDesign();
    void tooLongValuesWriteNothing_data();
    void tooLongValuesWriteNothing();
    void rowsOfListEveryRowOfThePhoto();
    void modifyKeepsIdAndFname();
    void modifyWithEmptyCategoryMakesASelectionRowAgain();
    void modifyOfAVanishedRowIsRefused();
    void removeDeletesOneRow();
    void overallRemark_data();
    void overallRemark();
    void listsComeFromTheSettingsInTableOrder();

private:
    void appendRow(const QVariantMap& values);
    QList<QVariantMap> allRows(const QString& photoKey = {});

    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    std::unique_ptr<data::Connection> m_db;
};

void RequirementStoreTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    // Each test works on its own copy of the selection template under this file name, with no
    // session in between.
    const QString file = test::copySelectionTemplate(*m_folder, u"ImageTag-work.dll"_s);
    m_db = std::make_unique<data::Connection>(file);
}

void RequirementStoreTest::cleanup() {
    m_db.reset();
    m_folder.reset();
}

// Sets only the given columns and leaves the rest null, so tests can build bare selection rows and
// rows with extra values.
void RequirementStoreTest::appendRow(const QVariantMap& values) {
    data::Query pic(*m_db, u"select * from pic"_s);
    pic.open();
    pic.append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        pic.setValue(it.key(), it.value());
    pic.post();
}

// Reads every column of every row, or of one photo's rows only, in id order. Lists of rows can
// then be compared exactly, ids included.
QList<QVariantMap> RequirementStoreTest::allRows(const QString& photoKey) {
    data::Query pic(*m_db, photoKey.isEmpty() ? u"select * from pic order by id"_s
                                              : u"select * from pic where fname=:f order by id"_s);
    if (!photoKey.isEmpty())
        pic.setParam(u"f"_s, photoKey);
    pic.open();
    QList<QVariantMap> rows;
    for (; !pic.atEnd(); pic.next()) {
        QVariantMap row;
        for (const QString& column : pic.columnNames())
            row.insert(column, pic.value(column));
        rows << row;
    }
    return rows;
}

// A chosen photo has one bare row. Adding fills that row in place and keeps its id instead of
// appending, and it leaves the other columns null.
void RequirementStoreTest::addFillsTheSelectionRow() {
    data::SelectionStore(*m_db).choose(u"a.jpg"_s);
    const auto before = allRows();
    RequirementStore store(*m_db);
    store.add({u"a.jpg"_s}, {u"放大"_s, u"2"_s, u"10寸"_s, u"瘦脸"_s});

    const auto rows = allRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][u"id"_s], before[0][u"id"_s]);
    QCOMPARE(rows[0][u"fname"_s].toString(), u"a.jpg"_s);
    QCOMPARE(rows[0][u"dalei"_s].toString(), u"放大"_s);
    QCOMPARE(rows[0][u"yongtu"_s].toString(), u"放大  数量：2  尺寸：10寸"_s);
    QCOMPARE(rows[0][u"xiugai"_s].toString(), u"瘦脸"_s);
    for (const QString& untouched :
         {u"kehuid"_s, u"beizhu"_s, u"member"_s, u"name"_s, u"namev"_s, u"qujiandate"_s})
        QVERIFY2(rows[0][untouched].isNull(), qPrintable(untouched));
}

// A photo that already has a requirement row gets a new row appended, and the old row, kehuid
// included, stays exactly as it was. The new row has empty quantity and size after their labels
// and a null design.
void RequirementStoreTest::addAppendsToRequirementRowsAndLeavesThemAlone() {
    appendRow({{u"fname"_s, u"a.jpg"_s},
               {u"dalei"_s, u"相册"_s},
               {u"yongtu"_s, u"相册  数量：1  尺寸：8寸"_s},
               {u"xiugai"_s, u"调色"_s},
               {u"kehuid"_s, u"K1"_s}});
    const auto before = allRows();
    RequirementStore(*m_db).add({u"a.jpg"_s}, {u"放大"_s, u""_s, u""_s, u""_s});

    const auto rows = allRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], before[0]);
    QCOMPARE(rows[1][u"fname"_s].toString(), u"a.jpg"_s);
    QCOMPARE(rows[1][u"dalei"_s].toString(), u"放大"_s);
    QCOMPARE(rows[1][u"yongtu"_s].toString(), u"放大  数量：  尺寸："_s);
    QVERIFY(rows[1][u"xiugai"_s].isNull());
    QVERIFY(rows[1][u"kehuid"_s].isNull());
}

// c.jpg and b.jpg are both unchosen. Adding creates one row for each in the order of the keys and
// marks b.jpg as having requirements, with the category as its caption.
void RequirementStoreTest::addChoosesAnUnchosenPhoto() {
    data::SelectionStore selection(*m_db);
    QVERIFY(!selection.isChosen(u"b.jpg"_s));
    RequirementStore(*m_db).add({u"c.jpg"_s, u"b.jpg"_s}, {u"摆台"_s, u"1"_s, u"7寸"_s, u""_s});

    const auto rows = allRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][u"fname"_s].toString(), u"c.jpg"_s); // in the order given
    QCOMPARE(rows[1][u"fname"_s].toString(), u"b.jpg"_s);
    const auto mark = selection.markOf(u"b.jpg"_s);
    QCOMPARE(mark.state, data::PhotoMark::State::WithRequirements);
    QCOMPARE(mark.caption, u"摆台"_s);
}

// The same requirement added twice gives two rows that differ only in id, so the caption lists the
// category twice.
void RequirementStoreTest::addingTwiceGivesTwoEqualRows() {
    data::SelectionStore(*m_db).choose(u"a.jpg"_s);
    RequirementStore store(*m_db);
    const Requirement requirement{u"水晶"_s, u"2"_s, u"6寸"_s, u"美白"_s};
    store.add({u"a.jpg"_s}, requirement);
    store.add({u"a.jpg"_s}, requirement);

    auto rows = allRows();
    QCOMPARE(rows.size(), 2);
    rows[0].remove(u"id"_s);
    rows[1].remove(u"id"_s);
    QCOMPARE(rows[0], rows[1]);
    QCOMPARE(data::SelectionStore(*m_db).markOf(u"a.jpg"_s).caption, u"水晶+水晶"_s);
}

void RequirementStoreTest::emptyDesignKeepsTheStoredDesign() {
    // A selection row that carries a design from elsewhere keeps it when filled without one.
    appendRow({{u"fname"_s, u"a.jpg"_s}, {u"xiugai"_s, u"换背景"_s}});
    RequirementStore store(*m_db);
    store.add({u"a.jpg"_s}, {u"放大"_s, u"1"_s, u"8寸"_s, u""_s});
    QCOMPARE(allRows()[0][u"xiugai"_s].toString(), u"换背景"_s);

    // Modify with an empty design also leaves xiugai alone while the category changes.
    const qint64 id = allRows()[0][u"id"_s].toLongLong();
    store.modify(id, {u"相册"_s, u"1"_s, u"8寸"_s, u""_s});
    QCOMPARE(allRows()[0][u"xiugai"_s].toString(), u"换背景"_s);
    QCOMPARE(allRows()[0][u"dalei"_s].toString(), u"相册"_s);
}

// Each row exceeds one column limit by one character and names the column and limit the error must
// mention. The last row exceeds fname only through the third key, so every key must be checked
// before anything is written.
void RequirementStoreTest::tooLongValuesWriteNothing_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");

    const QStringList keys{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s};
    QTest::newRow("category") << keys << QString(51, u'类') << u"8寸"_s << u""_s << u"dalei"_s << 50;
    // 4 + 5 + 1 + 5 + 86 = 101 characters.
    QTest::newRow("production text") << keys << u"放大放大"_s << QString(86, u'寸') << u""_s << u"yongtu"_s
                                     << 100;
    QTest::newRow("design") << keys << u"放大"_s << u"8寸"_s << QString(256, u'修') << u"xiugai"_s << 255;
    // 47 characters plus ".jpg" make 51, one over the 50 allowed for fname.
    QTest::newRow("file name of the last photo")
        << QStringList{u"a.jpg"_s, u"b.jpg"_s, QString(47, u'长') + u".jpg"_s} << u"放大"_s << u"8寸"_s
        << u""_s << u"fname"_s << 50;
}

void RequirementStoreTest::tooLongValuesWriteNothing() {
    QFETCH(QStringList, keys);
    QFETCH(QString, category);
    QFETCH(QString, size);
    QFETCH(QString, design);
    QFETCH(QString, field);
    QFETCH(int, limit);

    data::SelectionStore(*m_db).choose(u"a.jpg"_s);
    const auto before = allRows();
    // add must throw Error with the column name and the limit in its message. QFAIL is reached
    // only if add returns normally.
    try {
        RequirementStore(*m_db).add(keys, {category, u"1"_s, size, design});
        QFAIL("an over-long value was accepted");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(field), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QString::number(limit)), qPrintable(error.message()));
    }
    // Even the valid first keys leave no trace, and a.jpg's selection row stays as it was.
    QCOMPARE(allRows(), before);

    // Exactly at the limit is fine.
    if (field == u"dalei"_s) {
        // 50 characters fill a.jpg's selection row and add rows for b.jpg and c.jpg, three in all.
        RequirementStore(*m_db).add(keys, {QString(50, u'类'), u""_s, u""_s, u""_s});
        QCOMPARE(allRows().size(), 3);
    }
}

// rowsOf returns only rows whose fname matches the key exactly, in id order, so A.JPG counts as
// another photo. Null columns come back as empty optionals.
void RequirementStoreTest::rowsOfListEveryRowOfThePhoto() {
    appendRow(
        {{u"fname"_s, u"a.jpg"_s}, {u"dalei"_s, u"相册"_s}, {u"yongtu"_s, u"相册  数量：1  尺寸：8寸"_s}});
    appendRow({{u"fname"_s, u"other.jpg"_s}});
    appendRow({{u"fname"_s, u"A.JPG"_s}, {u"dalei"_s, u"摆台"_s}}); // another photo
    appendRow({{u"fname"_s, u"a.jpg"_s}, {u"dalei"_s, u"放大"_s}, {u"xiugai"_s, u"去痘"_s}});

    const auto rows = RequirementStore(*m_db).rowsOf(u"a.jpg"_s);
    QCOMPARE(rows.size(), std::size_t(2));
    const QString null = u"<Null>"_s;
    QCOMPARE(rows[0].category.value_or(null), u"相册"_s);
    QCOMPARE(rows[0].productionText.value_or(null), u"相册  数量：1  尺寸：8寸"_s);
    QCOMPARE(rows[0].design.value_or(null), null);
    QCOMPARE(rows[1].photoKey, u"a.jpg"_s);
    QCOMPARE(rows[1].productionText.value_or(null), null);
    QCOMPARE(rows[1].design.value_or(null), u"去痘"_s);
    QVERIFY(rows[0].id != rows[1].id);
}

// Modify rewrites dalei, yongtu and xiugai of the row with that id. Its id, fname and kehuid stay
// as they were, and so does the other row.
void RequirementStoreTest::modifyKeepsIdAndFname() {
    appendRow({{u"fname"_s, u"a.jpg"_s},
               {u"dalei"_s, u"相册"_s},
               {u"yongtu"_s, u"相册  数量：1  尺寸：8寸"_s},
               {u"kehuid"_s, u"K7"_s}});
    appendRow({{u"fname"_s, u"a.jpg"_s}, {u"dalei"_s, u"放大"_s}});
    auto before = allRows();
    RequirementStore store(*m_db);
    store.modify(before[0][u"id"_s].toLongLong(), {u"油画"_s, u"3"_s, u"24寸"_s, u"合成"_s});

    const auto after = allRows();
    QCOMPARE(after[1], before[1]);
    QVariantMap expected = before[0];
    expected[u"dalei"_s] = u"油画"_s;
    expected[u"yongtu"_s] = u"油画  数量：3  尺寸：24寸"_s;
    expected[u"xiugai"_s] = u"合成"_s;
    QCOMPARE(after[0], expected);
}

// An empty category stores dalei as null, while yongtu still holds the labels with quantity and
// size. The photo then drops back to merely chosen.
void RequirementStoreTest::modifyWithEmptyCategoryMakesASelectionRowAgain() {
    RequirementStore store(*m_db);
    store.add({u"a.jpg"_s}, {u"放大"_s, u"1"_s, u"8寸"_s, u""_s});
    store.modify(allRows()[0][u"id"_s].toLongLong(), {u""_s, u"1"_s, u"8寸"_s, u""_s});

    const auto row = allRows()[0];
    QVERIFY(row[u"dalei"_s].isNull());
    QCOMPARE(row[u"yongtu"_s].toString(), u"  数量：1  尺寸：8寸"_s);
    QCOMPARE(data::SelectionStore(*m_db).markOf(u"a.jpg"_s).state, data::PhotoMark::State::Chosen);
    // The next requirement fills that row again instead of appending.
    store.add({u"a.jpg"_s}, {u"相册"_s, u""_s, u""_s, u""_s});
    QCOMPARE(allRows().size(), 1);
}

// Modify of an id that no longer exists throws Error and does not create the row again.
void RequirementStoreTest::modifyOfAVanishedRowIsRefused() {
    RequirementStore store(*m_db);
    store.add({u"a.jpg"_s}, {u"放大"_s, u"1"_s, u"8寸"_s, u""_s});
    const qint64 id = allRows()[0][u"id"_s].toLongLong();
    store.remove(id);
    QVERIFY_THROWS_EXCEPTION(Error, store.modify(id, {u"相册"_s, u""_s, u""_s, u""_s}));
    QVERIFY(allRows().isEmpty());
}

// Removing the middle row keeps the others and their order in the caption. Removing a photo's last
// rows leaves it unchosen.
void RequirementStoreTest::removeDeletesOneRow() {
    RequirementStore store(*m_db);
    store.add({u"a.jpg"_s}, {u"放大"_s, u"1"_s, u"8寸"_s, u""_s});
    store.add({u"a.jpg"_s}, {u"相册"_s, u"1"_s, u"8寸"_s, u""_s});
    store.add({u"a.jpg"_s}, {u"摆台"_s, u"1"_s, u"8寸"_s, u""_s});
    const auto before = allRows();
    store.remove(before[1][u"id"_s].toLongLong());

    QCOMPARE(allRows(), (QList<QVariantMap>{before[0], before[2]}));
    QCOMPARE(data::SelectionStore(*m_db).markOf(u"a.jpg"_s).caption, u"放大+摆台"_s);

    store.remove(before[0][u"id"_s].toLongLong());
    store.remove(before[2][u"id"_s].toLongLong());
    QVERIFY(!data::SelectionStore(*m_db).isChosen(u"a.jpg"_s));
}

void RequirementStoreTest::overallRemark_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::newRow("empty table") << QStringList{};
    QTest::newRow("filled table") << QStringList{u"第一条"_s, u"第二条"_s};
}

void RequirementStoreTest::overallRemark() {
    QFETCH(QStringList, existing);
    {
        data::Query beizhu(*m_db, u"select * from beizhu"_s);
        beizhu.open();
        for (const QString& text : existing) {
            beizhu.append();
            beizhu.setText(u"beizhu"_s, text);
            beizhu.post();
        }
    }
    RequirementStore store(*m_db);
    // With no rows, existing.value(0) is an empty string, which is what overallRemark must give
    // for an empty table.
    QCOMPARE(store.overallRemark(), existing.value(0));

    const QString remark = u"全部照片加急，\n周五前取件。"_s;
    // setOverallRemark overwrites the first row, or creates one when there is none, and leaves any
    // other rows alone. The row count stays at least 1, and with two rows the last one keeps 第二条.
    store.setOverallRemark(remark);
    QCOMPARE(RequirementStore(*m_db).overallRemark(), remark);

    data::Query beizhu(*m_db, u"select * from beizhu order by id"_s);
    beizhu.open();
    QCOMPARE(beizhu.rowCount(), std::max<int>(1, int(existing.size())));
    beizhu.moveTo(beizhu.rowCount());
    QCOMPARE(beizhu.text(u"beizhu"_s), existing.size() > 1 ? existing.last() : remark);
}

// The lists keep table order, not sorted order: a size appended last comes last, and an emptied
// design table gives an empty list.
void RequirementStoreTest::listsComeFromTheSettingsInTableOrder() {
    data::Connection settings(m_folder->file(data::ProgramFolder::SettingsDatabase));
    {
        data::Query sizes(settings, u"select * from asize"_s);
        sizes.open();
        sizes.append();
        sizes.setText(u"asize"_s, u"1寸"_s); // added last, listed last
        sizes.post();
    }
    const auto lists = RequirementLists::read(settings);
    QCOMPARE(lists.categories.first(), u"放大"_s);
    QCOMPARE(lists.categories.last(), u"证件照"_s);
    QCOMPARE(lists.sizes.first(), u"5寸"_s);
    QCOMPARE(lists.sizes.last(), u"1寸"_s);
    QCOMPARE(lists.designs.first(), u"去痘"_s);
    QCOMPARE(lists.designs.last(), u"合成"_s);

    data::Query designs(settings, u"select * from xiupian"_s);
    designs.open();
    // Deletes from the current position until the table is empty.
    while (!designs.isEmpty())
        designs.deleteCurrent();
    QVERIFY(RequirementLists::read(settings).designs.isEmpty());
}

QTEST_GUILESS_MAIN(RequirementStoreTest)
#include "tst_requirementstore.moc"
