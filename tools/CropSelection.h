#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <optional>

namespace tarvolin::tools {

// The rectangle drawn over a picture with the mouse, in the picture's pixels: drawn from a corner,
// resized by its handles and moved by its inside, always within the shown part of the picture.
// With a proportion its height is its width times that proportion.
class CropSelection {
public:
    enum class Handle { None, Inside, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

    // The part of the picture the selection stays in; removes the selection.
    void setBounds(const QRect& bounds);
    QRect bounds() const { return m_bounds; }
    // Height divided by width, or free (nullopt). Applies from the next drag.
    void setProportion(std::optional<double> heightPerWidth) { m_proportion = heightPerWidth; }
    std::optional<double> proportion() const { return m_proportion; }

    void clear();
    bool isEmpty() const { return pixelRect().isEmpty(); }
    QRectF rect() const { return m_rect; }
    // Whole pixels inside the bounds; with a proportion the height is within half a pixel of the
    // width times it. Empty without a selection.
    QRect pixelRect() const;

    // The handle of the present selection within `tolerance` of `point`, Inside, or None.
    Handle handleAt(const QPointF& point, double tolerance) const;
    // Starts a drag at `point`: a new selection there, or with a handle of the present one.
    void press(const QPointF& point, Handle handle);
    void dragTo(const QPointF& point);

private:
    void dragCorner(const QPointF& anchor, const QPointF& point);
    void dragEdge(Handle handle, const QPointF& point);
    void move(const QPointF& point);

    QRect m_bounds;
    std::optional<double> m_proportion;
    QRectF m_rect;
    Handle m_handle = Handle::None;
    QPointF m_pressPoint;
    QRectF m_pressRect;
};

} // namespace tarvolin::tools
