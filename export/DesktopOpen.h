#pragma once

#include <QUrl>

namespace tarvolin::exporting {

// Opens a local folder or file with the desktop's program for its type. Returns false when the
// desktop names no program for the file's type or cannot start it.
bool openWithDesktop(const QUrl& url);

} // namespace tarvolin::exporting
