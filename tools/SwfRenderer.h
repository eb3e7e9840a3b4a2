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
// is made; each frame only fills and strokes them.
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
    };

    Prepared prepare(const SwfShape& shape) const;
    void paintShape(QPainter& painter, const Prepared& shape, const SwfColorTransform& transform) const;
    QBrush fillBrush(const SwfFillStyle& fill, const SwfColorTransform& transform, qreal& opacity) const;

    const SwfMovie* m_movie;
    std::map<std::uint16_t, Prepared> m_shapes;
    std::map<std::uint16_t, QBrush> m_bitmapBrushes; // textures made once per movie
};

} // namespace tarvolin::tools
