// Bracketed expressions in report texts.
#include "export/ReportExpression.h"
#include "platform/Error.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

// A report standing on page 2 of 3, with one dataset of one row.
class Scope : public ReportScope {
public:
    // Knows only dataset a2 and its three fields. Anything else throws an Error naming what was
    // asked for, which the invalid cases look for in the message.
    QVariant field(const QString& dataset, const QString& field) const override {
        if (dataset != "a2"_L1)
            throw Error(u"no dataset "_s + dataset);
        if (field == u"文件名"_s)
            return u"IMG_0001.JPG"_s;
        if (field == "yongtu"_L1)
            return u"放大  数量：1  尺寸：24寸"_s;
        // A null string variant, so a null field expands to nothing.
        if (field == "xiugai"_L1)
            return QVariant(QMetaType::fromType<QString>());
        throw Error(u"no field "_s + field);
    }
    int pageNumber() const override { return 2; }
    int totalPages() const override { return 3; }
    // Band4 counts 9 rows and any other band 0.
    int count(const QString& band) const override { return band == "Band4"_L1 ? 9 : 0; }
    // A fixed today lets the print-date row expect exact numbers.
    QDate today() const override { return QDate(2026, 3, 7); }
};

} // namespace

class ReportExpressionTest : public QObject {
    Q_OBJECT

private slots:
    void expand_data();
    void expand();
    void invalid_data();
    void invalid();
};

void ReportExpressionTest::expand_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain text") << u"客户确认须知："_s << u"客户确认须知："_s;
    QTest::newRow("quoted field") << u"[a2.\"文件名\"]"_s << u"IMG_0001.JPG"_s;
    // The inner angle brackets delimit an unquoted field inside the expression, while the outer
    // ones are plain text kept around the result.
    QTest::newRow("bare field in angle brackets") << u"<[<a2.yongtu>]>"_s << u"<放大  数量：1  尺寸：24寸>"_s;
    QTest::newRow("null field") << u"[a2.\"xiugai\"]|"_s << u"|"_s;
    QTest::newRow("page numbers") << u" 第[Page#]页  共[TotalPages#]页"_s << u" 第2页  共3页"_s;
    QTest::newRow("band count") << u"共： [Count(Band4)]张"_s << u"共： 9张"_s;
    QTest::newRow("print date") << u"打印日期：[YEAROF(DATE)] 年 [MONTHOF(DATE)] 月 [DAYOF(DATE)] 日"_s
                                << u"打印日期：2026 年 3 月 7 日"_s;
    // Copy counts from 1, so start 1 with length 2 gives the first two characters. A length past
    // the end returns the rest without error.
    QTest::newRow("copy counts from one") << u"[Copy(<a2.\"yongtu\">, 1, 2)]"_s << u"放大"_s;
    QTest::newRow("copy past the end")
        << u"[Copy(<a2.\"yongtu\">, 1, 6000)]"_s << u"放大  数量：1  尺寸：24寸"_s;
    // + adds two numbers, 2 + 1 giving 3, but joins when one side is text, giving 2页.
    QTest::newRow("sum and join") << u"[Page# + 1]/[Page# + '页']"_s << u"3/2页"_s;
    // An opening bracket with no closing one is left as literal text.
    QTest::newRow("unclosed bracket stays") << u"a [b"_s << u"a [b"_s;
}

void ReportExpressionTest::expand() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReportExpression::expand(text, Scope()), expected);
}

void ReportExpressionTest::invalid_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inMessage");

    QTest::newRow("unknown function") << u"[FOO(1)]"_s << u"FOO"_s;
    QTest::newRow("unknown variable") << u"[Line#]"_s << u"Line#"_s;
    QTest::newRow("unknown dataset") << u"[a9.\"x\"]"_s << u"a9"_s;
    QTest::newRow("unknown field") << u"[a2.\"nope\"]"_s << u"nope"_s;
    QTest::newRow("missing parenthesis") << u"[Count(Band4]"_s << u"Count(Band4"_s;
    QTest::newRow("wrong argument count") << u"[YEAROF()]"_s << u"YEAROF"_s;
    // A second term with no operator between is rejected, and the error names the leftover Page#.
    QTest::newRow("trailing text") << u"[Page# Page#]"_s << u"Page#"_s;
}

void ReportExpressionTest::invalid() {
    QFETCH(QString, text);
    QFETCH(QString, inMessage);
    // QFAIL runs only if expand returns normally. Only Error is caught, so any other exception
    // ends the test function.
    try {
        ReportExpression::expand(text, Scope());
        QFAIL("no error");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(inMessage), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(ReportExpressionTest)
#include "tst_reportexpression.moc"
