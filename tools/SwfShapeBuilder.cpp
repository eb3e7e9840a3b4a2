/*
 * Turns QPainterPath outlines drawn in stage pixels into shape records in twips, with fill and
 * line styles given in pixel terms and converted the same way. Each outline is split into
 * contours, cubics become pairs of quadratics, and every contour is closed, turned to the winding
 * its hole flag asks for and written as edges relative to a running pen. Styles must be added
 * first, since outlines refer to them by their 1-based indices.
 */
#include "tools/SwfShapeBuilder.h"

#include <QPolygonF>
#include <cmath>

namespace tarvolin::tools {

namespace {

constexpr qreal Twips = 20.0;

// Rounds to whole twips: (1.5, 2.26) pixels becomes (30, 45).
QPoint twips(const QPointF& p) {
    return QPoint(int(std::lround(p.x() * Twips)), int(std::lround(p.y() * Twips)));
}

struct Piece {
    bool curved = false;
    QPointF control;
    QPointF to;
};

struct Contour {
    QPointF start;
    std::vector<Piece> pieces;
};

// One contour per moveTo; a curveTo element is followed by two data elements, the second control
// point and the end, hence the skip by two.
std::vector<Contour> contoursOf(const QPainterPath& path) {
    std::vector<Contour> contours;
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            contours.push_back({QPointF(e), {}});
            at = e;
        } else if (e.isLineTo()) {
            if (contours.empty())
                contours.push_back({at, {}});
            contours.back().pieces.push_back({false, {}, QPointF(e)});
            at = e;
        } else if (e.isCurveTo()) {
            const QPointF p0 = at;
            const QPointF c1 = e;
            const QPointF c2 = path.elementAt(i + 1);
            const QPointF p3 = path.elementAt(i + 2);
            i += 2;
            if (contours.empty())
                contours.push_back({at, {}});
            // Split at the middle and approximate each half by one quadratic curve.
            const QPointF m01 = (p0 + c1) / 2, m12 = (c1 + c2) / 2, m23 = (c2 + p3) / 2;
            const QPointF m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2, mid = (m012 + m123) / 2;
            // Each half is a cubic such as (p0, m01, m012, mid), approximated by a quadratic with
            // control (3·(c1 + c2) − start − end) / 4. For the straight cubic (0,0), (1,0), (2,0),
            // (3,0), mid is (1.5,0) and q1 is (0.75,0), still on the line.
            const QPointF q1 = (3 * (m01 + m012) - p0 - mid) / 4;
            const QPointF q2 = (3 * (m123 + m23) - mid - p3) / 4;
            contours.back().pieces.push_back({true, q1, mid});
            contours.back().pieces.push_back({true, q2, p3});
            at = p3;
        }
    }
    return contours;
}

// Positive when the outline runs clockwise on screen (y down).
qreal signedArea(const Contour& contour) {
    // Shoelace sum over the control polygon, giving twice the area; only its sign is used. The
    // screen square (0,0), (1,0), (1,1), (0,1) gives +2.
    qreal area = 0;
    QPointF a = contour.start;
    for (const Piece& piece : contour.pieces) {
        const QPointF b = piece.curved ? piece.control : piece.to;
        area += a.x() * b.y() - b.x() * a.y();
        a = b;
        if (piece.curved) {
            area += a.x() * piece.to.y() - piece.to.x() * a.y();
            a = piece.to;
        }
    }
    area += a.x() * contour.start.y() - contour.start.x() * a.y();
    return area;
}

Contour reversed(const Contour& contour) {
    // Each piece is rewritten to end where it began, in reverse order; a quadratic keeps its
    // control point, which reversal does not move.
    Contour out;
    QPointF end = contour.start;
    std::vector<QPointF> starts;
    for (const Piece& piece : contour.pieces) {
        starts.push_back(end);
        end = piece.to;
    }
    out.start = end;
    for (std::size_t i = contour.pieces.size(); i-- > 0;)
        out.pieces.push_back({contour.pieces[i].curved, contour.pieces[i].control, starts[i]});
    return out;
}

QTransform pixelToTwips(const QTransform& pixel) {
    // A fill matrix maps its own space to the shape's twips.
    return pixel * QTransform::fromScale(Twips, Twips);
}

} // namespace

int SwfShapeBuilder::addFill(const SwfFillStyle& fill) {
    m_fills.push_back(fill);
    // The count after appending, a 1-based index; 0 stays free for no fill, as fill0 uses below.
    return int(m_fills.size());
}

int SwfShapeBuilder::addLine(const SwfLineStyle& line) {
    m_lines.push_back(line);
    return int(m_lines.size());
}

void SwfShapeBuilder::addOutline(const QPainterPath& path, int fill, int line, bool hole) {
    const qreal halfLine = line > 0 ? m_lines[std::size_t(line - 1)].width / 2.0 : 0.0;
    for (Contour contour : contoursOf(path)) {
        if (contour.pieces.empty())
            continue;
        // Closed, so that the fill's outline has no gap.
        if (twips(contour.pieces.back().to) != twips(contour.start))
            contour.pieces.push_back({false, {}, contour.start});
        // Outlines end up with non-negative area, clockwise on screen, and holes with negative
        // area; a zero-area contour is treated as clockwise.
        if ((signedArea(contour) < 0) != hole)
            contour = reversed(contour);
        SwfShapeRecord style;
        style.moveTo = twips(contour.start);
        style.fill0 = 0;
        style.fill1 = fill;
        style.line = line;
        m_records.push_back(style);
        m_pen = *style.moveTo;
        // Grows the bounds by half the line width: a 2-pixel line (40 twips) around (100, 100)
        // gives 80..120. Control points are included, and a quadratic stays within the triangle of
        // its points.
        auto extend = [&](const QPoint& p) {
            m_bounds.xMin = std::min(m_bounds.xMin, p.x() - int(halfLine));
            m_bounds.xMax = std::max(m_bounds.xMax, p.x() + int(std::ceil(halfLine)));
            m_bounds.yMin = std::min(m_bounds.yMin, p.y() - int(halfLine));
            m_bounds.yMax = std::max(m_bounds.yMax, p.y() + int(std::ceil(halfLine)));
        };
        extend(m_pen);
        for (const Piece& piece : contour.pieces) {
            SwfShapeRecord edge;
            const QPoint to = twips(piece.to);
            if (piece.curved) {
                const QPoint control = twips(piece.control);
                edge.kind = SwfShapeRecord::CurvedEdge;
                // Deltas: a curve's control from the pen and its anchor from the control, a
                // straight edge's anchor from the pen, so the pen must follow every edge.
                edge.control = control - m_pen;
                edge.anchor = to - control;
                extend(control);
            } else {
                edge.kind = SwfShapeRecord::StraightEdge;
                edge.anchor = to - m_pen;
            }
            m_records.push_back(edge);
            m_pen = to;
            extend(to);
        }
        m_any = true;
    }
}

SwfShape SwfShapeBuilder::build() const {
    SwfShape shape;
    shape.id = m_id;
    shape.version = m_version;
    // Without any contour the bounds still hold the INT_MAX/INT_MIN seed, so an empty rectangle is
    // used.
    shape.bounds = m_any ? m_bounds : SwfRect{};
    shape.fills = m_fills;
    shape.lines = m_lines;
    shape.records = m_records;
    return shape;
}

QPainterPath SwfShapeBuilder::rectPath(const QRectF& rect) {
    QPainterPath path;
    path.addRect(rect);
    return path;
}

QPainterPath SwfShapeBuilder::roundedRectPath(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath SwfShapeBuilder::ellipsePath(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

SwfFillStyle SwfShapeBuilder::solid(const QColor& colour) {
    SwfFillStyle fill;
    fill.type = SwfFillStyle::Solid;
    fill.colour = colour;
    return fill;
}

SwfFillStyle SwfShapeBuilder::linear(const QPointF& from, const QPointF& to,
                                     const std::vector<SwfGradientStop>& stops) {
    SwfFillStyle fill;
    fill.type = SwfFillStyle::LinearGradient;
    const QLineF axis(from, to);
    // The scale maps 32768 gradient units onto the axis length, and the rotation and move lay them
    // along from..to. From (0,0) to (100,0): −16384..16384 becomes 0..100 pixels, then 0..2000
    // twips.
    const qreal scale = axis.length() / 32768.0;
    QTransform m;
    m.translate(axis.center().x(), axis.center().y());
    // QLineF::angle counts anticlockwise, while rotate() turns clockwise on a y-down screen.
    m.rotate(-axis.angle());
    m.scale(scale, scale);
    fill.matrix = pixelToTwips(m);
    fill.stops = stops;
    return fill;
}

SwfFillStyle SwfShapeBuilder::radial(const QPointF& centre, qreal radius,
                                     const std::vector<SwfGradientStop>& stops) {
    SwfFillStyle fill;
    fill.type = SwfFillStyle::RadialGradient;
    QTransform m;
    m.translate(centre.x(), centre.y());
    m.scale(radius / 16384.0, radius / 16384.0);
    fill.matrix = pixelToTwips(m);
    fill.stops = stops;
    return fill;
}

SwfFillStyle SwfShapeBuilder::picture(std::uint16_t bitmapId, const QSize& size, const QRectF& target) {
    SwfFillStyle fill;
    fill.type = SwfFillStyle::ClippedBitmap;
    fill.bitmapId = bitmapId;
    QTransform m;
    m.translate(target.left(), target.top());
    // A 200×100 picture over a 400×100 target at (10, 20) is scaled by (2, 1) and moved there.
    m.scale(target.width() / size.width(), target.height() / size.height());
    fill.matrix = pixelToTwips(m);
    return fill;
}

SwfLineStyle SwfShapeBuilder::line(qreal width, const QColor& colour) {
    return {int(std::lround(width * Twips)), colour};
}

} // namespace tarvolin::tools
