#pragma once

// The pieces of a photo rewrite that the transforms and the crop share. Internal to browse/.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <turbojpeg.h>

namespace tarvolin::browse::rewrite {

// An element of the square's symmetry group as the matrix it applies to pixel positions
// (x right, y down, origin at the centre): new = m * old.
struct Placement {
    int a, b, c, d;

    Placement operator*(const Placement& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
    }
    bool operator==(const Placement&) const = default;
    bool mirrors() const { return a * d - b * c < 0; }
    bool swapsAxes() const { return a == 0; }
};

struct TurboHandle {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboPointer = std::unique_ptr<void, TurboHandle>;

struct TurboBuffer {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using TurboBufferPointer = std::unique_ptr<unsigned char, TurboBuffer>;

using ExivImage = std::unique_ptr<Exiv2::Image>;

struct Rewrite {
    QByteArray jpeg;      // the transformed picture
    QSize size;           // its stored size, now upright
    const QImage* pixels; // the new picture, at full or reduced size, where it was decoded; else null
    int thumbnailSide;    // of the new embedded thumbnail
    ExivImage source;     // metadata to carry over where the encoder wrote none, else null
    bool invertedCmyk = false;
    bool inkPicture = false; // the original was CMYK
};

Placement placementOf(int op);
// What turns a stored picture upright, by its EXIF orientation.
int uprightOp(int orientation);
// Stray bytes between segments are common in camera files and cost no picture.
bool isHarmless(const char* warning);
void initialiseExiv2();
// Exiv2 reads the bytes where they are: they must outlive the image.
ExivImage openMetadata(const QByteArray& jpeg);
QByteArray encodeJpeg(const QImage& rgb32, int subsampling, int quality);
// Sets the orientation to upright and the stated pixel size to the new one, and makes the
// embedded thumbnail anew; returns the whole file.
QByteArray rewriteMetadata(Rewrite& rewrite);
// The picture placed as `placement` says: a mirror first where it mirrors, then a turn.
QImage placed(const QImage& image, const Placement& placement);
int subsamplingAfter(int subsampling, const Placement& placement, int colorspace);

} // namespace tarvolin::browse::rewrite
