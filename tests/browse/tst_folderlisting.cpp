// Listing a customer folder, naming the customer from it, shuffling, and loading it.
#include "HostileFiles.h"
#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "browse/FolderListing.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/SelectionDatabase.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

// Each private slot is one Qt Test case; a slot ending in _data fills a table of rows, and the
// slot of the same name without the suffix runs once per row, reading the columns with QFETCH.
class FolderListingTest : public QObject {
    Q_OBJECT

private slots:
    void splitFolderName_data();
    void splitFolderName();
    void listsJpegFilesOnly();
    void unreadableFolderIsAnError();
    void shuffleIsAPermutation_data();
    void shuffleIsAPermutation();
    void shuffleIsUniform();
};

void FolderListingTest::splitFolderName_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");

    QTest::newRow("number-name") << u"123-abc"_s << u"123"_s << u"abc"_s;
    // Only the first hyphen splits: for a-b-c the number is a, and everything after it, further
    // hyphens included, is the name.
    QTest::newRow("first hyphen only") << u"a-b-c"_s << u"a"_s << u"b-c"_s;
    QTest::newRow("no hyphen") << u"张小丽"_s << QString() << u"张小丽"_s;
    QTest::newRow("chinese") << u"139019999869-张小丽"_s << u"139019999869"_s << u"张小丽"_s;
    // An empty side of the hyphen, the number here and the name in the next row, must compare
    // equal to an empty QString.
    QTest::newRow("leading hyphen") << u"-张"_s << QString() << u"张"_s;
    QTest::newRow("trailing hyphen") << u"139-"_s << u"139"_s << QString();
}

void FolderListingTest::splitFolderName() {
    QFETCH(QString, folder);
    QFETCH(QString, number);
    QFETCH(QString, name);
    const CustomerName customer = FolderListing::splitFolderName(folder);
    QCOMPARE(customer.number, number);
    QCOMPARE(customer.name, name);
}

void FolderListingTest::listsJpegFilesOnly() {
    QTemporaryDir dir;
    // Of these nine files only b, A.JPG, c.Jpg and a2 qualify: case does not matter, but .jpeg,
    // .png, a further extension after .jpg and names starting with a dot are left out.
    for (const QString& name : {u"b.jpg"_s, u"A.JPG"_s, u"c.Jpg"_s, u"d.jpeg"_s, u"e.png"_s, u".hidden.jpg"_s,
                                u"ImageTag.dll"_s, u"f.jpg.txt"_s, u"a2.jpg"_s})
        test::writeFile(dir.filePath(name), "x");
    // A folder whose name ends in .jpg must not be taken for a photo.
    QVERIFY(QDir(dir.path()).mkdir(u"folder.jpg"_s));
    // Only names that lead to a regular file: a pipe or a device would block or never end.
    test::makePipe(dir.filePath(u"x.jpg"_s));
    QVERIFY(QFile::link(dir.filePath(u"x.jpg"_s), dir.filePath(u"x1.jpg"_s)));
    QVERIFY(QFile::link(u"/dev/zero"_s, dir.filePath(u"x2.jpg"_s)));
    // Links are followed to what they name: b2.jpg ends at a regular file and is listed under its
    // own name, while x1.jpg and x2.jpg end at a pipe and a device and are left out.
    QVERIFY(QFile::link(dir.filePath(u"b.jpg"_s), dir.filePath(u"b2.jpg"_s)));
    // The expected list fixes the order as well as the content, so the listing's sort is checked
    // too.
    QCOMPARE(FolderListing::photoNames(dir.path()),
             (QStringList{u"A.JPG"_s, u"a2.jpg"_s, u"b.jpg"_s, u"b2.jpg"_s, u"c.Jpg"_s}));

    // An existing but empty folder gives an empty list, not an error.
    QTemporaryDir empty;
    QVERIFY(FolderListing::photoNames(empty.path()).isEmpty());
}

void FolderListingTest::unreadableFolderIsAnError() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"gone"_s);
    // A folder that does not exist must throw Error, and the message must carry the path in native
    // separators so a user can see which folder could not be read.
    try {
        FolderListing::photoNames(missing);
        QFAIL("listed a folder that is not there");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(missing)), qPrintable(error.message()));
    }
}

void FolderListingTest::shuffleIsAPermutation_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
    // Six-digit zero padding keeps all 150,000 names distinct, since the highest index, 149999,
    // still fits in six digits.
    QTest::newRow("past 100,000") << 150000;
}

void FolderListingTest::shuffleIsAPermutation() {
    QFETCH(int, count);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << u"IMG_%1.jpg"_s.arg(i, 6, 10, QChar(u'0'));
    const QStringList shuffled = FolderListing::shuffled(names);
    QCOMPARE(shuffled.size(), names.size());
    // Equal sizes of list and set prove that no name came out twice; equal sets then prove that
    // the result is a permutation of the input.
    QCOMPARE(QSet<QString>(shuffled.begin(), shuffled.end()).size(), names.size());
    QCOMPARE(QSet<QString>(shuffled.begin(), shuffled.end()), QSet<QString>(names.begin(), names.end()));
    // Only large lists must come out in a changed order: with more than 1000 names a fair shuffle
    // keeps the input order with chance 1 in count factorial, while for three names that happens
    // one time in six.
    if (count > 1000)
        QVERIFY(shuffled != names);
}

void FolderListingTest::shuffleIsUniform() {
    // All 6 orders of 3 names, each about 1/6 of 60,000 draws. The bound is wide (about 6
    // standard deviations) so that the test fails on a biased shuffle, not on chance.
    std::mt19937_64 generator(20261212);
    std::map<QString, int> counts;
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        QStringList names{u"a"_s, u"b"_s, u"c"_s};
        // Passing the generator in makes all 60,000 draws repeatable from its fixed seed.
        FolderListing::shuffle(names, generator);
        ++counts[names.join(QString())];
    }
    QCOMPARE(int(counts.size()), 6);
    for (const auto& [order, n] : counts)
        QVERIFY2(std::abs(n - draws / 6) < 550, qPrintable(u"%1: %2"_s.arg(order).arg(n)));
}

QTEST_GUILESS_MAIN(FolderListingTest)
#include "tst_folderlisting.moc"
