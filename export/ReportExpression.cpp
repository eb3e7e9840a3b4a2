/*
 * Evaluates the bracketed expressions in report texts with a small recursive-descent parser over
 * one string. expand finds each [...] span and hands its inside to evaluate, which runs an
 * Evaluator. The Evaluator reads terms joined by "+", field references, page variables and
 * function calls. It asks the ReportScope for field values, page numbers, band counts and today's
 * date. Any syntax or lookup problem throws Error carrying the whole expression text.
 */
#include "export/ReportExpression.h"

#include "platform/Error.h"

#include <QDateTime>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

class Evaluator {
public:
    Evaluator(QString text, const ReportScope& scope)
        : m_text(std::move(text))
        , m_scope(scope) {}

    QVariant run() {
        const QVariant value = expression();
        skipSpace();
        // Text left after a complete expression is an error, so "1 2" fails instead of giving 1.
        if (m_pos != m_text.size())
            fail(ReportExpression::tr("多余的“%1”").arg(m_text.mid(m_pos)));
        return value;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        throw Error(ReportExpression::tr("表达式 [%1] 无效：%2").arg(m_text, what));
    }

    void skipSpace() {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool take(QChar c) {
        skipSpace();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(QChar c) {
        if (!take(c))
            fail(ReportExpression::tr("缺少“%1”").arg(c));
    }
    QString identifier() {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
            ++m_pos;
        if (m_pos == start)
            fail(ReportExpression::tr("缺少名称"));
        return m_text.mid(start, m_pos - start);
    }
    // Reads to the next identical quote character, with no escapes; the caller has already stepped
    // past the opening quote, and m_pos ends just past the closing one.
    QString quoted(QChar quote) {
        const qsizetype end = m_text.indexOf(quote, m_pos);
        if (end < 0)
            fail(ReportExpression::tr("缺少“%1”").arg(quote));
        const QString text = m_text.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        return text;
    }

    // Sums: numbers add, anything else joins as text.
    QVariant expression() {
        QVariant value = term();
        while (take(u'+')) {
            const QVariant right = term();
            // Example: 1+2 gives the number 3, while '1'+2 gives the text "12", and a null field
            // plus "x" gives "x", since toText turns null into empty text.
            if (value.typeId() == QMetaType::LongLong && right.typeId() == QMetaType::LongLong)
                value = value.toLongLong() + right.toLongLong();
            else
                value = QString(ReportExpression::toText(value) + ReportExpression::toText(right));
        }
        return value;
    }

    QVariant term() {
        skipSpace();
        if (m_pos >= m_text.size())
            fail(ReportExpression::tr("表达式不完整"));
        const QChar c = m_text.at(m_pos);
        // Angle-bracket form, as in <a2."yongtu">: the same field reference as a2."yongtu", with a
        // closing ">" required.
        if (c == u'<') {
            ++m_pos;
            const QVariant value = fieldReference(identifier());
            expect(u'>');
            return value;
        }
        if (c == u'\'' || c == u'"') {
            ++m_pos;
            return quoted(c);
        }
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
            // A run of digits becomes a 64-bit integer; the grammar has no sign or decimal point.
            return m_text.mid(start, m_pos - start).toLongLong();
        }
        const QString name = identifier();
        // "#" marks a page variable: Page# is the scope's page number and TotalPages# its page
        // count, matched without regard to case.
        if (take(u'#')) {
            if (name.compare("Page"_L1, Qt::CaseInsensitive) == 0)
                return qint64(m_scope.pageNumber());
            if (name.compare("TotalPages"_L1, Qt::CaseInsensitive) == 0)
                return qint64(m_scope.totalPages());
            fail(ReportExpression::tr("未知的变量 %1#").arg(name));
        }
        // A name followed by "." is a dataset name; the field after it is either an identifier or
        // a double-quoted name that may hold any character but a double quote.
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'.')
            return fieldReference(name);
        if (take(u'('))
            return call(name);
        // A bare DATE, without parentheses, is today's date as the scope gives it.
        if (name.compare("DATE"_L1, Qt::CaseInsensitive) == 0)
            return m_scope.today();
        fail(ReportExpression::tr("未知的名称 %1").arg(name));
    }

    QVariant fieldReference(const QString& dataset) {
        expect(u'.');
        skipSpace();
        QString field;
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'"') {
            ++m_pos;
            field = quoted(u'"');
        } else {
            field = identifier();
        }
        return m_scope.field(dataset, field);
    }

    QVariant call(const QString& name) {
        const QString function = name.toUpper();
        if (function == "COUNT"_L1) {
            // COUNT takes a band name, not an expression, and asks the scope how many rows that
            // band has printed.
            const QString band = identifier();
            expect(u')');
            return qint64(m_scope.count(band));
        }
        QVariantList args;
        if (!take(u')')) {
            do
                args << expression();
            while (take(u','));
            expect(u')');
        }
        const auto arity = [&](int n) {
            if (args.size() != n)
                fail(ReportExpression::tr("%1 需要 %2 个参数").arg(name).arg(n));
        };
        const auto date = [&]() {
            arity(1);
            // An argument that is not a date, or cannot convert to one, fails here; YEAROF(DATE)
            // works because DATE yields a QDate.
            const QDate value = args.at(0).toDate();
            if (!value.isValid())
                fail(ReportExpression::tr("%1 需要日期").arg(name));
            return value;
        };
        if (function == "YEAROF"_L1)
            return qint64(date().year());
        if (function == "MONTHOF"_L1)
            return qint64(date().month());
        if (function == "DAYOF"_L1)
            return qint64(date().day());
        if (function == "DATE"_L1) {
            arity(0);
            return m_scope.today();
        }
        if (function == "COPY"_L1) {
            arity(3);
            // Counted from 1, as the template's language counts.
            const QString text = ReportExpression::toText(args.at(0));
            // Example: Copy("abcdef", 2, 3) gives from 1 and "bcd"; a start below 1 counts as 1, a
            // negative length as 0, and a span past the end is cut short.
            const qsizetype from = qMax<qsizetype>(args.at(1).toLongLong(), 1) - 1;
            return text.mid(from, qMax<qsizetype>(args.at(2).toLongLong(), 0));
        }
        fail(ReportExpression::tr("未知的函数 %1").arg(name));
    }

    QString m_text;
    const ReportScope& m_scope;
    qsizetype m_pos = 0;
};

} // namespace

QVariant ReportExpression::evaluate(const QString& expression, const ReportScope& scope) {
    return Evaluator(expression, scope).run();
}

QString ReportExpression::toText(const QVariant& value) {
    // Any null, including a typed null string, prints as empty text.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    default:
        return value.toString();
    }
}

QString ReportExpression::expand(const QString& text, const ReportScope& scope) {
    QString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Each "]" is searched for only after its "[", so in "a]b" the "]" stays as text, and with
        // no closing "]" the rest is copied unchanged. Example: "Page [Page#] of [TotalPages#]" on
        // the second of five pages gives "Page 2 of 5".
        const qsizetype open = text.indexOf(u'[', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u']', open + 1);
        if (close < 0) {
            result += text.mid(pos);
            break;
        }
        result += text.mid(pos, open - pos);
        result += toText(evaluate(text.mid(open + 1, close - open - 1), scope));
        pos = close + 1;
    }
    return result;
}

} // namespace tarvolin::exporting
