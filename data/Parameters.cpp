/*
 * Helpers that turn values into bound parameters: placeholderNames finds which names a statement
 * needs, and the text helpers keep Null and empty text apart and enforce the parameter length
 * limit before anything is bound.
 */
#include "data/Parameters.h"

#include "data/DatabaseError.h"
#include "data/Query.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

// The names of the ":name" placeholders of a statement, outside quoted text.
QStringList placeholderNames(const QString& sql) {
    // Quoted text is matched first and consumed without a capture, so a colon inside it is no
    // placeholder: "select ':x' where a = :y or b = :y" gives ["y"].
    static const QRegularExpression pattern(u"'[^']*'|\"[^\"]*\"|:([A-Za-z_][A-Za-z0-9_]*)"_s);
    QStringList names;
    for (auto it = pattern.globalMatch(sql); it.hasNext();) {
        const auto match = it.next();
        if (match.hasCaptured(1) && !names.contains(match.captured(1)))
            names << match.captured(1);
    }
    return names;
}

QVariant nullTextValue() {
    return QVariant(QMetaType::fromType<QString>());
}

QVariant textValue(const QString& text) {
    // A null QString would bind as Null, so it becomes an empty string and the engine stores ''
    // for empty text.
    return text.isNull() ? QVariant(QString(u""_s)) : QVariant(text);
}

QVariant textParameter(const QString& name, const std::optional<QString>& text) {
    if (!text)
        return nullTextValue();
    // Exactly MaxTextParameterLength characters pass; one more throws, and the message names the
    // parameter, the limit and the actual length.
    if (text->size() > Query::MaxTextParameterLength)
        throw DatabaseError(
            Query::tr("查询参数“%1”最多只能有 %2 个字符，给出的内容有 %3 个字符。")
                .arg(name, QString::number(Query::MaxTextParameterLength), QString::number(text->size())),
            QString());
    return textValue(*text);
}

} // namespace tarvolin::data
