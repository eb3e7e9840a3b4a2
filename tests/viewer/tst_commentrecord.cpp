// The photographer's comment record: fetched per photo, saved as a new row or over the first one.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "viewer/CommentRecord.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::viewer;

class CommentRecordTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fetchFindsOnlyThePhotosOwnRows();
    void saveStoresTheTextAndFetchesAgain_data();
    void saveStoresTheTextAndFetchesAgain();
    void refusedSaveStoresNothing();

private:
    void addRow(const QString& photo, const std::optional<QString>& text);
    QList<std::pair<QString, QVariant>> rows();

    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    std::unique_ptr<data::Connection> m_db;
};

void CommentRecordTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    const QString file = m_folder->file(u"photos.dll"_s);
    QVERIFY(QFile::copy(m_folder->file(data::ProgramFolder::SelectionTemplate), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    m_db = std::make_unique<data::Connection>(file);
}

// The connection is dropped before the folder that holds its file.
void CommentRecordTest::cleanup() {
    m_db.reset();
    m_folder.reset();
}

// Appends one miaoshu row. Passing nullopt makes a row without text, as for c.jpg below.
void CommentRecordTest::addRow(const QString& photo, const std::optional<QString>& text) {
    data::Query table(*m_db, u"select * from miaoshu"_s);
    table.open();
    table.append();
    table.setText(u"pic"_s, photo);
    table.setText(u"miaoshu"_s, text);
    table.post();
}

// Returns pic and comment for every row in id order, which is the order rows were added. A row
// whose photographer or date was set shows "<touched>", so any save that writes them fails the
// comparison.
QList<std::pair<QString, QVariant>> CommentRecordTest::rows() {
    data::Query table(*m_db, u"select * from miaoshu order by id"_s);
    table.open();
    QList<std::pair<QString, QVariant>> all;
    for (; !table.atEnd(); table.next()) {
        // Nothing here writes the photographer or the date.
        const bool untouched = table.isNull(u"sheyingshi"_s) && table.isNull(u"adate"_s);
        all.append({table.text(u"pic"_s), untouched ? table.value(u"miaoshu"_s) : QVariant(u"<touched>"_s)});
    }
    return all;
}

void CommentRecordTest::fetchFindsOnlyThePhotosOwnRows() {
    addRow(u"b.jpg"_s, u"光线很好"_s);
    addRow(u"b.jpg"_s, u"第二条"_s);
    addRow(u"c.jpg"_s, std::nullopt);

    CommentRecord record(*m_db);
    // a.jpg has no row: fetch returns false, and the record holds empty text and is not stored.
    QVERIFY(!record.fetch(u"a.jpg"_s));
    QVERIFY(!record.isStored());
    QCOMPARE(record.text(), QString());

    QVERIFY(record.fetch(u"b.jpg"_s));
    QVERIFY(record.isStored());
    QCOMPARE(record.text(), u"光线很好"_s); // the first row is the one shown

    // Any row counts as a comment, even one without text.
    QVERIFY(record.fetch(u"c.jpg"_s));
    QCOMPARE(record.text(), QString());
    // A name that differs only in case is another photo (a disk that tells case apart).
    QVERIFY(!record.fetch(u"B.JPG"_s));
}

// before lists p.jpg's stored comments in order, typed is what gets saved, and after lists p.jpg's
// comments expected afterwards.
void CommentRecordTest::saveStoresTheTextAndFetchesAgain_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("photo without a comment")
        << QStringList{} << u"逆光 剪影"_s << QStringList{u"逆光 剪影"_s};
    // An empty text still marks the record stored and leaves one row with an empty comment.
    QTest::newRow("empty text still stores a row") << QStringList{} << QString() << QStringList{QString()};
    QTest::newRow("stored comment changed")
        << QStringList{u"旧"_s} << u"新的点评"_s << QStringList{u"新的点评"_s};
    QTest::newRow("stored comment emptied") << QStringList{u"旧"_s} << QString() << QStringList{QString()};
    // Only the first row is overwritten; the second keeps its text.
    QTest::newRow("only the first of two rows")
        << QStringList{u"一"_s, u"二"_s} << u"改"_s << QStringList{u"改"_s, u"二"_s};
}

void CommentRecordTest::saveStoresTheTextAndFetchesAgain() {
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    // This row for another photo comes first, and the last check requires it to stay first and
    // unchanged.
    addRow(u"other.jpg"_s, u"别的照片"_s);
    for (const QString& text : before)
        addRow(u"p.jpg"_s, text);

    CommentRecord record(*m_db);
    record.fetch(u"p.jpg"_s);
    record.save(u"p.jpg"_s, typed);

    QVERIFY(record.isStored());
    QCOMPARE(record.text(), after.first());
    QStringList stored;
    for (const auto& [photo, text] : rows()) {
        if (photo == u"p.jpg"_s)
            stored << text.toString();
    }
    QCOMPARE(stored, after);
    QCOMPARE(rows().first(), std::make_pair(u"other.jpg"_s, QVariant(u"别的照片"_s)));
}

void CommentRecordTest::refusedSaveStoresNothing() {
    // A name longer than the pic column allows: the engine refuses the row.
    const QString name = QString(151, u'x') + u".jpg"_s;
    CommentRecord record(*m_db);
    record.fetch(name);
    QVERIFY_THROWS_EXCEPTION(data::DatabaseError, record.save(name, u"点评"_s));
    // After the refusal the table holds no row at all.
    QVERIFY(rows().isEmpty());
    // The record can be fetched and saved again for another photo.
    record.save(u"a.jpg"_s, u"好"_s);
    QCOMPARE(rows().size(), 1);
}

QTEST_GUILESS_MAIN(CommentRecordTest)
#include "tst_commentrecord.moc"
