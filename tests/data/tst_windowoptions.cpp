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
    void garbageFileIsRepairedKeepingReadableSections();
};

// Each row gives the file's bytes (empty means no file is written at all), the room the caller
// allows and the width expected back. A missing file or section, a non-number or a negative value
// falls back to 222. The result never exceeds the room: 99999 with room 640 gives 640, and the
// default 222 with room 150 gives 150.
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
    // With no content the path is left absent, so WindowOptions is built on a file that does not
    // exist.
    if (!content.isEmpty())
        test::writeFile(path, content);
    // A fresh WindowOptions per row, so no state from another row can leak in.
    QCOMPARE(WindowOptions(path).leftWidth(maximum), expected);
}

// Checks that saving writes the new width but keeps a sibling key of the same section and a whole
// other section.
void WindowOptionsTest::savedWidthSurvivesAndOtherKeysStay() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Set.dat"_s);
    test::writeFile(path, "[Options]\r\nLeftWidth=222\r\nTheme=dark\r\n[Printer]\r\nName=HP\r\n");
    {
        // Scoped so this object is gone before a second one reads the file back.
        WindowOptions options(path);
        options.setLeftWidth(301);
        options.save();
    }
    QCOMPARE(WindowOptions(path).leftWidth(1000), 301);
    // Read with plain QSettings to see the keys WindowOptions itself never names.
    QSettings raw(path, QSettings::IniFormat);
    QCOMPARE(raw.value(u"Options/Theme"_s).toString(), u"dark"_s);
    QCOMPARE(raw.value(u"Printer/Name"_s).toString(), u"HP"_s);
}

void WindowOptionsTest::garbageFileIsRepairedKeepingReadableSections() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Set.dat"_s);
    // Bytes that QSettings cannot parse, mixed with a readable Printer section and a NUL byte
    // inside.
    static const char garbage[] = "\xff\xfe\x01[Opt\r\n\x02\x03garbage\x00line\r\n[Printer]\r\nName=HP\r\n"
                                  "[broken\r\nLost=1\r\n";
    // The explicit length keeps the bytes after the embedded NUL; the minus one drops only the
    // literal's terminator.
    test::writeFile(path, QByteArray(garbage, sizeof garbage - 1));
    // Proves the input really is rejected before the repair is tested.
    QCOMPARE(QSettings(path, QSettings::IniFormat).status(), QSettings::FormatError);
    {
        WindowOptions options(path);
        QCOMPARE(options.leftWidth(1000), WindowOptions::DefaultLeftWidth);
        options.setLeftWidth(280);
        options.save();
    }
    QSettings raw(path, QSettings::IniFormat);
    QCOMPARE(raw.status(), QSettings::NoError);
    QCOMPARE(raw.value(u"Options/LeftWidth"_s).toInt(), 280);
    QCOMPARE(raw.value(u"Printer/Name"_s).toString(), u"HP"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray clean = file.readAll();
    // On failure the repaired file's bytes are printed as the message.
    QVERIFY2(!clean.contains('\0') && !clean.contains("garbage"), clean.constData());
}

QTEST_GUILESS_MAIN(WindowOptionsTest)
#include "tst_windowoptions.moc"
