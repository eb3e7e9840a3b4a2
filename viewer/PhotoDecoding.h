#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

namespace tarvolin::viewer {

class PixelBufferPool;

// A photo decoded for the viewer.
struct PhotoImage {
    enum class Failure { None, Missing, CannotOpen, NotAPhoto, Damaged, TooLarge };

    QImage image;         // null on failure
    int orientation = 1;  // EXIF orientation that turns `image` the way the photo is shown
    QSize shownSize;      // the whole photo at full resolution, as shown
    bool partial = false; // damaged file: part of the picture may be grey
    Failure failure = Failure::None;

    bool isNull() const { return image.isNull(); }
};

// The photo turned as shown and scaled, smaller or larger, to fit `box` (device pixels) with its
// proportions. Decodes at the smallest DCT scale that still covers the fitted size, in a buffer
// from `pool`. Thread-safe; meant for worker threads.
PhotoImage decodeFitted(const QString& filePath, const QSize& box, PixelBufferPool& pool);

// The photo at full resolution, as stored (turning 180 MB would cost as much as decoding them, so
// the view turns it while painting). The pixels live in a buffer of `pool` and go back to it
// with the last copy of the image. Thread-safe; meant for worker threads.
PhotoImage decodeFull(const QString& filePath, PixelBufferPool& pool);

// Maps the pixels of a picture stored `storedSize` to where EXIF orientation `orientation` shows
// them (the same turn as browse::orientedImage, for painting without turning the picture).
QTransform shownTransform(int orientation, const QSize& storedSize);

} // namespace tarvolin::viewer
