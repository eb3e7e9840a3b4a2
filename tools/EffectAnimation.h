#pragma once

#include <QPointF>
#include <QTransform>
#include <cstdint>
#include <vector>

namespace tarvolin::tools {

class SwfWriter;

// Key frames of one object of an effect movie; between keys the object eases from one state to
// the next.
struct EffectKey {
    enum Easing { Smooth, Out, Linear };
    double time = 0; // seconds
    QPointF position;
    double rotation = 0; // degrees, clockwise
    double scale = 1;
    double alpha = 1;
    Easing easing = Out; // how the object arrives at this key
};

struct EffectTrack {
    std::uint16_t shapeId = 0;
    std::vector<std::uint16_t> shapeCycle; // when set, the shape changes every frame through these
    QTransform base;                       // applied first, in the shape's own twips
    std::vector<EffectKey> keys;           // in time order; the object appears at the first
};

// Writes the frames of an effect: each track is placed at its own depth (in list order) when its
// first key is reached, then moved only where its state changed.
class EffectAnimation {
public:
    static void write(SwfWriter& writer, const std::vector<EffectTrack>& tracks, double frameRate,
                      double seconds);

    // The state of a track at `time`: matrix in twips and alpha.
    static QTransform matrixAt(const EffectTrack& track, double time, double* alpha = nullptr);
};

} // namespace tarvolin::tools
