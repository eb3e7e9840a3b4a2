/*
 * Maps EXIF orientations 1 to 8 to placements through a table of eight, and back again by search.
 * Applies a placement to an image using only Qt operations that move pixels exactly: a horizontal
 * mirror, quarter turns and a half turn.
 */
#include "browse/PhotoPlacement.h"

#include <QTransform>
#include <array>

namespace tarvolin::browse {

namespace {

// Index: EXIF orientation - 1.
constexpr std::array<PhotoPlacement, 8> UprightOf{
    PhotoPlacement(),
    PhotoPlacement::horizontalFlip(),
    PhotoPlacement::clockwise() * PhotoPlacement::clockwise(),
    PhotoPlacement::verticalFlip(),
    PhotoPlacement::counterClockwise() * PhotoPlacement::horizontalFlip(), // transpose
    PhotoPlacement::clockwise(),
    PhotoPlacement::clockwise() * PhotoPlacement::horizontalFlip(), // transverse
    PhotoPlacement::counterClockwise(),
};

} // namespace

PhotoPlacement PhotoPlacement::upright(int orientation) {
    // Any value outside 1 to 8 gives the identity.
    return orientation >= 1 && orientation <= 8 ? UprightOf[size_t(orientation - 1)] : PhotoPlacement();
}

// Searches the table in order; when no entry matches, it answers 1.
int PhotoPlacement::orientation() const {
    for (size_t i = 0; i < UprightOf.size(); ++i) {
        if (UprightOf[i] == *this)
            return int(i) + 1;
    }
    return 1;
}

QImage PhotoPlacement::apply(const QImage& image) const {
    QImage source = image;
    PhotoPlacement turn = *this;
    // A mirroring placement is split into a horizontal mirror applied first, then a pure turn.
    // Because horizontalFlip undoes itself, turn * horizontalFlip equals the original placement.
    if (mirrors()) {
        source = image.mirrored(true, false);
        turn = *this * horizontalFlip();
    }
    // Qt moves pixels exactly for these three; a general transform would resample.
    if (turn == clockwise())
        return source.transformed(QTransform().rotate(90));
    if (turn == counterClockwise())
        return source.transformed(QTransform().rotate(-90));
    if (turn == clockwise() * clockwise())
        return source.mirrored(true, true);
    // The identity, or a mirror with no turn left after the split.
    return source;
}

} // namespace tarvolin::browse
