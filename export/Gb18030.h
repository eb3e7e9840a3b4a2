#pragma once

#include <QByteArray>
#include <QString>

namespace tarvolin::exporting {

// Text for people on Windows computers: GB18030, which Chinese Windows programs read as their
// own code page (it is a superset of GBK, code page 936) and which holds every character.
QByteArray toGb18030(const QString& text);

} // namespace tarvolin::exporting
