// A photo folder gets its ImageTag.dll from the template, and never loses an existing one.
#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionDatabase.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SelectionDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void folderWithoutFileGetsACopyOfTheTemplate();
    void existingFileIsNeverReplaced();
    void readOnlyFolderGivesClearError();
    void missingTemplateGivesClearError();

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

    Connection db;
    SelectionDatabase::open(db, photos.path(), templatePath());
    const QString file = SelectionDatabase::fileIn(photos.path());
    QCOMPARE(db.filePath(), file);
    QCOMPARE(contentOf(file), contentOf(templatePath()));
    // Only the database is new in the folder: no temporary file is left behind.
    QStringList entries = QDir(photos.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    entries.sort();
    QCOMPARE(entries, (QStringList{u"IMG_0001.jpg"_s, u"ImageTag.dll"_s}));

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
    db.close();
    const QByteArray before = contentOf(SelectionDatabase::fileIn(photos.path()));

    SelectionDatabase::open(db, photos.path(), templatePath());
    QCOMPARE(contentOf(SelectionDatabase::fileIn(photos.path())), before);
    pic.reopen();
    QCOMPARE(pic.rowCount(), 1);

    // Not even by a file that only looks like a database.
    QTemporaryDir other;
    const QString odd = test::writeFile(SelectionDatabase::fileIn(other.path()), "something else");
    SelectionDatabase::ensureIn(other.path(), templatePath());
    QCOMPARE(contentOf(odd), QByteArray("something else"));
}

void SelectionDatabaseTest::readOnlyFolderGivesClearError() {
    QTemporaryDir photos;
    test::writeFile(photos.filePath(u"a.jpg"_s), "x");
    test::ReadOnlyFolder readOnly(photos.path());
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
        SelectionDatabase::ensureIn(photos.path(), photos.filePath(u"no-such-template.dll"_s));
        QFAIL("created a selection database without a template");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"模板"_s), qPrintable(error.message()));
    }
    QCOMPARE(QDir(photos.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

QTEST_GUILESS_MAIN(SelectionDatabaseTest)
#include "tst_selectiondatabase.moc"
