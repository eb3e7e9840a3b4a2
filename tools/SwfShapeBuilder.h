#pragma once

#include "tools/SwfMovie.h"

#include <QPainterPath>
#include <QRectF>
#include <QSize>

namespace tarvolin::tools {

// Builds a shape from outlines given in pixels of the stage (converted to twips here). Every
// outline is written clockwise with its fill on the right-hand side, holes anticlockwise, as the
// format wants, whichever way the caller drew them. Cubic curves become pairs of quadratic ones.
class SwfShapeBuilder {
public:
    explicit SwfShapeBuilder(std::uint16_t id, int version = 3)
        : m_id(id)
        , m_version(version) {}

    int addFill(const SwfFillStyle& fill); // 1-based index for the outlines
    int addLine(const SwfLineStyle& line);

    void addOutline(const QPainterPath& path, int fill, int line = 0, bool hole = false);
    void addRect(const QRectF& rect, int fill, int line = 0) { addOutline(rectPath(rect), fill, line); }

    SwfShape build() const;

    static QPainterPath rectPath(const QRectF& rect);
    static QPainterPath roundedRectPath(const QRectF& rect, qreal radius);
    static QPainterPath ellipsePath(const QRectF& rect);

    // Fills in pixel coordinates of the shape.
    static SwfFillStyle solid(const QColor& colour);
    static SwfFillStyle linear(const QPointF& from, const QPointF& to,
                               const std::vector<SwfGradientStop>& stops);
    static SwfFillStyle radial(const QPointF& centre, qreal radius,
                               const std::vector<SwfGradientStop>& stops);
    // The picture of `size` pixels stretched over `target`, nothing painted outside it.
    static SwfFillStyle picture(std::uint16_t bitmapId, const QSize& size, const QRectF& target);
    static SwfLineStyle line(qreal width, const QColor& colour);

private:
    std::uint16_t m_id;
    int m_version;
    std::vector<SwfFillStyle> m_fills;
    std::vector<SwfLineStyle> m_lines;
    std::vector<SwfShapeRecord> m_records;
    QPoint m_pen;
    bool m_any = false;
    SwfRect m_bounds{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
};

} // namespace tarvolin::tools
