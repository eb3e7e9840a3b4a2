#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tarvolin::bench {

// A picture with the smooth areas and fine detail of a photo, so the compressed size is a camera's.
QImage photoLikePicture(const QSize& size);

// 4:2:0 JPEG of an RGB32 picture.
QByteArray encodeJpeg(const QImage& image, int quality);

// A camera file of `size`: the picture at quality 92 with camera EXIF, orientation 1 and a
// 160x107 EXIF thumbnail.
QByteArray cameraPhoto(const QSize& size);

} // namespace tarvolin::bench
