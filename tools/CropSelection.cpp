/*
 * Holds the crop rectangle in picture coordinates as floating values and turns mouse input into
 * changes of it. A press records the point, the rectangle and the handle taken. Each later dragTo
 * recomputes from those saved values, so every step depends only on the press and the present
 * pointer. dragTo then draws from a corner, pulls one edge or moves the whole, keeping the
 * rectangle within the bounds and at the proportion. pixelRect rounds the result to whole pixels
 * for cutting.
 */
#include "tools/CropSelection.h"

#include <algorithm>
#include <cmath>

namespace tarvolin::tools {

void CropSelection::setBounds(const QRect& bounds) {
    m_bounds = bounds;
    // Coordinates of the old selection may lie outside the new bounds, so the selection is
    // dropped.
    clear();
}

void CropSelection::clear() {
    m_rect = QRectF();
    m_handle = Handle::None;
}

QRect CropSelection::pixelRect() const {
    if (m_rect.isEmpty() || m_bounds.isEmpty())
        return {};
    // Edges are rounded separately, not the width: left 10.4 and right 20.6 give left 10 and width
    // 11.
    const int left = int(std::lround(m_rect.left()));
    int top = int(std::lround(m_rect.top()));
    int width = int(std::lround(m_rect.right())) - left;
    int height = int(std::lround(m_rect.bottom())) - top;
    // With a proportion the height comes from the rounded width: width 101 at 0.75 gives 76 (75.75
    // rounded). A height above the bounds is cut to them, the width derived back, and the top
    // raised so the bottom stays inside.
    if (m_proportion && width > 0) {
        height = int(std::lround(width * *m_proportion));
        if (height > m_bounds.height()) {
            height = m_bounds.height();
            width = int(std::lround(height / *m_proportion));
        }
        top = std::min(top, m_bounds.bottom() + 1 - height);
    }
    // The intersection cuts off whatever still reaches past the bounds.
    return QRect(left, top, width, height).intersected(m_bounds);
}

CropSelection::Handle CropSelection::handleAt(const QPointF& point, double tolerance) const {
    if (isEmpty())
        return Handle::None;
    // The tolerance is in picture pixels; CropView divides its screen distance by its scale.
    const auto near = [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; };
    const bool left = near(point.x(), m_rect.left()), right = near(point.x(), m_rect.right());
    const bool top = near(point.y(), m_rect.top()), bottom = near(point.y(), m_rect.bottom());
    const bool midX = near(point.x(), m_rect.center().x()), midY = near(point.y(), m_rect.center().y());
    // Corners are tested before edges, so where the zones overlap on a small rectangle a corner
    // wins; an edge handle also needs the point near that edge's middle.
    if (top && left)
        return Handle::TopLeft;
    if (top && right)
        return Handle::TopRight;
    if (bottom && left)
        return Handle::BottomLeft;
    if (bottom && right)
        return Handle::BottomRight;
    if (left && midY)
        return Handle::Left;
    if (right && midY)
        return Handle::Right;
    if (top && midX)
        return Handle::Top;
    if (bottom && midX)
        return Handle::Bottom;
    return m_rect.contains(point) ? Handle::Inside : Handle::None;
}

void CropSelection::press(const QPointF& point, Handle handle) {
    // Without a selection the handle is ignored, and the press starts a new zero-size rectangle at
    // the point.
    m_handle = isEmpty() ? Handle::None : handle;
    m_pressPoint = point;
    m_pressRect = m_rect;
    if (m_handle == Handle::None)
        m_rect = QRectF(point, QSizeF(0, 0));
}

void CropSelection::dragTo(const QPointF& point) {
    const QRectF r = m_pressRect;
    switch (m_handle) {
    case Handle::None:
        return dragCorner(m_pressPoint, point);
    case Handle::Inside:
        return move(point);
    // Each corner handle fixes the opposite corner of the rectangle as it was pressed.
    case Handle::TopLeft:
        return dragCorner(r.bottomRight(), point);
    case Handle::TopRight:
        return dragCorner(r.bottomLeft(), point);
    case Handle::BottomLeft:
        return dragCorner(r.topRight(), point);
    case Handle::BottomRight:
        return dragCorner(r.topLeft(), point);
    default:
        return dragEdge(m_handle, point);
    }
}

// The corner opposite `anchor` follows the pointer; with a proportion the rectangle grows to
// reach the pointer in both directions, as far as the bounds allow.
void CropSelection::dragCorner(const QPointF& anchor, const QPointF& point) {
    const QRectF bounds(m_bounds);
    const double dx = point.x() - anchor.x(), dy = point.y() - anchor.y();
    // Room is the distance from the anchor to the bounds in the drag's direction; it caps the
    // width and the height.
    const double roomX = dx >= 0 ? bounds.right() - anchor.x() : anchor.x() - bounds.left();
    const double roomY = dy >= 0 ? bounds.bottom() - anchor.y() : anchor.y() - bounds.top();
    double width = std::min(std::abs(dx), roomX), height = std::min(std::abs(dy), roomY);
    if (m_proportion) {
        const double p = *m_proportion;
        // The width is the larger of the horizontal reach and the vertical reach divided by p,
        // capped by both rooms: anchor (0,0), pointer (100,30) and p 0.5 with ample room give
        // width 100 and height 50.
        width = std::min({std::max(std::abs(dx), std::abs(dy) / p), roomX, roomY / p});
        height = width * p;
    }
    const QPointF corner(anchor.x() + (dx >= 0 ? width : -width), anchor.y() + (dy >= 0 ? height : -height));
    m_rect = QRectF(anchor, corner).normalized();
}

// One edge follows the pointer, the opposite one stays; with a proportion the other side grows
// about its middle.
void CropSelection::dragEdge(Handle handle, const QPointF& point) {
    const QRectF bounds(m_bounds);
    const QRectF r = m_pressRect;
    const bool horizontal = handle == Handle::Left || handle == Handle::Right;
    const double fixed = handle == Handle::Left    ? r.right()
                         : handle == Handle::Right ? r.left()
                         : handle == Handle::Top   ? r.bottom()
                                                   : r.top();
    const double low = horizontal ? bounds.left() : bounds.top();
    const double high = horizontal ? bounds.right() : bounds.bottom();
    const double moving = std::clamp(horizontal ? point.x() : point.y(), low, high);
    double length = std::abs(moving - fixed);
    const double sign = moving >= fixed ? 1 : -1;
    QRectF next = r;
    if (m_proportion) {
        const double p = horizontal ? *m_proportion : 1 / *m_proportion;
        const double middle = horizontal ? r.center().y() : r.center().x();
        const double crossLow = horizontal ? bounds.top() : bounds.left();
        const double crossHigh = horizontal ? bounds.bottom() : bounds.right();
        // The cross side grows about the pressed rectangle's middle, so half of it must fit
        // between that middle and the nearer bound. For Top and Bottom the ratio is inverted
        // because the length runs vertically.
        length = std::min(length, 2 * std::min(middle - crossLow, crossHigh - middle) / p);
        const double cross = length * p;
        if (horizontal)
            next.setCoords(fixed, middle - cross / 2, fixed + sign * length, middle + cross / 2);
        else
            next.setCoords(middle - cross / 2, fixed, middle + cross / 2, fixed + sign * length);
    } else if (horizontal) {
        next.setLeft(fixed);
        next.setRight(fixed + sign * length);
    } else {
        next.setTop(fixed);
        next.setBottom(fixed + sign * length);
    }
    m_rect = next.normalized();
}

void CropSelection::move(const QPointF& point) {
    const QRectF bounds(m_bounds);
    QRectF next = m_pressRect.translated(point - m_pressPoint);
    // Clamping the left and top to the bounds minus the size keeps the moved rectangle inside at
    // an unchanged size.
    next.moveLeft(std::clamp(next.left(), bounds.left(), bounds.right() - next.width()));
    next.moveTop(std::clamp(next.top(), bounds.top(), bounds.bottom() - next.height()));
    m_rect = next;
}

} // namespace tarvolin::tools
