#pragma once

#include <QString>
#include <QStringList>

namespace tarvolin::exporting {

// The faces to try for a template's font, best first: the Windows face names that the sheet is
// designed with stand for the CJK fonts Debian installs.
QStringList reportFontFamilies(const QString& family);

// Font sizes are designed in pixels of a 96-dpi screen.
constexpr double DesignDpi = 96;

} // namespace tarvolin::exporting
