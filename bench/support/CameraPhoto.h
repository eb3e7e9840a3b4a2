#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tarvolin::bench {

// Baseline 4:2:0 JPEG of a 32-bit image.
QByteArray encodeJpeg(const QImage& image, int quality);

// A picture with the smooth areas, fine detail and sensor noise of a photo taken at ISO 400, so
// that a 24-MP frame compresses to about 8 MB at quality 92, as camera files do.
QImage photoLikePicture(QSize size);

// A camera file of the picture: quality 92, a camera's EXIF (make, model, date, orientation 1) and
// a 160x107 EXIF thumbnail.
QByteArray cameraPhoto(QSize size);

} // namespace tarvolin::bench
