#pragma once

#include "tools/SwfMovie.h"

#include <map>

namespace tarvolin::tools {

struct SwfDisplayObject {
    std::uint16_t characterId = 0;
    QTransform matrix;
    SwfColorTransform colorTransform;
};

// The display list of a playing movie: each advance applies the next frame's placements, and
// after the last frame the movie starts again from an empty list.
class SwfTimeline {
public:
    explicit SwfTimeline(const SwfMovie& movie)
        : m_movie(&movie) {}

    void rewind();
    void advance();
    void seek(int frame); // from the start, as playing would reach it

    int frame() const { return m_frame; } // -1 before the first frame
    int frameCount() const { return int(m_movie->frames.size()); }
    const std::map<std::uint16_t, SwfDisplayObject>& displayList() const { return m_list; }

private:
    const SwfMovie* m_movie;
    std::map<std::uint16_t, SwfDisplayObject> m_list; // by depth, drawn from the lowest
    int m_frame = -1;
};

} // namespace tarvolin::tools
