/*
 * Replays a movie's frames onto a depth-ordered display list: advance applies one frame's removals
 * and placements, wrapping to an empty list after the last frame, and seek replays from the start.
 */
#include "tools/SwfTimeline.h"

namespace tarvolin::tools {

void SwfTimeline::rewind() {
    m_list.clear();
    m_frame = -1;
}

void SwfTimeline::advance() {
    if (m_frame + 1 >= frameCount())
        rewind();
    ++m_frame;
    for (const SwfDisplayCommand& command : m_movie->frames[std::size_t(m_frame)].commands) {
        const SwfPlace& place = command.place;
        if (command.remove) {
            m_list.erase(place.depth);
            continue;
        }
        auto existing = m_list.find(place.depth);
        // A move onto an empty depth is dropped unless it names a character; then it starts a
        // fresh object, as any non-move placement does, resetting matrix and colour transform.
        if (place.move && existing == m_list.end() && !place.characterId)
            continue; // nothing there to change
        if (!place.move || existing == m_list.end())
            existing = m_list.insert_or_assign(place.depth, SwfDisplayObject{}).first;
        SwfDisplayObject& object = existing->second;
        if (place.characterId)
            object.characterId = *place.characterId;
        if (place.matrix)
            object.matrix = *place.matrix;
        if (place.colorTransform)
            object.colorTransform = *place.colorTransform;
    }
}

void SwfTimeline::seek(int frame) {
    rewind();
    if (frameCount() == 0)
        return;
    frame = qBound(0, frame, frameCount() - 1);
    while (m_frame < frame)
        advance();
}

} // namespace tarvolin::tools
