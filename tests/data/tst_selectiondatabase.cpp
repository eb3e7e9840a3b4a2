// A photo folder gets its ImageTag.dll from the template, and never loses an existing one.
#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/JetDatabaseError.h"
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

// The beginning of a Jet 4 file as the old Windows program leaves it: a page of 4096 bytes whose
// bytes 4 to 18 name the format.
QByteArray jetFileBytes() {
    QByteArray bytes(4096, '\0');
    bytes[0] = 0x00;
    bytes[1] = 0x01;
    bytes.replace(4, 15, "Standard Jet DB");
    bytes[20] = 0x01; // Jet 4
    for (int i = 24; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

QStringList entriesOf(const QString& folder) {
    QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    entries.sort();
    return entries;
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
    void jetFileIsRefusedUntouched();
    void jetFileSetAsideMakesRoomForANewOne_data();
    void jetFileSetAsideMakesRoomForANewOne();
    void onlyAJetFileIsSetAside();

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

void SelectionDatabaseTest::jetFileIsRefusedUntouched() {
    QTemporaryDir photos;
    test::writeFile(photos.filePath(u"IMG_0001.jpg"_s), "x");
    const QString jet = test::writeFile(SelectionDatabase::fileIn(photos.path()), jetFileBytes());
    QVERIFY(SelectionDatabase::isJetDatabase(jet));

    Connection db;
    try {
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

    QCOMPARE(SelectionDatabase::setAsideJetFile(photos.path()), photos.filePath(setAsideAs));
    QCOMPARE(contentOf(photos.filePath(setAsideAs)), jetFileBytes());
    for (const QString& name : earlier)
        QCOMPARE(contentOf(photos.filePath(name)), name.toUtf8());

    Connection db;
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
    QVERIFY_THROWS_EXCEPTION(Error, SelectionDatabase::setAsideJetFile(photos.path()));
    QCOMPARE(contentOf(SelectionDatabase::fileIn(photos.path())), ours);
    QCOMPARE(entriesOf(photos.path()), QStringList{u"ImageTag.dll"_s});
}

QTEST_GUILESS_MAIN(SelectionDatabaseTest)
#include "tst_selectiondatabase.moc"
