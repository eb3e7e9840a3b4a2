/*
 * Turns key-framed tracks into SWF frames. matrixAt eases between the keys around a time to give a
 * twips matrix and an alpha. write samples every track once per frame and emits only what changed
 * since that track's last placement, which the per-track Shown record keeps.
 */
#include "tools/EffectAnimation.h"

#include "tools/SwfWriter.h"

#include <cmath>

namespace tarvolin::tools {

namespace {

// At u = 0.5, Linear and Smooth give 0.5 and Out gives 1 − 0.5³ = 0.875; any value not listed
// falls through to Out.
double eased(double u, EffectKey::Easing easing) {
    switch (easing) {
    case EffectKey::Linear:
        return u;
    case EffectKey::Smooth:
        return u * u * (3 - 2 * u);
    case EffectKey::Out:
        break;
    }
    return 1 - std::pow(1 - u, 3);
}

} // namespace

QTransform EffectAnimation::matrixAt(const EffectTrack& track, double time, double* alpha) {
    const std::vector<EffectKey>& keys = track.keys;
    // Starting from the last key makes every time at or after it hold that key, so keys must not
    // be empty; before the first key, u clamps to 0 and the first key holds.
    EffectKey state = keys.back();
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (time >= keys[i].time)
            continue;
        const EffectKey& a = keys[i - 1];
        const EffectKey& b = keys[i];
        const double u = eased(std::clamp((time - a.time) / (b.time - a.time), 0.0, 1.0), b.easing);
        state.position = a.position + (b.position - a.position) * u;
        state.rotation = a.rotation + (b.rotation - a.rotation) * u;
        state.scale = a.scale + (b.scale - a.scale) * u;
        state.alpha = a.alpha + (b.alpha - a.alpha) * u;
        break;
    }
    if (alpha)
        *alpha = state.alpha;
    QTransform place;
    // Positions are multiplied by 20 into twips; the point is scaled, rotated, then moved, and
    // base comes before all three.
    place.translate(state.position.x() * 20.0, state.position.y() * 20.0);
    place.rotate(state.rotation);
    place.scale(state.scale, state.scale);
    return track.base * place;
}

void EffectAnimation::write(SwfWriter& writer, const std::vector<EffectTrack>& tracks, double frameRate,
                            double seconds) {
    const int frames = int(std::lround(seconds * frameRate));
    struct Shown {
        bool placed = false;
        QTransform matrix;
        int alpha = 256;
        std::uint16_t shape = 0;
        int firstFrame = 0;
    };
    std::vector<Shown> shown(tracks.size());
    for (int frame = 0; frame < frames; ++frame) {
        const double time = frame / frameRate;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const EffectTrack& track = tracks[i];
            // The tolerance lets a key at exactly frame / frameRate count as reached despite
            // rounding.
            if (track.keys.empty() || time + 1e-9 < track.keys.front().time)
                continue;
            double alpha = 1;
            const QTransform matrix = matrixAt(track, time, &alpha);
            const int alphaMul = int(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
            Shown& was = shown[i];
            if (!was.placed)
                was.firstFrame = frame;
            // The cycle is counted from the first placed frame: a three-shape cycle placed at
            // frame 10 shows entry 1 at frame 14.
            const std::uint16_t shape =
                track.shapeCycle.empty()
                    ? track.shapeId
                    : track.shapeCycle[std::size_t(frame - was.firstFrame) % track.shapeCycle.size()];
            SwfPlace place;
            place.depth = std::uint16_t(i + 1);
            place.move = was.placed;
            if (!was.placed || shape != was.shape)
                place.characterId = shape;
            if (!was.placed || matrix != was.matrix)
                place.matrix = matrix;
            if ((!was.placed && alphaMul != 256) || (was.placed && alphaMul != was.alpha)) {
                SwfColorTransform transform;
                transform.mul[3] = alphaMul;
                place.colorTransform = transform;
            }
            // With nothing changed, no tag is written and the last placement stays.
            if (was.placed && !place.characterId && !place.matrix && !place.colorTransform)
                continue;
            writer.place(place);
            was = {true, matrix, alphaMul, shape, was.firstFrame};
        }
        writer.showFrame();
    }
}

} // namespace tarvolin::tools
