// Batch renaming: the refusals before the run, the names in list order, and the choices and
// comments that follow each file only when it was renamed.
#include "TestSupport.h"
#include "browse/PhotoRenamer.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/SelectionStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

// Registers the Naming enum with Qt's metatype system so QTest::addColumn and QFETCH can carry it
// as a column of the data-driven refusal test.
Q_DECLARE_METATYPE(tarvolin::browse::PhotoRenamer::Naming)

namespace {

// Expected refusal texts, compared character for character with what PhotoRenamer::refusal
// returns, so any change of wording in the renamer must be mirrored here.
const QString NumberRefusal = u"不能反复用数字命名，只能用一次，请选择用前缀命名。"_s;
const QString PrefixRefusal = u"请重新输入一个前缀名，该前缀名已经用过了。"_s;

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected photo content instead of stopping the test.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every test function gets a fresh program folder, photo folder and database copy from init, and
// cleanup tears them down again.
class PhotoRenamerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusal_data();
    void refusal();
    void newNames();
    void renamesInListOrderAndRowsFollow();
    void failedRenameKeepsItsRowsAndTheRunGoesOn_data();
    void failedRenameKeepsItsRowsAndTheRunGoesOn();

private:
    void addPhoto(const QString& name);
    void addRow(const QString& key, const std::optional<QString>& category);
    void addComment(const QString& key, const QString& text);
    QStringList keysOf(const QString& sql);

    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<QTemporaryDir> m_photos;
    std::unique_ptr<data::Connection> m_db;
};

// The connection opens a copy of the selection template inside the new program folder, so rows
// added by one test never reach another.
void PhotoRenamerTest::init() {
    m_program = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    m_db =
        std::make_unique<data::Connection>(test::copySelectionTemplate(*m_program, u"ImageTag-work.dll"_s));
}

// Resets in the reverse order of creation, so the connection is closed before the temporary
// folders are removed.
void PhotoRenamerTest::cleanup() {
    m_db.reset();
    m_photos.reset();
    m_program.reset();
}

// Each photo's content is "photo " plus its original name, so after a run the content shows which
// file ended up under each new name.
void PhotoRenamerTest::addPhoto(const QString& name) {
    test::writeFile(m_photos->filePath(name), "photo " + name.toUtf8());
}

// Appends one pic row keyed by file name, with an optional category. Several rows may share a key,
// which is how the tests check that every row of a renamed file follows it.
void PhotoRenamerTest::addRow(const QString& key, const std::optional<QString>& category) {
    data::Query pic(*m_db, u"select * from pic"_s);
    pic.open();
    pic.append();
    pic.setText(u"fname"_s, key);
    pic.setText(u"dalei"_s, category);
    pic.post();
}

// Appends a miaoshu row whose pic column names the photo, so the tests can check that comments
// follow a rename.
void PhotoRenamerTest::addComment(const QString& key, const QString& text) {
    data::Query comment(*m_db, u"select * from miaoshu"_s);
    comment.open();
    comment.append();
    comment.setText(u"pic"_s, key);
    comment.setText(u"miaoshu"_s, text);
    comment.post();
}

// Collects the first column of each result row, in the query's order, so sql should select just
// the one key column.
QStringList PhotoRenamerTest::keysOf(const QString& sql) {
    QStringList keys;
    for (const QVariantMap& row : test::rowsOf(*m_db, sql))
        keys << row.first().toString();
    return keys;
}

void PhotoRenamerTest::refusal_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<PhotoRenamer::Naming>("naming");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("message");
    const auto numbers = PhotoRenamer::Naming::Numbers;
    const auto prefix = PhotoRenamer::Naming::Prefix;
    QTest::newRow("numbers over 1.JPG")
        << QStringList{u"a.jpg"_s, u"1.JPG"_s} << numbers << u""_s << NumberRefusal;
    QTest::newRow("numbers over 3.jpg") << QStringList{u"3.jpg"_s} << numbers << u""_s << NumberRefusal;
    QTest::newRow("numbers over 2.jpg only")
        << QStringList{u"2.jpg"_s, u"b.jpg"_s} << numbers << u""_s << QString();
    QTest::newRow("prefix AB over ab1.jpg")
        << QStringList{u"ab1.jpg"_s} << prefix << u"AB"_s << PrefixRefusal;
    QTest::newRow("prefix AB over ab2.jpg") << QStringList{u"ab2.jpg"_s} << prefix << u"AB"_s << QString();
    QTest::newRow("empty prefix over 1.jpg") << QStringList{u"1.jpg"_s} << prefix << u""_s << PrefixRefusal;
    QTest::newRow("empty prefix over 3.jpg") << QStringList{u"3.jpg"_s} << prefix << u""_s << QString();
    // A prefix containing a path separator gets its own message rather than either refusal above.
    QTest::newRow("prefix naming a folder") << QStringList{u"a.jpg"_s} << prefix << u"../张三#"_s
                                            << u"前缀名里不能有“/”或“\\”，请重新输入一个前缀名。"_s;
    // An empty list is never refused.
    QTest::newRow("nothing listed") << QStringList{} << numbers << u""_s << QString();
}

void PhotoRenamerTest::refusal() {
    QFETCH(QStringList, names);
    QFETCH(PhotoRenamer::Naming, naming);
    QFETCH(QString, prefix);
    QFETCH(QString, message);
    // QCOMPARE treats a null and an empty QString as equal, so the allowed rows only need refusal
    // to return empty text.
    QCOMPARE(PhotoRenamer::refusal(names, naming, prefix), message);
}

// newName takes a zero-based index. Index 0 with numbers gives 1.jpg, and index 11 with a prefix
// gives the prefix followed by 12.jpg. With an empty prefix it gives bare numbers, so index 1
// yields 2.jpg. Every result here ends in lowercase .jpg.
void PhotoRenamerTest::newNames() {
    QCOMPARE(PhotoRenamer::newName(0, PhotoRenamer::Naming::Numbers, u"张三#"_s), u"1.jpg"_s);
    QCOMPARE(PhotoRenamer::newName(11, PhotoRenamer::Naming::Prefix, u"张三#"_s), u"张三#12.jpg"_s);
    QCOMPARE(PhotoRenamer::newName(1, PhotoRenamer::Naming::Prefix, u""_s), u"2.jpg"_s);
}

// Three of four photos are listed out of name order (c, a, B.JPG). The unlisted d.jpg must keep
// both its name and its row.
void PhotoRenamerTest::renamesInListOrderAndRowsFollow() {
    for (const QString& name : {u"a.jpg"_s, u"B.JPG"_s, u"c.jpg"_s, u"d.jpg"_s})
        addPhoto(name);
    // c.jpg has two pic rows and a comment, a.jpg one row and B.JPG none, so a file without any
    // rows must rename too.
    addRow(u"c.jpg"_s, std::nullopt);
    addRow(u"c.jpg"_s, u"放大"_s);
    addRow(u"a.jpg"_s, std::nullopt);
    addRow(u"d.jpg"_s, std::nullopt);
    addComment(u"c.jpg"_s, u"光线很好"_s);
    data::SelectionStore store(*m_db);

    // Numbers naming ignores the prefix, which is left empty here.
    const auto failures = PhotoRenamer::rename(m_photos->path(), store, {u"c.jpg"_s, u"a.jpg"_s, u"B.JPG"_s},
                                               PhotoRenamer::Naming::Numbers, {});

    QVERIFY(failures.isEmpty());
    // The place in the list sets the number: c.jpg becomes 1.jpg, a.jpg 2.jpg, and B.JPG 3.jpg
    // with a lowercase extension.
    QCOMPARE(contentOf(m_photos->filePath(u"1.jpg"_s)), QByteArray("photo c.jpg"));
    QCOMPARE(contentOf(m_photos->filePath(u"2.jpg"_s)), QByteArray("photo a.jpg"));
    QCOMPARE(contentOf(m_photos->filePath(u"3.jpg"_s)), QByteArray("photo B.JPG"));
    // Only the three new names and the untouched d.jpg remain, so no old file was left behind.
    QCOMPARE(QDir(m_photos->path()).entryList(QDir::Files, QDir::Name),
             (QStringList{u"1.jpg"_s, u"2.jpg"_s, u"3.jpg"_s, u"d.jpg"_s}));
    // Ordered by id, each row keeps its place: both c.jpg rows now read 1.jpg, the a.jpg row reads
    // 2.jpg, and d.jpg is unchanged.
    QCOMPARE(keysOf(u"select fname from pic order by id"_s),
             (QStringList{u"1.jpg"_s, u"1.jpg"_s, u"2.jpg"_s, u"d.jpg"_s}));
    // The comment moved with its photo to 1.jpg.
    QCOMPARE(keysOf(u"select pic from miaoshu"_s), QStringList{u"1.jpg"_s});
}

void PhotoRenamerTest::failedRenameKeepsItsRowsAndTheRunGoesOn_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    // The second file's new name is taken by a photo that was not selected.
    QTest::newRow("new name exists") << u"p"_s << false << u"文件夹里已经有“p2.jpg”"_s;
    // In this case b.jpg's write permissions are removed before the run.
    QTest::newRow("read-only file") << u"q"_s << true << u"文件是只读的"_s;
    // The name fits the file system but not the selection database: the file is named back.
    QTest::newRow("rows cannot take the name") << QString(47, u'x') << false << u"选片记录无法改名"_s;
}

// In every row only b.jpg fails. Its content, both of its pic rows and its comment keep the old
// key, and the unselected p2.jpg stays untouched.
void PhotoRenamerTest::failedRenameKeepsItsRowsAndTheRunGoesOn() {
    QFETCH(QString, prefix);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s, u"p2.jpg"_s, u"c.jpg"_s})
        addPhoto(name);
    // Leaves only owner and group read bits; QVERIFY fails the row if the file system refuses the
    // change.
    if (readOnly)
        QVERIFY(QFile::setPermissions(m_photos->filePath(u"b.jpg"_s), QFile::ReadOwner | QFile::ReadGroup));
    // The new name of b.jpg alone, 47 x + "1.jpg", is longer than the 50 characters of fname.
    const QStringList names =
        prefix.size() > 40 ? QStringList{u"b.jpg"_s} : QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s};
    // Rows exist only for b.jpg and p2.jpg, so the table checks below show b.jpg's rows untouched
    // by its failure.
    addRow(u"b.jpg"_s, std::nullopt);
    addRow(u"b.jpg"_s, u"相册"_s);
    addRow(u"p2.jpg"_s, std::nullopt);
    addComment(u"b.jpg"_s, u"闭眼"_s);
    data::SelectionStore store(*m_db);

    const auto failures =
        PhotoRenamer::rename(m_photos->path(), store, names, PhotoRenamer::Naming::Prefix, prefix);

    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].name, u"b.jpg"_s);
    // contains lets the reason carry more detail than the expected phrase, and QVERIFY2 prints the
    // whole reason when it does not match.
    QVERIFY2(failures[0].reason.contains(reason), qPrintable(failures[0].reason));
    // In the database row this shows the file was named back after its rows refused the new name.
    QCOMPARE(contentOf(m_photos->filePath(u"b.jpg"_s)), QByteArray("photo b.jpg"));
    QCOMPARE(keysOf(u"select fname from pic order by id"_s),
             (QStringList{u"b.jpg"_s, u"b.jpg"_s, u"p2.jpg"_s}));
    QCOMPARE(keysOf(u"select pic from miaoshu"_s), QStringList{u"b.jpg"_s});
    QCOMPARE(contentOf(m_photos->filePath(u"p2.jpg"_s)), QByteArray("photo p2.jpg"));
    // Numbering keeps b.jpg's place even though it failed: a.jpg gets prefix+1 and c.jpg prefix+3.
    if (names.size() == 3) {
        // The run went on past the failure.
        QCOMPARE(contentOf(m_photos->filePath(prefix + u"1.jpg"_s)), QByteArray("photo a.jpg"));
        QCOMPARE(contentOf(m_photos->filePath(prefix + u"3.jpg"_s)), QByteArray("photo c.jpg"));
    }
}

QTEST_GUILESS_MAIN(PhotoRenamerTest)
#include "tst_photorenamer.moc"
