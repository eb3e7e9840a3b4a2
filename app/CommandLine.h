#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvolin::app {

// The program is started with the path of a photo, possibly split at its spaces by whoever
// started it. Returns the folder to select, or nothing when no path was given.
std::optional<QString> folderFromArguments(const QStringList& arguments);

} // namespace tarvolin::app
