// The work folder "photo" of the program folder: emptied by name inside itself only.
#include "TestSupport.h"
#include "platform/Error.h"
#include "tools/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using tools::WorkFolder;

class WorkFolderTest : public QObject {
    Q_OBJECT

private slots:
    void emptiesOnlyItsOwnFilesAndLinks();
    void aLinkInPlaceOfTheFolderIsRefused();
    void listsJpegFilesInNameOrder();
};

// Fills photo with a JPEG, a text file, a subfolder with a file, a link to a file and a link to a
// folder. Both link targets lie in a second temporary folder.
void WorkFolderTest::emptiesOnlyItsOwnFilesAndLinks() {
    QTemporaryDir program;
    QTemporaryDir outside;
    const QString precious = test::writeFile(outside.filePath(u"precious.jpg"_s), "keep me");
    const QString photo = program.filePath(u"photo"_s);
    test::writeFile(photo + u"/3.jpg"_s, "old");
    test::writeFile(photo + u"/notes.txt"_s, "old");
    test::writeFile(photo + u"/inner/kept.jpg"_s, "inner");
    QVERIFY(QFile::link(precious, photo + u"/link.jpg"_s));
    QVERIFY(QFile::link(outside.path(), photo + u"/linked folder"_s));
    const QString current = QDir::currentPath();

    WorkFolder work(program.path());
    QVERIFY(work.empty());

    // Only the subfolder remains: both files and both links go, and the links' targets stay.
    // System is in the filter so that leftover special entries would show as well.
    QCOMPARE(QDir(photo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{u"inner"_s});
    QVERIFY(QFile::exists(photo + u"/inner/kept.jpg"_s));
    QVERIFY(QFile::exists(precious));
    // Emptying must leave the process's current directory where it was.
    QCOMPARE(QDir::currentPath(), current);
}

void WorkFolderTest::aLinkInPlaceOfTheFolderIsRefused() {
    QTemporaryDir program;
    QTemporaryDir outside;
    const QString precious = test::writeFile(outside.filePath(u"0.jpg"_s), "keep me");
    // Here photo itself is a link to the outside folder. Construction throws, and nothing behind
    // the link is removed.
    QVERIFY(QFile::link(outside.path(), program.filePath(u"photo"_s)));
    QVERIFY_THROWS_EXCEPTION(Error, WorkFolder{program.path()});
    QVERIFY(QFile::exists(precious));
}

void WorkFolderTest::listsJpegFilesInNameOrder() {
    QTemporaryDir program;
    WorkFolder work(program.path());
    for (const QString& name : {u"2.jpg"_s, u"10.jpg"_s, u"0.jpg"_s, u"1.JPG"_s, u"11.jpg"_s, u"x.png"_s})
        work.write(name, name.toUtf8());
    QVERIFY(QDir().mkdir(program.filePath(u"photo/5.jpg"_s))); // a folder, not a photo
    // The order is plain string order, so 10 and 11 come before 2. The capitalised .JPG counts;
    // the .png and the folder named 5.jpg do not.
    QCOMPARE(work.jpegNames(), (QStringList{u"0.jpg"_s, u"1.JPG"_s, u"10.jpg"_s, u"11.jpg"_s, u"2.jpg"_s}));
    QCOMPARE(work.read(u"10.jpg"_s), QByteArray("10.jpg"));
    // Reading a folder by a photo's name throws Error.
    QVERIFY_THROWS_EXCEPTION(Error, work.read(u"5.jpg"_s));
}

QTEST_GUILESS_MAIN(WorkFolderTest)
#include "tst_workfolder.moc"
