/*
 * Draws a parsed movie's current display list with QPainter. The constructor turns each shape,
 * once, into prepared fill and line paths and makes a brush for each bitmap. render compares the
 * display list with the one from the previous call, keeps an opaque image of the unchanged leading
 * objects, and paints only the rest over it. Rotated or skewed objects whose colour is untouched
 * are drawn from upright pictures of the shape, cached by shape id and scale step. The renderer
 * keeps a pointer to the movie, so the movie must outlive it, and its caches change inside const
 * methods.
 */
#include "tools/SwfRenderer.h"

#include <QGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace tarvolin::tools {

namespace {

// One edge from from to to; control is used only when curved is set.
struct Segment {
    QPoint from;
    QPoint control;
    QPoint to;
    bool curved = false;

    // The same edge traversed backwards: the ends swap and the control point stays.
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
    // Indexes segments by start point, then starts a new subpath at each unused segment and keeps
    // taking any unused segment that begins where the last one ended. Four square edges given in
    // any order link into one closed subpath; a chain that dead-ends is closed anyway by
    // closeSubpath.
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
        // Stops on returning to the first start point or at a dead end; when several unused
        // segments start at one point, the first in multimap order is taken.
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

// Converts to non-premultiplied ARGB so that apply sees straight colour values, then transforms
// every pixel in place.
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
    // Shapes are prepared once here, so paths are not rebuilt each frame.
    for (const auto& [id, shape] : movie.shapes)
        m_shapes.emplace(id, prepare(shape));
    for (const auto& [id, bitmap] : movie.bitmaps)
        m_bitmapBrushes.emplace(id, QBrush(bitmap.image));
}

// Walks the records, keeping the current point and the selected fill0, fill1 and line styles. Each
// edge goes to its fill1 list as stored and to its fill0 list reversed, so every outline of one
// fill runs the same way round and chain can link the edges end to start. Lines gather into one
// path per style, and the extent bounds all fills and widened lines.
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

    // Emits one Fill per style that received edges, in table order, then the non-empty line paths.
    auto flush = [&] {
        for (std::size_t i = 0; i < fills.size(); ++i) {
            if (fillSegments[i].empty())
                continue;
            QPainterPath path = chain(fillSegments[i]);
            // A clipped picture's fill is cut to the picture's rectangle mapped by the fill
            // matrix; if the bitmap is missing the area is empty, so the fill becomes empty.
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
                // Edges gathered so far belong to the old table, so they are flushed before its
                // indices lose their meaning.
                flush();
                fills = record.fills;
                lines = record.lines;
                fillSegments.assign(fills.size(), {});
                linePaths.assign(lines.size(), {});
                // The selections are reset first, so the same record's own indices below refer to
                // the new table.
                fill0 = fill1 = line = 0;
            }
            if (record.moveTo)
                at = *record.moveTo;
            // A negative index leaves the current selection unchanged.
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
            // The control is relative to the current point and the anchor is relative to the
            // control: from (0,0) with control (10,0) and anchor (0,10) the edge ends at (10,10).
            segment.control = at + record.control;
            segment.to = segment.control + record.anchor;
        } else {
            segment.to = at + record.anchor;
        }
        at = segment.to;
        // Indices outside the current table are skipped rather than indexing past the end.
        if (fill1 > 0 && std::size_t(fill1) <= fills.size())
            fillSegments[std::size_t(fill1 - 1)].push_back(segment);
        if (fill0 > 0 && std::size_t(fill0) <= fills.size())
            fillSegments[std::size_t(fill0 - 1)].push_back(segment.reversed());
        if (line > 0 && std::size_t(line) <= lines.size()) {
            QPainterPath& path = linePaths[std::size_t(line - 1)];
            // Moves only when the edge does not continue from the path's current end, so connected
            // strokes join without a gap.
            if (path.isEmpty() || path.currentPosition() != QPointF(segment.from))
                path.moveTo(segment.from);
            addSegment(path, segment);
        }
    }
    flush();
    for (const Fill& fill : prepared.fills)
        prepared.extent |= fill.path.boundingRect();
    for (const Line& line : prepared.lines) {
        // A line widens the extent by half its width plus a fixed 20 units.
        const qreal half = line.style.width / 2.0 + 20;
        prepared.extent |= line.path.boundingRect().adjusted(-half, -half, half, half);
    }
    return prepared;
}

bool SwfRenderer::paintTurned(QPainter& painter, std::uint16_t id, const Prepared& shape,
                              const QTransform& transform, const SwfColorTransform& colour) const {
    // sqrt(|det|) is the mean scale of the two axes, so area is preserved whatever the rotation.
    const qreal scale = std::sqrt(std::abs(transform.determinant()));
    if (shape.extent.isEmpty() || !(scale > 0) || colour.touchesColour())
        return false;
    // Scales a few percent apart share one picture, made at the larger one.
    const int step = int(std::ceil(std::log2(scale) * 24));
    const qreal made = std::exp2(step / 24.0);
    constexpr int Pad = 2;
    const QSize size(int(std::ceil(shape.extent.width() * made)) + 2 * Pad,
                     int(std::ceil(shape.extent.height() * made)) + 2 * Pad);
    // Returning false hands the object back to paintShape for direct drawing.
    if (qint64(size.width()) * size.height() > 4096 * 4096)
        return false;
    auto found = m_upright.find({id, step});
    if (found == m_upright.end()) {
        // The whole cache is dropped once over 128 MiB; the check comes before adding, so one
        // picture may take it past the limit.
        if (m_uprightBytes > 128 * 1024 * 1024) {
            m_upright.clear();
            m_uprightBytes = 0;
        }
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter upright(&picture);
        upright.setRenderHint(QPainter::Antialiasing);
        upright.setRenderHint(QPainter::SmoothPixmapTransform);
        upright.setTransform(QTransform::fromTranslate(-shape.extent.left(), -shape.extent.top()) *
                             QTransform::fromScale(made, made) * QTransform::fromTranslate(Pad, Pad));
        SwfColorTransform colourless;
        paintShape(upright, shape, colourless);
        upright.end();
        m_uprightBytes += picture.sizeInBytes();
        found = m_upright.emplace(std::pair(id, step), std::move(picture)).first;
    }
    // Only alpha is left here, since colour-touching transforms return early: mul 128 with add 0
    // gives opacity 0.5.
    const qreal opacity = std::clamp(colour.mul[3] / 256.0 + colour.add[3] / 255.0, 0.0, 1.0);
    if (opacity <= 0)
        return true;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    // Read right to left, this undoes the picture's pad, scale and extent offset to return to
    // shape units, then applies the object's own transform.
    painter.setTransform(QTransform::fromTranslate(-Pad, -Pad) * QTransform::fromScale(1 / made, 1 / made) *
                         QTransform::fromTranslate(shape.extent.left(), shape.extent.top()) * transform);
    painter.drawImage(0, 0, found->second);
    painter.restore();
    return true;
}

QBrush SwfRenderer::fillBrush(const SwfFillStyle& fill, const SwfColorTransform& transform,
                              qreal& opacity) const {
    // opacity is an out value for the caller; only bitmap fills change it from 1.
    opacity = 1.0;
    if (fill.type == SwfFillStyle::Solid)
        return QBrush(transform.apply(fill.colour));
    if (fill.isGradient()) {
        QGradientStops stops;
        for (const SwfGradientStop& stop : fill.stops)
            stops.append({stop.ratio / 255.0, transform.apply(stop.colour)});
        QBrush brush;
        if (fill.type == SwfFillStyle::LinearGradient) {
            // The gradient spans a fixed square of ±16384 units that the fill matrix maps into
            // shape space.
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
    // The colour part is baked into a new image with alpha kept neutral, while alpha goes through
    // the returned opacity instead.
    if (transform.touchesColour()) {
        SwfColorTransform colourOnly = transform;
        colourOnly.mul[3] = 256;
        colourOnly.add[3] = 0;
        // The bitmap exists because its brush was found, and both maps were filled from the same
        // movie.
        brush = QBrush(transformedBitmap(m_movie->bitmaps.at(fill.bitmapId).image, colourOnly));
    }
    opacity = std::clamp(transform.mul[3] / 256.0 + transform.add[3] / 255.0, 0.0, 1.0);
    brush.setTransform(fill.matrix);
    return brush;
}

// Each fill sets the painter's opacity relative to the base value, which is restored before the
// lines are stroked.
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
        // A width of 0 becomes a cosmetic pen, one device pixel wide at any scale.
        pen.setCosmetic(line.style.width == 0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(line.path, pen);
    }
}

// Keeps the frame's aspect and centres it: an 11000×8000 frame in 550×550 takes scale min(0.05,
// 0.06875) = 0.05, giving 550×400 offset 75 down.
QRectF SwfRenderer::fittedRect(const SwfRect& frame, const QRectF& target) {
    const qreal scale = std::min(target.width() / frame.width(), target.height() / frame.height());
    const QSizeF size(frame.width() * scale, frame.height() * scale);
    return QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Paints objects[from, to). withStage first fills the target with black and the frame area with
// the movie background.
void SwfRenderer::paintObjects(QPainter& painter, const QRect& target, const std::vector<Placed>& objects,
                               std::size_t from, std::size_t to, bool withStage) const {
    painter.save();
    const SwfRect& frame = m_movie->frameRect;
    const QRectF area = fittedRect(frame, target);
    if (withStage) {
        painter.fillRect(target, Qt::black);
        painter.fillRect(area, m_movie->background);
    }
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal scale = area.width() / frame.width();
    // Maps frame units to the fitted area: shift by the frame's minimum, scale, then move to the
    // area's corner.
    const QTransform base = QTransform::fromTranslate(-frame.xMin, -frame.yMin) *
                            QTransform::fromScale(scale, scale) *
                            QTransform::fromTranslate(area.left(), area.top());
    for (std::size_t i = from; i < to; ++i) {
        const auto shape = m_shapes.find(objects[i].object.characterId);
        if (shape == m_shapes.end())
            continue;
        const QTransform transform = objects[i].object.matrix * base;
        // Only rotated or skewed transforms try the cached upright picture; plain scale and
        // translation are painted directly.
        if (transform.type() >= QTransform::TxRotate &&
            paintTurned(painter, objects[i].object.characterId, shape->second, transform,
                        objects[i].object.colorTransform))
            continue;
        painter.setTransform(transform);
        paintShape(painter, shape->second, objects[i].object.colorTransform);
    }
    painter.restore();
}

// still is the length of the common prefix with the previous call's list, computed before
// m_previous is replaced. The cache holds the first m_cachedObjects.size() objects painted with
// the stage, and it is usable only for the same target and pixel ratio while those objects are
// still a prefix of the current list.
void SwfRenderer::render(QPainter& painter, const QRect& target, const SwfTimeline& timeline) const {
    std::vector<Placed> objects;
    objects.reserve(timeline.displayList().size());
    for (const auto& [depth, object] : timeline.displayList())
        objects.push_back({depth, object});

    auto samePrefix = [&](const std::vector<Placed>& prefix) {
        return prefix.size() <= objects.size() && std::equal(prefix.begin(), prefix.end(), objects.begin());
    };
    std::size_t still = 0;
    while (still < objects.size() && still < m_previous.size() && objects[still] == m_previous[still])
        ++still;
    m_previous = objects;

    // A painter without a device falls back to a ratio of 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    bool cacheUsable = !m_cache.isNull() && m_cacheTarget == target && m_cache.devicePixelRatioF() == ratio &&
                       samePrefix(m_cachedObjects);
    // Rebuilt when it is unusable but some leading objects are unchanged, or when more objects are
    // unchanged than are cached. Five objects where only the last moves give still 4, so four are
    // cached and one is painted each frame.
    if ((!cacheUsable && still > 0) || (cacheUsable && still > m_cachedObjects.size())) {
        m_cache = QImage(target.size() * ratio, QImage::Format_RGB32); // opaque: copied, not blended
        m_cache.setDevicePixelRatio(ratio);
        QPainter cachePainter(&m_cache);
        paintObjects(cachePainter, QRect(QPoint(0, 0), target.size()), objects, 0, still, true);
        m_cachedObjects.assign(objects.begin(), objects.begin() + std::ptrdiff_t(still));
        m_cacheTarget = target;
        cacheUsable = true;
    }
    if (cacheUsable) {
        painter.drawImage(target.topLeft(), m_cache);
        paintObjects(painter, target, objects, m_cachedObjects.size(), objects.size(), false);
    } else {
        paintObjects(painter, target, objects, 0, objects.size(), true);
    }
}

} // namespace tarvolin::tools
