#pragma once

#include <QRect>

namespace tarvolin::browse {

class PhotoFile;

// Cuts the photo held down to `rect` (pixels of the picture as shown) and writes it over its
// file. The studio asked for this photo to be changed, so a read-only file is made writable first.
// Throws Error; the file then keeps its picture.
void saveCroppedPhoto(PhotoFile photo, const QRect& rect);

} // namespace tarvolin::browse
