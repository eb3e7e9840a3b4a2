/*
 * A widget that shows the current region of the picture fitted on black and maps mouse positions
 * between widget and picture coordinates for a CropSelection. setRegion drops the scaled copy and
 * the drag, sets the selection bounds, repaints and emits selectionChanged. A press first asks
 * beforePress, then takes a handle or starts a new selection. A move either drags or updates the
 * cursor, and a release ends the drag and reports the selection. Painting uses a scaled copy kept
 * until the region or the size changes.
 */
#include "tools/CropView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tarvolin::tools {

namespace {

// How far from a handle, in screen pixels, a press still takes it.
constexpr double GrabDistance = 6;

Qt::CursorShape cursorFor(CropSelection::Handle handle) {
    using Handle = CropSelection::Handle;
    switch (handle) {
    case Handle::TopLeft:
    case Handle::BottomRight:
        return Qt::SizeFDiagCursor;
    case Handle::TopRight:
    case Handle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Handle::Left:
    case Handle::Right:
        return Qt::SizeHorCursor;
    case Handle::Top:
    case Handle::Bottom:
        return Qt::SizeVerCursor;
    case Handle::Inside:
        return Qt::SizeAllCursor;
    case Handle::None:
        break;
    }
    return Qt::CrossCursor;
}

} // namespace

CropView::CropView(QWidget* parent)
    : QWidget(parent) {
    // Opaque painting is allowed because paintEvent first fills the whole widget with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves with no button pressed, which updateCursor needs to show the handle
    // under the pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void CropView::setPicture(const QImage& picture) {
    m_picture = picture;
    m_note.clear();
    setRegion(picture.rect());
}

void CropView::showNote(const QString& note) {
    m_picture = QImage();
    m_note = note;
    setRegion(QRect());
}

void CropView::setRegion(const QRect& region) {
    m_region = region;
    m_shown = QImage();
    m_selection.setBounds(region);
    m_dragging = false;
    update();
    emit selectionChanged();
}

void CropView::clearSelection() {
    m_selection.clear();
    m_dragging = false;
    update();
    emit selectionChanged();
}

QRectF CropView::pictureRect() const {
    if (m_picture.isNull() || m_region.isEmpty())
        return {};
    // A 4000×3000 region in an 800×500 widget fits as about 667×500, centred with about 67 pixels
    // on each side.
    const QSizeF fitted = QSizeF(m_region.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

double CropView::scale() const {
    const QRectF target = pictureRect();
    // Screen pixels per picture pixel; it is 1 without a picture, so dividing by it stays defined.
    return target.isEmpty() ? 1.0 : target.width() / m_region.width();
}

QPointF CropView::toPicture(const QPointF& point) const {
    const QRectF target = pictureRect();
    const QPointF inside = (point - target.topLeft()) / scale() + QPointF(m_region.topLeft());
    // Clamping to the region, including its far edge, lets a drag past the widget still reach the
    // picture's last pixel boundary.
    return QPointF(std::clamp(inside.x(), qreal(m_region.left()), qreal(m_region.left() + m_region.width())),
                   std::clamp(inside.y(), qreal(m_region.top()), qreal(m_region.top() + m_region.height())));
}

QRectF CropView::toWidget(const QRectF& rect) const {
    const QRectF target = pictureRect();
    const double s = scale();
    return QRectF(target.topLeft() + (rect.topLeft() - QPointF(m_region.topLeft())) * s, rect.size() * s);
}

// Scaled once per region and size, with smoothing: painting a photo of many megapixels scaled
// would cost that on every repaint of the selection.
const QImage& CropView::shown() {
    // The target size is in device pixels so high-density screens get a sharp image. m_shown is
    // rescaled only when that size changes; an empty size keeps the old image.
    const QSize device = (pictureRect().size() * devicePixelRatioF()).toSize();
    if (m_shown.size() != device && !device.isEmpty()) {
        // With nothing cropped, the whole picture is scaled without copying it first.
        const QImage part = m_region == m_picture.rect() ? m_picture : m_picture.copy(m_region);
        m_shown = part.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_shown.setDevicePixelRatio(devicePixelRatioF());
    }
    return m_shown;
}

void CropView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_picture.isNull()) {
        painter.drawImage(pictureRect().topLeft(), shown());
        paintSelection(painter);
    } else if (!m_note.isEmpty()) {
        QFont large = font();
        large.setPixelSize(18);
        painter.setFont(large);
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_note);
    }
}

void CropView::paintSelection(QPainter& painter) {
    if (m_selection.rect().isEmpty())
        return;
    const QRectF frame = toWidget(m_selection.rect());
    // What the crop would cut away, dimmed.
    QPainterPath outside;
    // Two rectangles in one path fill odd-even, so only the part outside the frame is dimmed.
    outside.addRect(pictureRect());
    outside.addRect(frame);
    painter.fillPath(outside, QColor(0, 0, 0, 120));
    painter.setPen(QPen(Qt::white, 1));
    // A solid white line under a black dashed one keeps the frame visible on both light and dark
    // photos.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    const double half = HandleSize / 2.0;
    for (const double x : {frame.left(), frame.center().x(), frame.right()}) {
        for (const double y : {frame.top(), frame.center().y(), frame.bottom()}) {
            // The centre of the 3×3 grid is skipped, leaving eight handles.
            if (x != frame.center().x() || y != frame.center().y())
                painter.drawRect(QRectF(x - half, y - half, HandleSize, HandleSize));
        }
    }
}

void CropView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size means a new fitted size, so the scaled copy is dropped.
    m_shown = QImage();
}

void CropView::mousePressEvent(QMouseEvent* event) {
    // A false from beforePress, such as after an invalid typed proportion, cancels the press
    // before any drag starts.
    if (beforePress && !beforePress())
        return;
    if (event->button() != Qt::LeftButton || m_picture.isNull())
        return;
    const QPointF point = toPicture(event->position());
    // The grab distance is turned from screen pixels into picture pixels, so handles take the same
    // area on screen at any zoom.
    m_selection.press(point, m_selection.handleAt(point, GrabDistance / scale()));
    m_dragging = true;
    update();
}

void CropView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = toPicture(event->position());
    if (!m_dragging) {
        if (!m_picture.isNull())
            updateCursor(point);
        return;
    }
    m_selection.dragTo(point);
    update();
}

void CropView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    // A click without a drag leaves no selection.
    if (m_selection.isEmpty())
        m_selection.clear();
    update();
    // selectionChanged comes at the release, not during the drag.
    emit selectionChanged();
}

void CropView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void CropView::updateCursor(const QPointF& point) {
    setCursor(cursorFor(m_selection.handleAt(point, GrabDistance / scale())));
}

} // namespace tarvolin::tools
