#pragma once

#include <QString>
#include <functional>

namespace tarvolin::exporting {

// Saves a new document into a folder without ever replacing a file: the writer fills a
// temporary file in that folder, which then takes the first free name of "base.suffix",
// "base (2).suffix", "base (3).suffix", ... Returns the path it got. Throws Error; the temporary
// file does not stay behind.
QString saveUnderUnusedName(const QString& folder, const QString& base, const QString& suffix,
                            const std::function<void(const QString& path)>& writer);

} // namespace tarvolin::exporting
