/*
 * Builds database error messages from a user-facing context plus the engine's own text, and sorts
 * failed statements into width-limit errors, busy errors and the rest.
 */
#include "data/DatabaseError.h"

#include "data/Schema.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

QString joined(const QString& context, const QString& engineText) {
    // With no engine text the message is the context alone, without the blank lines.
    if (engineText.isEmpty())
        return context;
    return context + u"\n\n"_s +
           QCoreApplication::translate("DatabaseError", "数据库引擎的说明：%1").arg(engineText);
}

} // namespace

DatabaseError::DatabaseError(const QString& context, const QString& engineText, bool busy)
    : Error(joined(context, engineText))
    , m_engineText(engineText)
    , m_busy(busy) {}

void DatabaseError::raise(const QString& context, const QSqlError& error) {
    QString engineText = error.databaseText().trimmed();
    // Falls back to the driver's text when the engine gave none.
    if (engineText.isEmpty())
        engineText = error.text().trimmed();

    // The schema names every width check "<column>_max_<width>", and SQLite quotes that name.
    static const QRegularExpression widthCheck(u"CHECK constraint failed: (\\w+)_max_(\\d+)"_s);
    // Example: "CHECK constraint failed: name_max_40" gives column "name" and width 40.
    if (const auto match = widthCheck.match(engineText); match.hasMatch())
        throw FieldTooLongError(match.captured(1), match.captured(2).toInt(), engineText);
    // SQLITE_BUSY and SQLITE_LOCKED, with or without their extended codes.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    throw DatabaseError(context, engineText, code == 5 || code == 6);
}

FieldTooLongError::FieldTooLongError(const QString& column, int maxLength, const QString& engineText)
    : DatabaseError(describe(column, maxLength), engineText)
    , m_column(column)
    , m_maxLength(maxLength) {}

QString FieldTooLongError::describe(const QString& column, int maxLength) {
    const QString caption = Schema::columnCaption(column);
    // A column without a caption of its own shows just its name; otherwise caption and name appear
    // together.
    const QString field = caption == column ? column : u"%1（%2）"_s.arg(caption, column);
    return QCoreApplication::translate("DatabaseError",
                                       "“%1”最多只能有 %2 个字符，输入的内容超过了这个长度，这一条没有保存。"
                                       "请缩短后再保存。")
        .arg(field, QString::number(maxLength));
}

} // namespace tarvolin::data
