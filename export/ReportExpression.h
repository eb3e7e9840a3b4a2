#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QVariant>

namespace tarvolin::exporting {

// What an expression can ask of the report being built.
class ReportScope {
public:
    virtual ~ReportScope() = default;
    // The field of the dataset's current row; throws Error for an unknown dataset or field.
    virtual QVariant field(const QString& dataset, const QString& field) const = 0;
    virtual int pageNumber() const = 0;
    virtual int totalPages() const = 0;
    // The rows a data band has printed so far (in the current group, inside a group footer).
    virtual int count(const QString& band) const = 0;
    virtual QDate today() const = 0;
};

// Texts with bracketed expressions: [a2."文件名"], [<a2."yongtu">], [Page#], [TotalPages#],
// [Count(Band4)], [YEAROF(DATE)], [MONTHOF(DATE)], [DAYOF(DATE)], [DATE], [Copy(text, from, length)].
class ReportExpression {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::ReportExpression)

public:
    ReportExpression() = delete;

    // Replaces each [expression] with its value. A "[" without its "]" stays as it is.
    // Throws Error naming the expression when it cannot be evaluated.
    static QString expand(const QString& text, const ReportScope& scope);
    // One expression without brackets.
    static QVariant evaluate(const QString& expression, const ReportScope& scope);
    // The printed form of a value.
    static QString toText(const QVariant& value);
    static bool usesPageCount(const QString& text) { return text.contains(QStringLiteral("TotalPages#")); }
};

} // namespace tarvolin::exporting
