// The names the export gives to what it makes on disk.
#include "export/FolderNames.h"

#include <QTest>
#include <QTime>

using namespace Qt::StringLiterals;
using namespace tarvolin::exporting;

class FolderNamesTest : public QObject {
    Q_OBJECT

private slots:
    // Each test slot reads its rows from the matching _data slot that Qt Test pairs with it by
    // name.
    void exportFolder_data();
    void exportFolder();
    void safe_data();
    void safe();
    void fitted_data();
    void fitted();
};

void FolderNamesTest::exportFolder_data() {
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    // The folder name joins telephone, name and the time with hyphens and ends in a fixed suffix;
    // hours, minutes and seconds are each zero-padded to two digits, so 9:05:33 becomes 09点05分33秒.
    QTest::newRow("morning, two digits each")
        << u"13800138000"_s << u"张三"_s << QTime(9, 5, 33) << u"13800138000-张三-09点05分33秒-倒出已选"_s;
    QTest::newRow("24-hour clock") << u"0755-1234"_s << u"李四"_s << QTime(23, 59, 7)
                                   << u"0755-1234-李四-23点59分07秒-倒出已选"_s;
    // Null telephone and name leave their fields empty but keep both hyphens, so the result starts
    // with "--".
    QTest::newRow("midnight, empty fields")
        << QString() << QString() << QTime(0, 0, 0) << u"--00点00分00秒-倒出已选"_s;
    // A slash typed into the name is replaced by an underscore, so it cannot split the folder into
    // two path levels.
    QTest::newRow("a separator typed into the name")
        << u"138"_s << u"王/五"_s << QTime(12, 0, 1) << u"138-王_五-12点00分01秒-倒出已选"_s;
}

void FolderNamesTest::exportFolder() {
    QFETCH(QString, telephone);
    QFETCH(QString, name);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(FolderNames::exportFolder(telephone, name, time), expected);
}

void FolderNamesTest::safe_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only path separators, characters Windows refuses and control characters are replaced;
    // doubled spaces and full-width colons pass through unchanged.
    QTest::newRow("production text unchanged")
        << u"放大  数量：1  尺寸：24寸"_s << u"放大  数量：1  尺寸：24寸"_s;
    QTest::newRow("slash") << u"相册/封面  数量：2"_s << u"相册_封面  数量：2"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a_b"_s;
    QTest::newRow("characters Windows refuses") << u"1:2*3?4\"5<6>7|8"_s << u"1_2_3_4_5_6_7_8"_s;
    // DEL (0x7f) counts as a control character too, so all three are replaced.
    QTest::newRow("control characters") << u"a\tb\nc\x7f"_s << u"a_b_c_"_s;
    QTest::newRow("full-width punctuation stays") << u"尺寸：8寸（加框）"_s << u"尺寸：8寸（加框）"_s;
    // Empty text, "." and ".." would name no usable entry; empty gives one underscore, and each
    // dot of "." and ".." becomes one.
    QTest::newRow("empty") << QString() << u"_"_s;
    QTest::newRow("dot") << u"."_s << u"_"_s;
    QTest::newRow("dot dot") << u".."_s << u"__"_s;
    // Trailing dots and spaces are replaced one for one, while a leading dot is kept, as the next
    // row shows.
    QTest::newRow("trailing dots and spaces") << u"8寸. "_s << u"8寸__"_s;
    QTest::newRow("leading dot stays") << u".相册"_s << u".相册"_s;
}

void FolderNamesTest::safe() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FolderNames::safe(text), expected);
}

void FolderNamesTest::fitted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");

    // maxBytes limits the encoded size of the name; text already within the limit is only made
    // safe.
    QTest::newRow("fits: only made safe") << u"相册/封面  数量：2"_s << 255 << u"相册_封面  数量：2"_s;
    // Each 张 takes three UTF-8 bytes: 85 × 3 = 255 fits exactly, while with 254 an 85th would end
    // at byte 255, so only 84 (252 bytes) remain.
    QTest::newRow("cut before a character that would not fit whole")
        << QString(100, u'张') << 255 << QString(85, u'张');
    QTest::newRow("one byte short of a whole character") << QString(100, u'张') << 254 << QString(84, u'张');
    // U+20000: four bytes, a surrogate pair in the text.
    QTest::newRow("surrogate pair kept whole") << u"ab\U00020000\U00020000"_s << 9 << u"ab\U00020000"_s;
    // e with a combining acute counts as one character: a and b take 2 bytes, e plus its 2-byte
    // accent would reach 5, so the cut falls before e.
    QTest::newRow("letter kept with its accent") << u"abe\u0301cd"_s << 4 << u"ab"_s;
    // 放大 takes 6 bytes and one space makes 7; the space left at the cut end is then made safe as
    // an underscore.
    QTest::newRow("space at the cut end") << u"放大  数量"_s << 7 << u"放大_"_s;
    // The slash becomes a one-byte underscore before measuring: 相册 6 + _ 1 + 封 3 = 10 bytes.
    QTest::newRow("refused character within the cut") << u"相册/封面"_s << 10 << u"相册_封"_s;
}

void FolderNamesTest::fitted() {
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    const QString name = FolderNames::fitted(text, maxBytes);
    QCOMPARE(name, expected);
    // Besides matching the expected string, every result must stay within the limit as nameBytes
    // measures it.
    QVERIFY(FolderNames::nameBytes(name) <= maxBytes);
}

QTEST_GUILESS_MAIN(FolderNamesTest)
#include "tst_foldernames.moc"
