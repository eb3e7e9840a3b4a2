#pragma once

#include "browse/Thumbnail.h"

#include <QSize>
#include <QString>

namespace tarvolin::browse {

// The thumbnail of one JPEG file, fitted into `box` (device pixels) and turned by its EXIF
// orientation. Uses the embedded EXIF thumbnail when it shows the photo at the photo's aspect and
// covers the box; otherwise decodes at the smallest DCT scale that covers the box. Damaged files give
// what the decoder recovered (marked partial), unreadable ones an error. Pure and thread-safe: no
// caching, no shared state.
Thumbnail makeThumbnail(const QString& filePath, const QSize& box);

} // namespace tarvolin::browse
