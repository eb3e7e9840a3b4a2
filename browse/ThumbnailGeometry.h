#pragma once

#include <QImage>
#include <QSize>

namespace tarvolin::browse {

// The size of `image` fitted into `box` with its aspect kept, never enlarged, at least 1x1.
QSize fittedSize(const QSize& image, const QSize& box);

// `image` scaled smoothly to fittedSize(); unchanged when it already fits.
QImage fittedImage(const QImage& image, const QSize& box);

// The stored picture turned the way EXIF orientation `orientation` (1-8) says it is shown.
QImage orientedImage(const QImage& image, int orientation);

// Whether orientation `orientation` shows the stored picture with width and height swapped.
constexpr bool swapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace tarvolin::browse
