#include "tools/SwfRenderer.h"

#include <QGradient>
#include <QPainter>
#include <algorithm>
#include <map>

namespace tarvolin::tools {

namespace {

struct Segment {
    QPoint from;
    QPoint control;
    QPoint to;
    bool curved = false;

    Segment reversed() const { return {to, control, from, curved}; }
};

void addSegment(QPainterPath& path, const Segment& segment) {
    if (segment.curved)
        path.quadTo(segment.control, segment.to);
    else
        path.lineTo(segment.to);
}

// Joins the edges of one fill into closed outlines: SWF stores each edge once with the fills on
// its two sides, so the outline of a fill is found by following edges end to start.
QPainterPath chain(const std::vector<Segment>& segments) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    auto key = [](const QPoint& p) { return std::pair(p.x(), p.y()); };
    std::multimap<std::pair<int, int>, std::size_t> byStart;
    for (std::size_t i = 0; i < segments.size(); ++i)
        byStart.emplace(key(segments[i].from), i);
    std::vector<bool> used(segments.size(), false);
    for (std::size_t first = 0; first < segments.size(); ++first) {
        if (used[first])
            continue;
        used[first] = true;
        path.moveTo(segments[first].from);
        addSegment(path, segments[first]);
        QPoint at = segments[first].to;
        while (at != segments[first].from) {
            auto [begin, end] = byStart.equal_range(key(at));
            auto next = std::find_if(begin, end, [&](const auto& entry) { return !used[entry.second]; });
            if (next == end)
                break;
            used[next->second] = true;
            addSegment(path, segments[next->second]);
            at = segments[next->second].to;
        }
        path.closeSubpath();
    }
    return path;
}

QImage transformedBitmap(const QImage& image, const SwfColorTransform& t) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QColor c = t.apply(QColor::fromRgba(line[x]));
            line[x] = c.rgba();
        }
    }
    return out;
}

} // namespace

SwfRenderer::SwfRenderer(const SwfMovie& movie)
    : m_movie(&movie) {
    for (const auto& [id, shape] : movie.shapes)
        m_shapes.emplace(id, prepare(shape));
    for (const auto& [id, bitmap] : movie.bitmaps)
        m_bitmapBrushes.emplace(id, QBrush(bitmap.image));
}

SwfRenderer::Prepared SwfRenderer::prepare(const SwfShape& shape) const {
    Prepared prepared;
    std::vector<SwfFillStyle> fills = shape.fills;
    std::vector<SwfLineStyle> lines = shape.lines;
    std::vector<std::vector<Segment>> fillSegments(fills.size());
    std::vector<QPainterPath> linePaths(lines.size());
    int fill0 = 0;
    int fill1 = 0;
    int line = 0;
    QPoint at;

    auto flush = [&] {
        for (std::size_t i = 0; i < fills.size(); ++i) {
            if (fillSegments[i].empty())
                continue;
            QPainterPath path = chain(fillSegments[i]);
            if (fills[i].isBitmap() && fills[i].isClipped()) {
                // A clipped picture paints nothing outside its own rectangle.
                const auto bitmap = m_movie->bitmaps.find(fills[i].bitmapId);
                QPainterPath area;
                if (bitmap != m_movie->bitmaps.end())
                    area.addPolygon(fills[i].matrix.map(QPolygonF(QRectF(bitmap->second.image.rect()))));
                path = path.intersected(area);
            }
            prepared.fills.push_back({fills[i], path});
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!linePaths[i].isEmpty())
                prepared.lines.push_back({lines[i], linePaths[i]});
        }
    };

    for (const SwfShapeRecord& record : shape.records) {
        if (record.kind == SwfShapeRecord::StyleChange) {
            if (record.newStyles) {
                flush();
                fills = record.fills;
                lines = record.lines;
                fillSegments.assign(fills.size(), {});
                linePaths.assign(lines.size(), {});
                fill0 = fill1 = line = 0;
            }
            if (record.moveTo)
                at = *record.moveTo;
            if (record.fill0 >= 0)
                fill0 = record.fill0;
            if (record.fill1 >= 0)
                fill1 = record.fill1;
            if (record.line >= 0)
                line = record.line;
            continue;
        }
        Segment segment;
        segment.from = at;
        segment.curved = record.kind == SwfShapeRecord::CurvedEdge;
        if (segment.curved) {
            segment.control = at + record.control;
            segment.to = segment.control + record.anchor;
        } else {
            segment.to = at + record.anchor;
        }
        at = segment.to;
        if (fill1 > 0 && std::size_t(fill1) <= fills.size())
            fillSegments[std::size_t(fill1 - 1)].push_back(segment);
        if (fill0 > 0 && std::size_t(fill0) <= fills.size())
            fillSegments[std::size_t(fill0 - 1)].push_back(segment.reversed());
        if (line > 0 && std::size_t(line) <= lines.size()) {
            QPainterPath& path = linePaths[std::size_t(line - 1)];
            if (path.isEmpty() || path.currentPosition() != QPointF(segment.from))
                path.moveTo(segment.from);
            addSegment(path, segment);
        }
    }
    flush();
    return prepared;
}

QBrush SwfRenderer::fillBrush(const SwfFillStyle& fill, const SwfColorTransform& transform,
                              qreal& opacity) const {
    opacity = 1.0;
    if (fill.type == SwfFillStyle::Solid)
        return QBrush(transform.apply(fill.colour));
    if (fill.isGradient()) {
        QGradientStops stops;
        for (const SwfGradientStop& stop : fill.stops)
            stops.append({stop.ratio / 255.0, transform.apply(stop.colour)});
        QBrush brush;
        if (fill.type == SwfFillStyle::LinearGradient) {
            QLinearGradient gradient(-16384, 0, 16384, 0);
            gradient.setStops(stops);
            brush = QBrush(gradient);
        } else {
            QRadialGradient gradient(0, 0, 16384);
            gradient.setStops(stops);
            brush = QBrush(gradient);
        }
        brush.setTransform(fill.matrix);
        return brush;
    }
    const auto found = m_bitmapBrushes.find(fill.bitmapId);
    if (found == m_bitmapBrushes.end())
        return Qt::NoBrush;
    QBrush brush = found->second;
    if (transform.touchesColour()) {
        SwfColorTransform colourOnly = transform;
        colourOnly.mul[3] = 256;
        colourOnly.add[3] = 0;
        brush = QBrush(transformedBitmap(m_movie->bitmaps.at(fill.bitmapId).image, colourOnly));
    }
    opacity = std::clamp(transform.mul[3] / 256.0 + transform.add[3] / 255.0, 0.0, 1.0);
    brush.setTransform(fill.matrix);
    return brush;
}

void SwfRenderer::paintShape(QPainter& painter, const Prepared& shape,
                             const SwfColorTransform& transform) const {
    const qreal baseOpacity = painter.opacity();
    for (const Fill& fill : shape.fills) {
        qreal opacity = 1.0;
        const QBrush brush = fillBrush(fill.style, transform, opacity);
        if (brush.style() == Qt::NoBrush || opacity <= 0.0)
            continue;
        painter.setOpacity(baseOpacity * opacity);
        painter.fillPath(fill.path, brush);
    }
    painter.setOpacity(baseOpacity);
    for (const Line& line : shape.lines) {
        QPen pen(transform.apply(line.style.colour));
        pen.setWidth(line.style.width);
        pen.setCosmetic(line.style.width == 0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(line.path, pen);
    }
}

QRectF SwfRenderer::fittedRect(const SwfRect& frame, const QRectF& target) {
    const qreal scale = std::min(target.width() / frame.width(), target.height() / frame.height());
    const QSizeF size(frame.width() * scale, frame.height() * scale);
    return QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void SwfRenderer::render(QPainter& painter, const QRect& target, const SwfTimeline& timeline) const {
    painter.save();
    painter.fillRect(target, Qt::black);
    const SwfRect& frame = m_movie->frameRect;
    const QRectF area = fittedRect(frame, target);
    painter.setClipRect(area);
    painter.fillRect(area, m_movie->background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal scale = area.width() / frame.width();
    const QTransform base = QTransform::fromTranslate(-frame.xMin, -frame.yMin) *
                            QTransform::fromScale(scale, scale) *
                            QTransform::fromTranslate(area.left(), area.top());
    for (const auto& [depth, object] : timeline.displayList()) {
        const auto shape = m_shapes.find(object.characterId);
        if (shape == m_shapes.end())
            continue;
        painter.setTransform(object.matrix * base);
        paintShape(painter, shape->second, object.colorTransform);
    }
    painter.restore();
}

} // namespace tarvolin::tools
