// Choosing and dropping photos, and the marks the grid draws from the choices.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

// Registers the enum, so QTest data columns and QCOMPARE can carry PhotoMark states.
Q_DECLARE_METATYPE(tarvolin::data::PhotoMark::State)

class SelectionStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chooseWritesOneSelectionRowOnce();
    void dropDeletesEveryRowAndRestorePutsThemBack();
    void marks_data();
    void marks();
    void anotherCountersWriteShows();
    void keysDifferingInCaseAreTwoPhotos();
    void keysMatchTheirFileWhereOnlyCaseDiffers_data();
    void keysMatchTheirFileWhereOnlyCaseDiffers();
    void renameMovesEveryRowAndComment();
    void renameThatCannotBeStoredMovesNothing();

private:
    // Rows of a photo: each entry is a dalei value, or nullopt for a selection row.
    void addRows(const QString& key, const QList<std::optional<QString>>& categories);
    // Every pic row ordered by id, so comparing two calls also compares row order, ids and every
    // column.
    QList<QVariantMap> allRows();

    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    QString m_file;
    std::unique_ptr<Connection> m_db;
};

void SelectionStoreTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    // m_file is kept so that a second Connection can open the same working copy.
    m_file = test::copySelectionTemplate(*m_folder, u"ImageTag-work.dll"_s);
    m_db = std::make_unique<Connection>(m_file);
}

void SelectionStoreTest::cleanup() {
    m_db.reset();
    m_folder.reset();
}

// Each entry becomes one row for key. nullopt leaves dalei Null. A value also fills yongtu, so 放大
// gives "放大  数量：1  尺寸：8寸".
void SelectionStoreTest::addRows(const QString& key, const QList<std::optional<QString>>& categories) {
    Query pic(*m_db, u"select * from pic"_s);
    pic.open();
    for (const auto& category : categories) {
        pic.append();
        pic.setText(u"fname"_s, key);
        pic.setText(u"dalei"_s, category);
        if (category)
            pic.setText(u"yongtu"_s, *category + u"  数量：1  尺寸：8寸"_s);
        pic.post();
    }
}

QList<QVariantMap> SelectionStoreTest::allRows() {
    return test::rowsOf(*m_db, u"select * from pic order by id"_s);
}

void SelectionStoreTest::chooseWritesOneSelectionRowOnce() {
    SelectionStore store(*m_db);
    QVERIFY(!store.isChosen(u"IMG_0001.jpg"_s));
    // choose returns true only when it writes a row, so the second call for the same key returns
    // false.
    QVERIFY(store.choose(u"IMG_0001.jpg"_s));
    QVERIFY(!store.choose(u"IMG_0001.jpg"_s));

    const auto rows = allRows();
    QCOMPARE(rows.size(), 1);
    // The written row has the given fname and drend 0. Every other column except id is Null.
    for (auto it = rows.first().cbegin(); it != rows.first().cend(); ++it) {
        if (it.key() == u"fname"_s)
            QCOMPARE(it.value().toString(), u"IMG_0001.jpg"_s);
        else if (it.key() == u"drend"_s)
            QCOMPARE(it.value().toInt(), 0);
        else if (it.key() != u"id"_s)
            QVERIFY2(it.value().isNull(), qPrintable(it.key()));
    }
    QVERIFY(store.isChosen(u"IMG_0001.jpg"_s));

    // A photo with requirements keeps them.
    addRows(u"b.jpg"_s, {u"相册"_s});
    // b.jpg already has a requirement row, so choose adds nothing and returns false, leaving two
    // rows.
    QVERIFY(!store.choose(u"b.jpg"_s));
    QCOMPARE(allRows().size(), 2);
}

void SelectionStoreTest::dropDeletesEveryRowAndRestorePutsThemBack() {
    addRows(u"a.jpg"_s, {u"放大"_s, u"相册"_s});
    addRows(u"keep.jpg"_s, {std::nullopt});
    const auto before = allRows();

    SelectionStore store(*m_db);
    // drop returns the deleted rows. restore writes them back, and the equal listing shows ids and
    // every column restored.
    const auto dropped = store.drop(u"a.jpg"_s);
    QCOMPARE(dropped.size(), std::size_t(2));
    QCOMPARE(allRows().size(), 1);
    QCOMPARE(store.markOf(u"a.jpg"_s).state, PhotoMark::State::NotChosen);

    store.restore(dropped);
    QCOMPARE(allRows(), before);
}

void SelectionStoreTest::marks_data() {
    QTest::addColumn<QList<std::optional<QString>>>("rows");
    QTest::addColumn<PhotoMark::State>("state");
    QTest::addColumn<QString>("caption");

    using Rows = QList<std::optional<QString>>;
    // The mark follows the first row. A Null or empty dalei means Chosen, with the file name as
    // caption. Otherwise the mark is WithRequirements, and the caption joins every dalei with "+".
    QTest::newRow("not chosen") << Rows{} << PhotoMark::State::NotChosen << u"p.jpg"_s;
    QTest::newRow("selection row") << Rows{std::nullopt} << PhotoMark::State::Chosen << u"p.jpg"_s;
    QTest::newRow("empty category") << Rows{u""_s} << PhotoMark::State::Chosen << u"p.jpg"_s;
    QTest::newRow("one requirement") << Rows{u"放大"_s} << PhotoMark::State::WithRequirements << u"放大"_s;
    QTest::newRow("two requirements")
        << Rows{u"放大"_s, u"相册"_s} << PhotoMark::State::WithRequirements << u"放大+相册"_s;
    // Traced: a Null row before 相册 gives Chosen and p.jpg, while 放大 then Null gives
    // WithRequirements and "放大+", the Null adding empty text.
    QTest::newRow("selection row first")
        << Rows{std::nullopt, u"相册"_s} << PhotoMark::State::Chosen << u"p.jpg"_s;
    QTest::newRow("empty category later")
        << Rows{u"放大"_s, std::nullopt} << PhotoMark::State::WithRequirements << u"放大+"_s;
}

void SelectionStoreTest::marks() {
    QFETCH(QList<std::optional<QString>>, rows);
    QFETCH(PhotoMark::State, state);
    QFETCH(QString, caption);
    addRows(u"p.jpg"_s, rows);
    SelectionStore store(*m_db);
    const PhotoMark mark = store.markOf(u"p.jpg"_s);
    QCOMPARE(mark.state, state);
    QCOMPARE(mark.caption, caption);
}

void SelectionStoreTest::anotherCountersWriteShows() {
    SelectionStore store(*m_db);
    QCOMPARE(store.markOf(u"a.jpg"_s).state, PhotoMark::State::NotChosen);
    // externalChangeCounter changes when another connection writes to the same file, but not when
    // this store writes itself.
    const qint64 before = store.externalChangeCounter();

    Connection otherCounter(m_file);
    // A second Connection and store on the same file act as the other writer.
    SelectionStore other(otherCounter);
    QVERIFY(other.choose(u"a.jpg"_s));

    QVERIFY(store.externalChangeCounter() != before);
    // markOf reads the current data, so it sees the row that the other store wrote.
    QCOMPARE(store.markOf(u"a.jpg"_s).state, PhotoMark::State::Chosen);

    // Our own writes do not count as another counter's.
    const qint64 now = store.externalChangeCounter();
    store.choose(u"b.jpg"_s);
    QCOMPARE(store.externalChangeCounter(), now);

    // The store follows its connection to another file.
    const QString second = m_folder->file(u"second.dll"_s);
    QVERIFY(QFile::copy(m_folder->file(ProgramFolder::SelectionTemplate), second));
    // switchTo moves m_db to another file. The store reads through that same connection, so a.jpg
    // is unchosen there.
    m_db->switchTo(second);
    QCOMPARE(store.markOf(u"a.jpg"_s).state, PhotoMark::State::NotChosen);
}

void SelectionStoreTest::keysDifferingInCaseAreTwoPhotos() {
    SelectionStore store(*m_db);
    // choose compares keys exactly, so three spellings that differ only in case give three rows.
    for (const QString& key : {u"photo.jpg"_s, u"PHOTO.jpg"_s, u"Photo.JPG"_s})
        QVERIFY2(store.choose(key), qPrintable(key));
    QCOMPARE(allRows().size(), 3);
    // PHOTO.jpg gets a requirement row after its selection row, so its mark keeps the file name as
    // caption and rowsOf counts 2.
    addRows(u"PHOTO.jpg"_s, {u"放大"_s});
    QCOMPARE(store.markOf(u"PHOTO.jpg"_s).caption, u"PHOTO.jpg"_s); // its selection row came first
    QCOMPARE(store.allMarks().size(), 3);
    QCOMPARE(store.rowsOf(u"PHOTO.jpg"_s).size(), std::size_t(2));

    // Dropping photo.jpg removes only its own single row. The two other spellings stay chosen.
    QCOMPARE(store.drop(u"photo.jpg"_s).size(), std::size_t(1));
    QCOMPARE(store.chosenKeys(), (QStringList{u"PHOTO.jpg"_s, u"Photo.JPG"_s}));
}

void SelectionStoreTest::keysMatchTheirFileWhereOnlyCaseDiffers_data() {
    // A stored key is renamed to a file only when no file matches it exactly and exactly one
    // matches ignoring ASCII case. In every other case it is left alone.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("keysAfter");

    QTest::newRow("one file, other case")
        << QStringList{u"img_01.jpg"_s} << QStringList{u"IMG_01.JPG"_s} << QStringList{u"img_01.jpg"_s};
    QTest::newRow("exact key stays") << QStringList{u"a.jpg"_s, u"A.jpg"_s} << QStringList{u"A.jpg"_s}
                                     << QStringList{u"A.jpg"_s};
    QTest::newRow("several files match: left alone")
        << QStringList{u"a.jpg"_s, u"A.jpg"_s} << QStringList{u"a.JPG"_s} << QStringList{u"a.JPG"_s};
    QTest::newRow("no file: left alone")
        << QStringList{u"b.jpg"_s} << QStringList{u"gone.jpg"_s} << QStringList{u"gone.jpg"_s};
    QTest::newRow("only ASCII letters fold")
        << QStringList{u"é.jpg"_s} << QStringList{u"É.jpg"_s} << QStringList{u"É.jpg"_s};
}

void SelectionStoreTest::keysMatchTheirFileWhereOnlyCaseDiffers() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, keysAfter);
    // Each stored key gets a selection row, a requirement row and a comment, so a rename must
    // carry all three.
    Query comments(*m_db, u"select * from miaoshu"_s);
    comments.open();
    for (const QString& key : stored) {
        addRows(key, {std::nullopt, u"相册"_s});
        comments.append();
        comments.setText(u"pic"_s, key);
        comments.setText(u"miaoshu"_s, u"逆光"_s);
        comments.post();
    }
    SelectionStore store(*m_db);
    // matchKeysToFiles takes the folder's file names and renames keys in place through the store.
    store.matchKeysToFiles(files);
    QCOMPARE(store.chosenKeys(), keysAfter);
    // The photographer's comment follows its photo.
    QCOMPARE(test::rowsOf(*m_db, u"select pic from miaoshu"_s).first().value(u"pic"_s).toString(),
             keysAfter.first());
    // Every row of the photo went with it.
    QCOMPARE(store.rowsOf(keysAfter.first()).size(), std::size_t(2));
}

namespace {

// Appends one miaoshu row whose pic column names the photo the comment belongs to.
void addComment(Connection& db, const QString& key, const QString& text) {
    Query comment(db, u"select * from miaoshu"_s);
    comment.open();
    comment.append();
    comment.setText(u"pic"_s, key);
    comment.setText(u"miaoshu"_s, text);
    comment.post();
}

} // namespace

void SelectionStoreTest::renameMovesEveryRowAndComment() {
    addRows(u"c.jpg"_s, {std::nullopt, u"放大"_s, u"相册"_s});
    addRows(u"a.jpg"_s, {std::nullopt});
    addComment(*m_db, u"c.jpg"_s, u"光线很好"_s);
    addComment(*m_db, u"a.jpg"_s, u"闭眼"_s);
    SelectionStore store(*m_db);

    // The count returned covers pic and miaoshu rows together: three pic rows and one comment for
    // c.jpg give 4. The rows and comment of a.jpg are untouched.
    QCOMPARE(store.renamePhoto(u"c.jpg"_s, u"1.jpg"_s), 4);

    QCOMPARE(store.rowsOf(u"c.jpg"_s).size(), std::size_t(0));
    QCOMPARE(store.rowsOf(u"1.jpg"_s).size(), std::size_t(3));
    QCOMPARE(test::rowsOf(*m_db, u"select fname, dalei from pic where dalei is not null order by id"_s),
             (QList<QVariantMap>{{{u"fname"_s, u"1.jpg"_s}, {u"dalei"_s, u"放大"_s}},
                                 {{u"fname"_s, u"1.jpg"_s}, {u"dalei"_s, u"相册"_s}}}));
    QCOMPARE(store.rowsOf(u"a.jpg"_s).size(), std::size_t(1));
    QCOMPARE(test::rowsOf(*m_db, u"select pic, miaoshu from miaoshu order by id"_s),
             (QList<QVariantMap>{{{u"pic"_s, u"1.jpg"_s}, {u"miaoshu"_s, u"光线很好"_s}},
                                 {{u"pic"_s, u"a.jpg"_s}, {u"miaoshu"_s, u"闭眼"_s}}}));
}

void SelectionStoreTest::renameThatCannotBeStoredMovesNothing() {
    addRows(u"c.jpg"_s, {std::nullopt, u"放大"_s});
    addComment(*m_db, u"c.jpg"_s, u"光线很好"_s);
    const auto before = allRows();
    SelectionStore store(*m_db);
    // fname holds 50 characters, miaoshu.pic 150: the second row of pic is refused after the first
    // was written, and the comment never moves.
    const QString tooLong = QString(60, u'x') + u".jpg"_s;
    QVERIFY_THROWS_EXCEPTION(std::exception, store.renamePhoto(u"c.jpg"_s, tooLong));
    // The listing equals the one from before, so even the pic row written before the refusal is
    // undone.
    QCOMPARE(allRows(), before);
    QCOMPARE(test::rowsOf(*m_db, u"select pic from miaoshu"_s),
             (QList<QVariantMap>{{{u"pic"_s, u"c.jpg"_s}}}));
}

QTEST_GUILESS_MAIN(SelectionStoreTest)
#include "tst_selectionstore.moc"
