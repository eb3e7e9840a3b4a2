// A photo folder gets its ImageTag.dll from the template, and never loses an existing one.
#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/JetDatabaseError.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionDatabase.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The beginning of a Jet 4 file as the old Windows program leaves it: a page of 4096 bytes whose
// bytes 4 to 18 name the format.
QByteArray jetFileBytes() {
    QByteArray bytes(4096, '\0');
    bytes[0] = 0x00;
    bytes[1] = 0x01;
    bytes.replace(4, 15, "Standard Jet DB");
    bytes[20] = 0x01; // Jet 4
    // The rest of the page gets varied filler, so comparing all 4096 bytes catches any rewrite
    // after the header.
    for (int i = 24; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

QStringList entriesOf(const QString& folder) {
    // Hidden and system files are included and the list is sorted, so leftover temporary or
    // set-aside files show up and comparisons do not depend on directory order.
    QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    entries.sort();
    return entries;
}

// A SQLite file made by another tool, with the given tables.
QString makeDatabase(const QString& path, const QStringList& statements) {
    {
        // A connection name of its own keeps this apart from other connections. The inner block
        // ends db and every QSqlQuery before removeDatabase, so Qt can drop the connection. Any
        // setup failure stops the run with qFatal.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            if (!query.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"foreign"_s);
    return path;
}

} // namespace

// Tests the static entry points of SelectionDatabase on throwaway photo folders. One program
// folder fixture lives for the whole test case and supplies the template.
class SelectionDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void folderWithoutFileGetsACopyOfTheTemplate();
    void existingFileIsNeverReplaced();
    void readOnlyFolderGivesClearError();
    void missingTemplateGivesClearError();
    void jetFileIsRefusedUntouched();
    void jetFileSetAsideMakesRoomForANewOne_data();
    void jetFileSetAsideMakesRoomForANewOne();
    void onlyAJetFileIsSetAside();
    void unusableFileIsReplacedAndSaid_data();
    void unusableFileIsReplacedAndSaid();
    void missingTablesAndColumnsAreAddedAndSaid();

private:
    QString templatePath() const { return m_program.file(ProgramFolder::SelectionTemplate); }

    test::ProgramFolderFixture m_program;
};

void SelectionDatabaseTest::initTestCase() {
    QVERIFY(m_program.isValid());
}

void SelectionDatabaseTest::folderWithoutFileGetsACopyOfTheTemplate() {
    QTemporaryDir photos;
    test::writeFile(photos.filePath(u"IMG_0001.jpg"_s), "not decoded here");

    // A default Connection has no file until open attaches one. The returned report has no notices
    // when nothing needed to be replaced or repaired.
    Connection db;
    QCOMPARE(SelectionDatabase::open(db, photos.path(), templatePath()).notices, QStringList());
    // fileIn gives the database path inside a photo folder. The new file must equal the template
    // byte for byte.
    const QString file = SelectionDatabase::fileIn(photos.path());
    QCOMPARE(db.filePath(), file);
    QCOMPARE(contentOf(file), contentOf(templatePath()));
    // Only the database is new in the folder: no temporary file is left behind.
    QStringList entries = QDir(photos.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    entries.sort();
    QCOMPARE(entries, (QStringList{u"IMG_0001.jpg"_s, u"ImageTag.dll"_s}));

    // A row written into the copy, while the template's pic table stays empty, shows that the two
    // files are independent.
    Query pic(db, u"select * from pic"_s);
    pic.open();
    pic.append();
    pic.setText(u"fname"_s, u"IMG_0001.jpg"_s);
    pic.post();
    // The template itself stays empty.
    QCOMPARE(contentOf(templatePath()), contentOf(m_program.file(ProgramFolder::SelectionTemplate)));
    Connection templateDb(templatePath());
    Query empty(templateDb, u"select * from pic"_s);
    empty.open();
    QCOMPARE(empty.rowCount(), 0);
}

void SelectionDatabaseTest::existingFileIsNeverReplaced() {
    QTemporaryDir photos;
    Connection db;
    SelectionDatabase::open(db, photos.path(), templatePath());
    Query pic(db, u"select * from pic"_s);
    pic.open();
    pic.append();
    pic.setText(u"fname"_s, u"chosen.jpg"_s);
    pic.post();
    // Closing releases the file, so its bytes can be compared with what the second open leaves
    // behind.
    db.close();
    const QByteArray before = contentOf(SelectionDatabase::fileIn(photos.path()));

    // Opening again on a folder that already has a valid file reports nothing and leaves it byte
    // for byte as it was. pic, still bound to db, sees its row after reopen.
    QCOMPARE(SelectionDatabase::open(db, photos.path(), templatePath()).notices, QStringList());
    QCOMPARE(contentOf(SelectionDatabase::fileIn(photos.path())), before);
    pic.reopen();
    QCOMPARE(pic.rowCount(), 1);

    // Not even by a file that only looks like a database: it is kept under another name.
    QTemporaryDir other;
    // A file under the database name that is not a database at all. ensureIn moves it to a name
    // beginning ImageTag.dll.bad- with its content intact, and exactly one such file appears.
    test::writeFile(SelectionDatabase::fileIn(other.path()), "something else");
    SelectionDatabase::ensureIn(other.path(), templatePath());
    const QStringList kept =
        QDir(other.path()).entryList({u"ImageTag.dll.bad-*"_s}, QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(contentOf(other.filePath(kept.first())), QByteArray("something else"));
}

void SelectionDatabaseTest::readOnlyFolderGivesClearError() {
    QTemporaryDir photos;
    test::writeFile(photos.filePath(u"a.jpg"_s), "x");
    test::ReadOnlyFolder readOnly(photos.path());
    // When the platform cannot deny writes to the folder, the test is skipped rather than passing
    // without checking anything.
    if (!readOnly.isEffective())
        QSKIP("this file system cannot make a folder read-only here");

    try {
        SelectionDatabase::ensureIn(photos.path(), templatePath());
        QFAIL("wrote into a read-only folder");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(photos.path())),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"只读"_s), qPrintable(error.message()));
    }
    QVERIFY(!QFile::exists(SelectionDatabase::fileIn(photos.path())));
}

void SelectionDatabaseTest::missingTemplateGivesClearError() {
    QTemporaryDir photos;
    try {
        // A template path that does not exist is an error, and the folder must stay completely
        // empty, with no partial copy.
        SelectionDatabase::ensureIn(photos.path(), photos.filePath(u"no-such-template.dll"_s));
        QFAIL("created a selection database without a template");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"模板"_s), qPrintable(error.message()));
    }
    QCOMPARE(QDir(photos.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

void SelectionDatabaseTest::jetFileIsRefusedUntouched() {
    QTemporaryDir photos;
    test::writeFile(photos.filePath(u"IMG_0001.jpg"_s), "x");
    const QString jet = test::writeFile(SelectionDatabase::fileIn(photos.path()), jetFileBytes());
    // isJetDatabase must recognise the header that jetFileBytes builds.
    QVERIFY(SelectionDatabase::isJetDatabase(jet));

    Connection db;
    try {
        // open throws JetDatabaseError instead of replacing the file. db stays unattached, the Jet
        // file keeps every byte, and no set-aside or temporary file appears.
        SelectionDatabase::open(db, photos.path(), templatePath());
        QFAIL("opened a Jet database");
    } catch (const JetDatabaseError& error) {
        QCOMPARE(error.filePath(), jet);
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(jet)), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"旧版 Windows 选片程序"_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"无法读取"_s), qPrintable(error.message()));
    }
    QVERIFY(db.filePath().isEmpty());
    QCOMPARE(contentOf(jet), jetFileBytes());
    QCOMPARE(entriesOf(photos.path()), (QStringList{u"IMG_0001.jpg"_s, u"ImageTag.dll"_s}));
}

void SelectionDatabaseTest::jetFileSetAsideMakesRoomForANewOne_data() {
    // Each row lists names already taken and the name the next set-aside must get. The bare .jet
    // comes first, then .jet.2, then .jet.3, skipping any name already present.
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QString>("setAsideAs");
    QTest::newRow("first time") << QStringList() << u"ImageTag.dll.jet"_s;
    QTest::newRow("set aside before") << QStringList{u"ImageTag.dll.jet"_s} << u"ImageTag.dll.jet.2"_s;
    QTest::newRow("twice before") << QStringList{u"ImageTag.dll.jet"_s, u"ImageTag.dll.jet.2"_s}
                                  << u"ImageTag.dll.jet.3"_s;
}

void SelectionDatabaseTest::jetFileSetAsideMakesRoomForANewOne() {
    QFETCH(QStringList, earlier);
    QFETCH(QString, setAsideAs);
    QTemporaryDir photos;
    test::writeFile(SelectionDatabase::fileIn(photos.path()), jetFileBytes());
    for (const QString& name : earlier)
        test::writeFile(photos.filePath(name), name.toUtf8());

    // setAsideJetFile returns the full path it chose. The earlier files keep their own content, so
    // no name is overwritten.
    QCOMPARE(SelectionDatabase::setAsideJetFile(photos.path()), photos.filePath(setAsideAs));
    QCOMPARE(contentOf(photos.filePath(setAsideAs)), jetFileBytes());
    for (const QString& name : earlier)
        QCOMPARE(contentOf(photos.filePath(name)), name.toUtf8());

    Connection db;
    // With the Jet file moved away, open makes a fresh template copy. The folder then holds
    // exactly the earlier files, the new database and the file just set aside.
    SelectionDatabase::open(db, photos.path(), templatePath());
    QCOMPARE(db.filePath(), SelectionDatabase::fileIn(photos.path()));
    QCOMPARE(contentOf(db.filePath()), contentOf(templatePath()));
    Query pic(db, u"select * from pic"_s);
    pic.open();
    QCOMPARE(pic.rowCount(), 0);
    QStringList expected = earlier;
    expected << u"ImageTag.dll"_s << setAsideAs;
    expected.sort();
    QCOMPARE(entriesOf(photos.path()), expected);
}

void SelectionDatabaseTest::onlyAJetFileIsSetAside() {
    QTemporaryDir photos;
    Connection db;
    SelectionDatabase::open(db, photos.path(), templatePath());
    db.close();
    const QByteArray ours = contentOf(SelectionDatabase::fileIn(photos.path()));
    QVERIFY(!SelectionDatabase::isJetDatabase(SelectionDatabase::fileIn(photos.path())));
    // Asked to set aside a file that is not Jet, setAsideJetFile throws Error. It neither renames
    // nor changes the file.
    QVERIFY_THROWS_EXCEPTION(Error, SelectionDatabase::setAsideJetFile(photos.path()));
    QCOMPARE(contentOf(SelectionDatabase::fileIn(photos.path())), ours);
    QCOMPARE(entriesOf(photos.path()), QStringList{u"ImageTag.dll"_s});
}

void SelectionDatabaseTest::unusableFileIsReplacedAndSaid_data() {
    // Each row gives either raw bytes or SQL statements to build the file, names already taken,
    // the expected notice wording and a pattern for the kept file's name.
    QTest::addColumn<QByteArray>("bytes");       // the file's content, when not made by SQL
    QTest::addColumn<QStringList>("statements"); // or a SQLite file with these tables
    QTest::addColumn<QStringList>("earlier");    // names taken in the folder before
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("setAsideAs"); // pattern of the kept file's name; empty: none kept

    // stamp matches the yyyyMMdd-HHmmss form that the "name taken" row uses for the name it
    // plants.
    const QString stamp = u"\\d{8}-\\d{6}"_s;
    // An empty file is replaced without keeping a copy, so setAsideAs is empty for it.
    QTest::newRow("0 bytes") << QByteArray() << QStringList() << QStringList() << u"是空的"_s << QString();
    QTest::newRow("not a database") << QByteArray("PK\x03\x04 some archive") << QStringList() << QStringList()
                                    << u"不是本软件的选片记录文件"_s << u"ImageTag\\.dll\\.bad-"_s + stamp;
    QTest::newRow("other tables") << QByteArray() << QStringList{u"create table orders (no text)"_s}
                                  << QStringList() << u"不是本软件的选片记录文件"_s
                                  << u"ImageTag\\.dll\\.bad-"_s + stamp;
    // A pic table holding only fname still counts as foreign and is set aside.
    QTest::newRow("choice table without its counter")
        << QByteArray() << QStringList{u"create table pic (fname text)"_s} << QStringList()
        << u"不是本软件的选片记录文件"_s << u"ImageTag\\.dll\\.bad-"_s + stamp;
    // Another file set aside in the same second is never replaced.
    QTest::newRow("name taken") << QByteArray("junk") << QStringList()
                                << QStringList{u"ImageTag.dll.bad-"_s +
                                               QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s)}
                                << u"不是本软件的选片记录文件"_s
                                << u"ImageTag\\.dll\\.bad-"_s + stamp + u"(-2)?"_s;
}

void SelectionDatabaseTest::unusableFileIsReplacedAndSaid() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, statements);
    QFETCH(QStringList, earlier);
    QFETCH(QString, notice);
    QFETCH(QString, setAsideAs);
    QTemporaryDir photos;
    const QString file = SelectionDatabase::fileIn(photos.path());
    // With no statements the file is written from bytes. For the "0 bytes" row that means an empty
    // file.
    if (statements.isEmpty())
        test::writeFile(file, bytes);
    else
        makeDatabase(file, statements);
    const QByteArray original = contentOf(file);
    for (const QString& name : earlier)
        test::writeFile(photos.filePath(name), "earlier");

    Connection db;
    // Each case yields exactly one notice with the expected wording, and the database file now
    // equals the template.
    const OpenReport report = SelectionDatabase::open(db, photos.path(), templatePath());
    QCOMPARE(report.notices.size(), 1);
    QVERIFY2(report.notices.first().contains(notice), qPrintable(report.notices.first()));
    QCOMPARE(contentOf(file), contentOf(templatePath()));

    // Choices can be made at once.
    Query pic(db, u"select * from pic"_s);
    // Writing a choice at once shows that the replacement can be used straight away.
    pic.open();
    pic.append();
    pic.setText(u"fname"_s, u"IMG_0001.jpg"_s);
    pic.setText(u"yongtu"_s, u"放大"_s);
    pic.post();

    // This collects every name beginning ImageTag.dll.bad, including names the row planted
    // beforehand. Those planted files must keep their own content.
    const QStringList kept = entriesOf(photos.path()).filter(QRegularExpression(u"^ImageTag\\.dll\\.bad"_s));
    for (const QString& name : earlier)
        QCOMPARE(contentOf(photos.filePath(name)), QByteArray("earlier"));
    if (setAsideAs.isEmpty()) {
        QCOMPARE(kept, QStringList());
        return;
    }
    // Removing the planted names leaves only the file set aside by this open. In "name taken" the
    // pattern allows -2, because the second of the open may or may not match the planted stamp.
    QStringList ours = kept;
    for (const QString& name : earlier)
        ours.removeOne(name);
    QCOMPARE(ours.size(), 1);
    QVERIFY2(QRegularExpression(u"^"_s + setAsideAs + u"$"_s).match(ours.first()).hasMatch(),
             qPrintable(ours.first()));
    // The kept file holds the original bytes, and the notice names it so it can be found.
    QCOMPARE(contentOf(photos.filePath(ours.first())), original);
    QVERIFY2(report.notices.first().contains(ours.first()), qPrintable(report.notices.first()));
}

void SelectionDatabaseTest::missingTablesAndColumnsAreAddedAndSaid() {
    QTemporaryDir photos;
    // pic here lacks xiugai and dalei, and miaoshu is missing entirely. That gives one notice for
    // the table and one for the columns.
    makeDatabase(SelectionDatabase::fileIn(photos.path()),
                 {u"create table pic (id integer primary key autoincrement, fname text, yongtu text)"_s,
                  u"insert into pic (fname, yongtu) values ('IMG_0001.jpg', '放大')"_s,
                  u"create table beizhu (id integer primary key autoincrement, beizhu text)"_s});

    Connection db;
    const OpenReport report = SelectionDatabase::open(db, photos.path(), templatePath());
    QCOMPARE(report.notices.size(), 2);
    QVERIFY2(report.notices.at(0).contains(u"缺少表 miaoshu"_s), qPrintable(report.notices.at(0)));
    // The second notice lists the columns that were added and not fname, which already existed.
    QVERIFY2(report.notices.at(1).contains(u"xiugai"_s) && report.notices.at(1).contains(u"dalei"_s) &&
                 !report.notices.at(1).contains(u"fname"_s),
             qPrintable(report.notices.at(1)));
    // The repair is made in place, so no set-aside file appears.
    QCOMPARE(entriesOf(photos.path()), QStringList{u"ImageTag.dll"_s});

    // The earlier choice is kept, and the added columns take captions within their widths.
    Query pic(db, u"select * from pic"_s);
    pic.open();
    QCOMPARE(pic.rowCount(), 1);
    QCOMPARE(pic.text(u"fname"_s), u"IMG_0001.jpg"_s);
    // The added columns take text. dalei allows 50 characters, so 51 is refused with
    // FieldTooLongError, and cancel discards that edit.
    pic.edit();
    pic.setText(u"dalei"_s, u"精修"_s);
    pic.setText(u"xiugai"_s, u"去痘"_s);
    pic.post();
    pic.reopen();
    QCOMPARE(pic.text(u"dalei"_s), u"精修"_s);
    pic.edit();
    pic.setText(u"dalei"_s, QString(51, u'长'));
    QVERIFY_THROWS_EXCEPTION(FieldTooLongError, pic.post());
    pic.cancel();
    // The missing miaoshu table is created, and it starts empty.
    Query miaoshu(db, u"select * from miaoshu"_s);
    miaoshu.open();
    QCOMPARE(miaoshu.rowCount(), 0);
    // The file is closed, so the next open checks the repaired database from scratch.
    db.close();

    // Once repaired, nothing more to say.
    QCOMPARE(SelectionDatabase::open(db, photos.path(), templatePath()).notices, QStringList());
}

QTEST_GUILESS_MAIN(SelectionDatabaseTest)
#include "tst_selectiondatabase.moc"
