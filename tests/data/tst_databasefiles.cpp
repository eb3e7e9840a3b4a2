// The database files of the program folder, as the build step lays them out.
#include "TestSupport.h"
#include "data/DatabaseFiles.h"
#include "data/ProgramFolder.h"
#include "data/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

namespace {

// Reads a file with the engine alone, so nothing of our layer hides what is stored.
class RawDatabase {
public:
    // The connection name is derived from the path, so only one RawDatabase per file may exist at
    // a time; the scoped blocks below close one before the next is opened. A failed open is not
    // reported.
    explicit RawDatabase(const QString& path)
        : m_name(u"raw-"_s + path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.open();
    }
    // Passing false fetches the connection without reopening it just to close it, and the
    // connection is then removed under its name.
    ~RawDatabase() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // The handle is looked up by name on each call, so the object itself holds no QSqlDatabase
    // when the destructor removes the connection.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

    QStringList columns(const QString& table) const {
        QSqlQuery query(db());
        query.exec(u"PRAGMA table_info(\"%1\")"_s.arg(table));
        QStringList names;
        while (query.next())
            names << query.value(1).toString();
        return names;
    }
    // Returns the first field of every result row as text; a failed statement gives an empty list.
    QStringList column(const QString& sql) const {
        QSqlQuery query(db());
        query.exec(sql);
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    }
    // Returns whether the engine accepted the statement, which is how the tests see a constraint
    // refusing a write.
    bool exec(const QString& sql) const {
        QSqlQuery query(db());
        return query.exec(sql);
    }

private:
    QString m_name;
};

} // namespace

// The shared folder is laid out once; slots that change files build their own
// ProgramFolderFixture.
class DatabaseFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void everyTableHasItsColumns_data();
    void everyTableHasItsColumns();
    void settingsComeWithTheirRowsAndLists();
    void selectionTemplateIsEmpty();
    void engineRefusesOverLongTextFromAnyWriter();
    void layingOutAgainKeepsTheStudiosData();
    void aFileWithOtherTablesIsReplacedAndKept();

private:
    test::ProgramFolderFixture m_folder;
};

void DatabaseFilesTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY(QFileInfo(m_folder.file(ProgramFolder::EffectTemplateDir)).isDir());
}

// Columns are listed in declared order for each file and table; the print database's pic table is
// the selection pic plus logo.
void DatabaseFilesTest::everyTableHasItsColumns_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");

    const QString settings = ProgramFolder::SettingsDatabase;
    const QString selection = ProgramFolder::SelectionTemplate;
    const QStringList pic{u"id"_s,    u"kehuid"_s, u"fname"_s,  u"yongtu"_s, u"xiugai"_s, u"beizhu"_s,
                          u"dalei"_s, u"drend"_s,  u"member"_s, u"name"_s,   u"namev"_s,  u"qujiandate"_s};
    QTest::newRow("ths") << settings << u"ths"_s << QStringList{u"w"_s, u"h"_s, u"luan"_s};
    QTest::newRow("dir1path") << settings << u"dir1path"_s << QStringList{u"id"_s, u"dir1path"_s, u"dir1"_s};
    QTest::newRow("yongtu") << settings << u"yongtu"_s << QStringList{u"id"_s, u"yongtu"_s};
    QTest::newRow("asize") << settings << u"asize"_s << QStringList{u"id"_s, u"asize"_s};
    QTest::newRow("xiupian") << settings << u"xiupian"_s << QStringList{u"id"_s, u"xiangmu"_s};
    QTest::newRow("gs") << settings << u"gs"_s << QStringList{u"ID"_s, u"GSname"_s, u"GStel"_s, u"addr"_s};
    QTest::newRow("pic") << selection << u"pic"_s << pic;
    QTest::newRow("miaoshu") << selection << u"miaoshu"_s
                             << QStringList{u"id"_s, u"pic"_s, u"miaoshu"_s, u"sheyingshi"_s, u"adate"_s};
    QTest::newRow("beizhu") << selection << u"beizhu"_s << QStringList{u"id"_s, u"beizhu"_s};
    QTest::newRow("print pic") << ProgramFolder::PrintDatabase << u"pic"_s << (pic + QStringList{u"logo"_s});
    QTest::newRow("xiaoguo") << ProgramFolder::EffectCatalogue << u"xiaoguo"_s
                             << QStringList{u"id"_s, u"pic"_s, u"miaoshu"_s, u"wenjian"_s};
    QTest::newRow("catalogue pic") << ProgramFolder::EffectCatalogue << u"pic"_s
                                   << QStringList{u"indexid"_s, u"pic"_s};
}

// Comparing whole lists means a missing, extra or reordered column fails the row.
void DatabaseFilesTest::everyTableHasItsColumns() {
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    RawDatabase db(m_folder.file(file));
    QCOMPARE(db.columns(table), columns);
}

void DatabaseFilesTest::settingsComeWithTheirRowsAndLists() {
    RawDatabase db(m_folder.file(ProgramFolder::SettingsDatabase));
    // Each of these tables holds exactly one row, so count(*) comes back as the single text "1".
    for (const QString& oneRow : {u"ths"_s, u"dir1path"_s, u"gs"_s})
        QCOMPARE(db.column(u"SELECT count(*) FROM "_s + oneRow), QStringList{u"1"_s});
    QCOMPARE(db.column(u"SELECT luan FROM ths"_s), QStringList{u"0"_s});
    QCOMPARE(db.column(u"SELECT dir1 FROM dir1path"_s), QStringList{u"0"_s});

    // contains is used rather than equality, so the lists may carry more entries than these.
    const QStringList categories = db.column(u"SELECT yongtu FROM yongtu"_s);
    for (const QString& expected : {u"放大"_s, u"相册"_s, u"摆台"_s, u"水晶"_s, u"写真集"_s})
        QVERIFY2(categories.contains(expected), qPrintable(expected));
    const QStringList sizes = db.column(u"SELECT asize FROM asize"_s);
    for (const QString& expected :
         {u"5寸"_s, u"6寸"_s, u"7寸"_s, u"8寸"_s, u"10寸"_s, u"12寸"_s, u"16寸"_s, u"24寸"_s})
        QVERIFY2(sizes.contains(expected), qPrintable(expected));
    const QStringList retouch = db.column(u"SELECT xiangmu FROM xiupian"_s);
    for (const QString& expected : {u"去痘"_s, u"瘦脸"_s, u"美白"_s, u"换背景"_s})
        QVERIFY2(retouch.contains(expected), qPrintable(expected));
}

void DatabaseFilesTest::selectionTemplateIsEmpty() {
    RawDatabase db(m_folder.file(ProgramFolder::SelectionTemplate));
    for (const QString& table : {u"pic"_s, u"miaoshu"_s, u"beizhu"_s})
        QCOMPARE(db.column(u"SELECT count(*) FROM "_s + table), QStringList{u"0"_s});
    // Rollback journal, so the file works on a network share.
    QCOMPARE(db.column(u"PRAGMA journal_mode"_s), QStringList{u"delete"_s});
}

// The test works on a copy in a temporary directory, so the shared template stays empty for the
// other slots.
void DatabaseFilesTest::engineRefusesOverLongTextFromAnyWriter() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"ImageTag.dll"_s);
    QVERIFY(QFile::copy(m_folder.file(ProgramFolder::SelectionTemplate), file));
    RawDatabase db(file);
    // Fifty characters in fname are accepted. Because RawDatabase bypasses the program's own
    // layer, any refusal below comes from the engine itself.
    QVERIFY(db.exec(u"INSERT INTO pic (fname) VALUES ('%1')"_s.arg(QString(50, u'x'))));
    // Fifty-one characters are refused, and the whole insert fails, so no second row appears.
    QVERIFY(!db.exec(u"INSERT INTO pic (fname, dalei) VALUES ('%1', 'x')"_s.arg(QString(51, u'x'))));
    // 256 characters in xiugai are refused. The update would touch the one stored row, which keeps
    // its NULL as checked next.
    QVERIFY(!db.exec(u"UPDATE pic SET xiugai = '%1'"_s.arg(QString(256, u'x'))));
    QCOMPARE(db.column(u"SELECT count(*) FROM pic WHERE xiugai IS NULL"_s), QStringList{u"1"_s});
}

void DatabaseFilesTest::layingOutAgainKeepsTheStudiosData() {
    test::ProgramFolderFixture folder;
    {
        // The inner scope closes this raw connection before createProgramFolder runs and before a
        // second RawDatabase takes the same connection name.
        RawDatabase db(folder.file(ProgramFolder::SettingsDatabase));
        QVERIFY(db.exec(u"UPDATE gs SET GSname = '丽人影楼'"_s));
    }
    // Laying out again over a file that already matches keeps it: the studio name survives and no
    // .old copy is made.
    DatabaseFiles::createProgramFolder(folder.path());
    RawDatabase db(folder.file(ProgramFolder::SettingsDatabase));
    QCOMPARE(db.column(u"SELECT GSname FROM gs"_s), QStringList{u"丽人影楼"_s});
    QVERIFY(!QFile::exists(folder.file(ProgramFolder::SettingsDatabase + u".old"_s)));
}

void DatabaseFilesTest::aFileWithOtherTablesIsReplacedAndKept() {
    test::ProgramFolderFixture folder;
    const QString file = folder.file(ProgramFolder::PrintDatabase);
    {
        RawDatabase db(file);
        // An extra table makes the file differ from the print schema.
        QVERIFY(db.exec(u"CREATE TABLE stray (x)"_s));
    }
    QVERIFY(!DatabaseFiles::matchesSchema(Schema::print(), file));
    // The mismatching file is replaced by one that matches, and the previous file is kept beside
    // it with the .old suffix.
    DatabaseFiles::createProgramFolder(folder.path());
    QVERIFY(DatabaseFiles::matchesSchema(Schema::print(), file));
    QVERIFY(QFile::exists(file + u".old"_s));
}

QTEST_GUILESS_MAIN(DatabaseFilesTest)
#include "tst_databasefiles.moc"
