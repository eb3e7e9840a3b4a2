// The photo path passed by the file association, possibly cut at its spaces.
#include "TestSupport.h"
#include "app/CommandLine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void folderOfThePassedPhoto_data();
    void folderOfThePassedPhoto();

private:
    QTemporaryDir m_dir;
};

void CommandLineTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Both the folder name and the file name contain a space, so the split-argument case has
    // pieces to rejoin.
    test::writeFile(m_dir.filePath(u"13901999986-张 小丽/IMG 0001.jpg"_s), "x");
    test::writeFile(m_dir.filePath(u"plain/a.jpg"_s), "x");
}

void CommandLineTest::folderOfThePassedPhoto_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // relative to the test folder; empty: none

    const QString root = m_dir.path();
    QTest::newRow("no arguments") << QStringList() << QString();
    // A lone blank argument counts as no path.
    QTest::newRow("blank argument") << QStringList{u" "_s} << QString();
    QTest::newRow("one argument") << QStringList{root + u"/plain/a.jpg"_s} << u"plain"_s;
    // The three pieces, each cut at a space, must be rejoined with single spaces into the one
    // photo path, whose folder is returned.
    QTest::newRow("split at every space")
        << QStringList{root + u"/13901999986-张"_s, u"小丽/IMG"_s, u"0001.jpg"_s} << u"13901999986-张 小丽"_s;
    QTest::newRow("quoted, one argument")
        << QStringList{root + u"/13901999986-张 小丽/IMG 0001.jpg"_s} << u"13901999986-张 小丽"_s;
    QTest::newRow("a folder itself") << QStringList{root + u"/plain"_s} << u"plain"_s;
    // A file URL is accepted as well as a plain path.
    QTest::newRow("file URL") << QStringList{u"file://"_s + root + u"/plain/a.jpg"_s} << u"plain"_s;
}

void CommandLineTest::folderOfThePassedPhoto() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    const auto result = app::folderFromArguments(arguments);
    if (folder.isEmpty()) {
        QVERIFY(!result.has_value());
        return;
    }
    QVERIFY(result.has_value());
    // The expected folder is compared in cleanPath form, so the way filePath joins the parts does
    // not matter.
    QCOMPARE(*result, QDir::cleanPath(m_dir.filePath(folder)));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
