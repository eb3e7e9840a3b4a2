/*
 * Pure helpers for the thumbnail pipeline: fitting a size or an image into a box without ever
 * enlarging it, and turning a stored picture the way its EXIF orientation says it should be shown.
 */
#include "browse/ThumbnailGeometry.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace tarvolin::browse {

QSize fittedSize(const QSize& image, const QSize& box) {
    if (image.isEmpty() || box.isEmpty())
        return QSize(1, 1);
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;
    // The smaller ratio keeps the aspect ratio. For example, 4000x3000 into 128x128 gives
    // min(0.032, 0.0427) = 0.032, so the result is 128x96.
    const double scale = std::min(double(box.width()) / image.width(), double(box.height()) / image.height());
    // The clamp keeps rounding within the box and at least 1 pixel: 5000x10 into 128x128 gives a
    // height of 0.256, which rounds to 0 and is clamped to 1.
    const int width = std::clamp(int(std::lround(image.width() * scale)), 1, box.width());
    const int height = std::clamp(int(std::lround(image.height() * scale)), 1, box.height());
    return QSize(width, height);
}

QImage fittedImage(const QImage& image, const QSize& box) {
    if (image.isNull())
        return image;
    const QSize size = fittedSize(image.size(), box);
    if (size == image.size())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage orientedImage(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5: // transpose
        // Orientations 5 and 7 combine a 90-degree turn with a mirror.
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7: // transverse
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    // Orientation 1 and any value outside 2 to 8 leave the image unchanged.
    default:
        return image;
    }
}

} // namespace tarvolin::browse
