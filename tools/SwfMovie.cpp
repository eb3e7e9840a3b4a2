/*
 * Applies the movie's colour transforms channel by channel.
 */
#include "tools/SwfMovie.h"

#include <algorithm>

namespace tarvolin::tools {

bool SwfColorTransform::touchesColour() const {
    for (int i = 0; i < 3; ++i) {
        // Only red, green and blue are checked; a transform that changes alpha alone counts as not
        // touching colour.
        if (mul[i] != 256 || add[i] != 0)
            return true;
    }
    return false;
}

QColor SwfColorTransform::apply(const QColor& colour) const {
    const int in[4] = {colour.red(), colour.green(), colour.blue(), colour.alpha()};
    int out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = std::clamp(in[i] * mul[i] / 256 + add[i], 0, 255);
    return QColor(out[0], out[1], out[2], out[3]);
}

} // namespace tarvolin::tools
