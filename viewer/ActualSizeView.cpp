/*
 * Shows a photo at one image pixel per device pixel, around a chosen point. setPicture stores the
 * image, its EXIF orientation and the size the whole photo has on screen. lookAt stores which
 * photo point should sit under which view point. Each paint turns, scales and shifts the image in
 * device pixels, then emits painted. photoOffset works out the shift so the photo leaves no gap at
 * an edge it is large enough to fill.
 */
#include "viewer/ActualSizeView.h"

#include "viewer/PhotoDecoding.h"

#include <QPainter>
#include <cmath>

namespace tarvolin::viewer {

namespace {

// Offset along one axis: the point under the pointer where the photo allows, else centred.
int offsetAlong(qreal photoPoint, qreal viewPoint, int photoLength, int viewLength) {
    // Worked: photo 3000, view 1000, photo point 2900, view point 500 gives wanted -2400. Clamping
    // to [-2000, 0] yields -2000, so the right edges meet. An 800-pixel photo in a 1000-pixel view
    // sits at 100.
    if (photoLength <= viewLength)
        return (viewLength - photoLength) / 2;
    const int wanted = int(std::lround(viewPoint - photoPoint));
    return std::clamp(wanted, viewLength - photoLength, 0);
}

} // namespace

ActualSizeView::ActualSizeView(QWidget* parent)
    : QWidget(parent) {
    // Opaque because paintEvent always fills the whole widget with black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking makes move events arrive without a pressed button, for the window that handles this
    // view's mouse.
    setMouseTracking(true);
}

void ActualSizeView::setPicture(const QImage& image, int orientation, const QSize& shownSize) {
    m_image = image;
    m_orientation = orientation;
    m_shownSize = shownSize;
    update();
}

void ActualSizeView::clear() {
    m_image = QImage();
    // The orientation and look-at points are kept; only the picture and its shown size are
    // dropped.
    m_shownSize = QSize();
    update();
}

void ActualSizeView::lookAt(const QPointF& photoPoint, const QPointF& viewPoint) {
    m_photoPoint = photoPoint;
    m_viewPoint = viewPoint;
    update();
}

bool ActualSizeView::isActualSize() const {
    if (m_image.isNull())
        return false;
    const QSize shown = shownTransform(m_orientation, m_image.size()).mapRect(m_image.rect()).size();
    return shown == m_shownSize;
}

QPoint ActualSizeView::photoOffset() const {
    const qreal ratio = devicePixelRatioF();
    // Converted to device pixels, because shownSize and the offset are both measured in device
    // pixels.
    const QSize view = (QSizeF(size()) * ratio).toSize();
    return QPoint(
        offsetAlong(m_photoPoint.x(), m_viewPoint.x() * ratio, m_shownSize.width(), view.width()),
        offsetAlong(m_photoPoint.y(), m_viewPoint.y() * ratio, m_shownSize.height(), view.height()));
}

void ActualSizeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_image.isNull() && !m_shownSize.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const QPoint offset = photoOffset();
        const QTransform turn = shownTransform(m_orientation, m_image.size());
        const QSizeF turned = turn.mapRect(QRectF(m_image.rect())).size();
        // Device pixels from here on: the photo's pixels land on whole device pixels.
        QTransform toView;
        toView.scale(1 / ratio, 1 / ratio);
        toView.translate(offset.x(), offset.y());
        toView.scale(m_shownSize.width() / turned.width(), m_shownSize.height() / turned.height());
        // Points go image → turned upright → scaled to shownSize → shifted by the offset → divided
        // by the ratio into widget coordinates.
        painter.setTransform(turn * toView);
        if (!isActualSize())
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPointF(0, 0), m_image);
    }
    // Emitted on every paint, including when only black is drawn.
    emit painted();
}

} // namespace tarvolin::viewer
