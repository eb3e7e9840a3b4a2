// The production text: composed exactly, and quantity and size read back from it.
#include "requirements/ProductionText.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::requirements;

// Lets std::optional<QString> serve as a QTest data column, so readBack can tell a null text from
// an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

class ProductionTextTest : public QObject {
    Q_OBJECT

private slots:
    void compose_data();
    void compose();
    void readBack_data();
    void readBack();
};

// Each row gives the three parts and the exact text expected. Two spaces go before 数量： and before
// 尺寸：, and an empty part leaves its label followed by nothing. Spaces around the inputs are copied
// unchanged, for example " 框画 " and " 3" give " 框画   数量： 3  尺寸：8 x 10 ".
void ProductionTextTest::compose_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("text");

    QTest::newRow("normal") << u"放大"_s << u"2"_s << u"10寸"_s << u"放大  数量：2  尺寸：10寸"_s;
    QTest::newRow("empty quantity") << u"相册"_s << u""_s << u"8寸"_s << u"相册  数量：  尺寸：8寸"_s;
    QTest::newRow("empty size") << u"摆台"_s << u"1"_s << u""_s << u"摆台  数量：1  尺寸："_s;
    QTest::newRow("both empty") << u"水晶"_s << u""_s << u""_s << u"水晶  数量：  尺寸："_s;
    QTest::newRow("nothing trimmed") << u" 框画 "_s << u" 3"_s << u"8 x 10 "_s
                                     << u" 框画   数量： 3  尺寸：8 x 10 "_s;
}

void ProductionTextTest::compose() {
    QFETCH(QString, category);
    QFETCH(QString, quantity);
    QFETCH(QString, size);
    QFETCH(QString, text);
    QCOMPARE(ProductionText::compose(category, quantity, size), text);
}

// The expected values are what quantityOf and sizeOf return. Null, empty or unrelated text gives
// empty strings for both, and a text cut before the size label gives its quantity with an empty
// size.
void ProductionTextTest::readBack_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("size");

    using Text = std::optional<QString>;
    QTest::newRow("normal") << Text(u"放大  数量：2  尺寸：10寸"_s) << u"2"_s << u"10寸"_s;
    QTest::newRow("empty quantity") << Text(u"相册  数量：  尺寸：8寸"_s) << u""_s << u"8寸"_s;
    QTest::newRow("empty size") << Text(u"摆台  数量：1  尺寸："_s) << u"1"_s << u""_s;
    QTest::newRow("null text") << Text() << u""_s << u""_s;
    QTest::newRow("empty text") << Text(u""_s) << u""_s << u""_s;
    // Ordinary spaces around a read-back part are dropped, so " 8 x 10 寸 " gives "8 x 10 寸" and "3
    // " gives "3". The full-width space in the next row is kept.
    QTest::newRow("size with spaces")
        << Text(u"框画  数量：3  尺寸： 8 x 10 寸 "_s) << u"3"_s << u"8 x 10 寸"_s;
    QTest::newRow("full-width space kept") << Text(u"油画  数量：1  尺寸：　24寸"_s) << u"1"_s << u"　24寸"_s;
    // The quantity runs from the first colon, wherever it stands.
    QTest::newRow("colon in category")
        << Text(u"相册：大  数量：2  尺寸：8寸"_s) << u"大  数量：2"_s << u"8寸"_s;
    QTest::newRow("cut before size") << Text(u"放大  数量：4"_s) << u"4"_s << u""_s;
    QTest::newRow("not a production text") << Text(u"随便写的"_s) << u""_s << u""_s;
}

// Both readers are checked on the same input in every row.
void ProductionTextTest::readBack() {
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, quantity);
    QFETCH(QString, size);
    QCOMPARE(ProductionText::quantityOf(text), quantity);
    QCOMPARE(ProductionText::sizeOf(text), size);
}

QTEST_GUILESS_MAIN(ProductionTextTest)
#include "tst_productiontext.moc"
