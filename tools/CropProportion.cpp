/*
 * Parses one typed side of the ratio: spaces around it are allowed, but only whole numbers above
 * zero pass.
 */
#include "tools/CropProportion.h"

namespace tarvolin::tools {

std::optional<int> proportionPart(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace tarvolin::tools
