#pragma once

#include <QString>
#include <optional>

namespace tarvolin::tools {

// A part of the crop proportion as typed: a positive whole number, or nullopt for anything else
// (text, 0, negative numbers, fractions).
std::optional<int> proportionPart(const QString& text);

} // namespace tarvolin::tools
