#pragma once

#include <QString>
#include <optional>

namespace tarvolin::requirements {

// The production text kept in pic.yongtu: category, quantity and size run together. Exports, the
// requirement sheet and the order sheet read the same text, so its pieces are fixed exactly.
namespace ProductionText {

// category + "  数量：" + quantity + "  尺寸：" + size, nothing trimmed.
QString compose(const QString& category, const QString& quantity, const QString& size);

// The quantity: after the first "：" and before the first "尺寸：", blanks trimmed.
QString quantityOf(const std::optional<QString>& text);
// The size: everything after the first "尺寸：", blanks trimmed.
QString sizeOf(const std::optional<QString>& text);

} // namespace ProductionText

} // namespace tarvolin::requirements
