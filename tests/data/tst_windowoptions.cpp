// Set.dat: the left panel's width, its default, and the rest of the file left alone.
#include "TestSupport.h"
#include "data/WindowOptions.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::data;

class WindowOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void leftWidthReadsDefault_data();
    void leftWidthReadsDefault();
    void savedWidthSurvivesAndOtherKeysStay();
};

void WindowOptionsTest::leftWidthReadsDefault_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("expected");

    QTest::newRow("no file") << QByteArray() << 800 << 222;
    QTest::newRow("no Options section") << QByteArray("[Other]\r\nx=1\r\n") << 800 << 222;
    QTest::newRow("not a number") << QByteArray("[Options]\r\nLeftWidth=wide\r\n") << 800 << 222;
    QTest::newRow("negative") << QByteArray("[Options]\r\nLeftWidth=-5\r\n") << 800 << 222;
    QTest::newRow("stored") << QByteArray("[Options]\r\nLeftWidth=318\r\n") << 800 << 318;
    // A huge width must leave the grid its room.
    QTest::newRow("huge") << QByteArray("[Options]\r\nLeftWidth=99999\r\n") << 640 << 640;
    QTest::newRow("default wider than the room") << QByteArray() << 150 << 150;
}

void WindowOptionsTest::leftWidthReadsDefault() {
    QFETCH(QByteArray, content);
    QFETCH(int, maximum);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Set.dat"_s);
    if (!content.isEmpty())
        test::writeFile(path, content);
    QCOMPARE(WindowOptions(path).leftWidth(maximum), expected);
}

void WindowOptionsTest::savedWidthSurvivesAndOtherKeysStay() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Set.dat"_s);
    test::writeFile(path, "[Options]\r\nLeftWidth=222\r\nTheme=dark\r\n[Printer]\r\nName=HP\r\n");
    {
        WindowOptions options(path);
        options.setLeftWidth(301);
        options.save();
    }
    QCOMPARE(WindowOptions(path).leftWidth(1000), 301);
    QSettings raw(path, QSettings::IniFormat);
    QCOMPARE(raw.value(u"Options/Theme"_s).toString(), u"dark"_s);
    QCOMPARE(raw.value(u"Printer/Name"_s).toString(), u"HP"_s);
}

QTEST_GUILESS_MAIN(WindowOptionsTest)
#include "tst_windowoptions.moc"
