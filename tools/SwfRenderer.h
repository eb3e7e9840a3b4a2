#pragma once

#include "tools/SwfMovie.h"
#include "tools/SwfTimeline.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <map>
#include <vector>

class QPainter;

namespace tarvolin::tools {

// Paints frames of a movie with QPainter. The shapes' outlines are built once, when the renderer
// is made; each frame only fills and strokes them. The lowest objects that stayed as they were
// since the frame before (a backdrop, a settled photo) are kept as one picture and not painted
// again while they stay.
class SwfRenderer {
public:
    explicit SwfRenderer(const SwfMovie& movie);

    // Paints the timeline's display list into `target`, the movie fitted with its proportions and
    // centred, the rest black.
    void render(QPainter& painter, const QRect& target, const SwfTimeline& timeline) const;

    // Where the movie's frame lands inside `target`.
    static QRectF fittedRect(const SwfRect& frame, const QRectF& target);

private:
    struct Fill {
        SwfFillStyle style;
        QPainterPath path;
    };
    struct Line {
        SwfLineStyle style;
        QPainterPath path;
    };
    struct Prepared {
        std::vector<Fill> fills;
        std::vector<Line> lines;
        QRectF extent; // twips, lines included
    };

    Prepared prepare(const SwfShape& shape) const;
    struct Placed {
        std::uint16_t depth;
        SwfDisplayObject object;
        bool operator==(const Placed& other) const {
            return depth == other.depth && object.characterId == other.object.characterId &&
                   object.matrix == other.object.matrix &&
                   object.colorTransform == other.object.colorTransform;
        }
    };

    void paintShape(QPainter& painter, const Prepared& shape, const SwfColorTransform& transform) const;
    // Paints a turned or slanted shape through a picture of it made upright at about the same scale:
    // smoothing the edges of large turned outlines costs QPainter many times more than turning a
    // picture.
    bool paintTurned(QPainter& painter, std::uint16_t id, const Prepared& shape, const QTransform& transform,
                     const SwfColorTransform& colour) const;
    // Paints the stage and the objects [from, to) of `objects`, black around the stage.
    void paintObjects(QPainter& painter, const QRect& target, const std::vector<Placed>& objects,
                      std::size_t from, std::size_t to, bool withStage) const;
    QBrush fillBrush(const SwfFillStyle& fill, const SwfColorTransform& transform, qreal& opacity) const;

    const SwfMovie* m_movie;
    std::map<std::uint16_t, Prepared> m_shapes;
    std::map<std::uint16_t, QBrush> m_bitmapBrushes; // textures made once per movie
    mutable std::vector<Placed> m_previous;          // the display list painted last
    mutable std::vector<Placed> m_cachedObjects;     // what m_cache shows, over the stage
    mutable QImage m_cache;
    mutable std::map<std::pair<std::uint16_t, int>, QImage> m_upright; // by shape and scale step
    mutable qint64 m_uprightBytes = 0;
    mutable QRect m_cacheTarget;
};

} // namespace tarvolin::tools
