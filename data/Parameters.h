#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tarvolin::data {

// The value bound for a text parameter: Null for std::nullopt, '' (never Null) for empty text.
// Refuses text longer than a parameter may carry.
QVariant textParameter(const QString& name, const std::optional<QString>& text);

// Null of text type, and empty text that the engine stores as '' rather than Null.
QVariant nullTextValue();
QVariant textValue(const QString& text);

// The names of the ":name" placeholders of a statement, outside quoted text, each once.
QStringList placeholderNames(const QString& sql);

} // namespace tarvolin::data
