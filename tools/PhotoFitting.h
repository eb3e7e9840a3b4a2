#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace tarvolin::tools {

// Cuts a photo to the exact size of a picture slot: scaled until it covers the slot, centred,
// the overflow on one axis cut off. The sizes and the cut follow the effect templates' fixed
// arithmetic, so that the same photo always lands the same way in the same slot.
class PhotoFitting {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::PhotoFitting)

public:
    struct Plan {
        bool unchanged = false; // the photo already measures the slot
        QSize scaledSize;       // the photo scaled to cover the slot
        QPoint cutOrigin;       // where the slot-sized cut starts in the scaled photo
    };

    // JPEG quality of the fitted photos.
    static constexpr int Quality = 85;

    // The plan for a photo of `photo` pixels into a slot of `slot` pixels. Throws Error on an
    // empty size.
    static Plan plan(const QSize& photo, const QSize& slot);

    // `image` (upright) fitted to `slot` by plan().
    static QImage fit(const QImage& image, const QSize& slot);
    // The same for `image` decoded smaller than the photo's `photoSize`: the plan is the full
    // photo's, so the cut does not depend on how the photo was decoded.
    static QImage fit(const QImage& image, const QSize& photoSize, const QSize& slot);

    // Reads the photo file, turns it upright by its EXIF orientation, fits it and encodes the
    // result as a baseline JPEG. Large photos are decoded at the smallest DCT scale that still
    // covers the scaled size. Throws Error naming the photo when it cannot be read or decoded.
    static QByteArray fitFile(const QString& filePath, const QSize& slot);

    // Half-way cases go to the even neighbour.
    static qint64 roundHalfEven(double value);
    // `value` kept to 15 significant digits.
    static double toFifteenDigits(double value);
};

} // namespace tarvolin::tools
