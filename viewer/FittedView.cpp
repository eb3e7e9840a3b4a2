/*
 * Paints one picture or one note centred on black, fitting the picture inside the widget with its
 * proportions kept. showPicture, showNote and clear each replace the whole state and schedule a
 * repaint. pictureRect computes the fit, and paintEvent draws into that rectangle, so a sharp
 * image made by the same rule is drawn unscaled.
 */
#include "viewer/FittedView.h"

#include <QPainter>

namespace tarvolin::viewer {

FittedView::FittedView(QWidget* parent)
    : QWidget(parent) {
    // paintEvent fills every pixel black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void FittedView::showPicture(const QImage& image, bool sharp) {
    m_image = image;
    m_sharp = sharp;
    m_note.clear();
    update();
}

void FittedView::showNote(const QString& note) {
    m_image = QImage();
    m_sharp = false;
    m_note = note;
    update();
}

void FittedView::clear() {
    m_image = QImage();
    m_sharp = false;
    m_note.clear();
    update();
}

QRectF FittedView::pictureRect() const {
    if (m_image.isNull())
        return {};
    const qreal ratio = devicePixelRatioF();
    // The fit is done in whole device pixels and then divided back. For example, a 4000×3000 image
    // in a 500×500 view at ratio 2 fits 1000×750 device pixels, which is 500×375 logical, with the
    // top at 62.5.
    const QSize device = m_image.size().scaled((QSizeF(size()) * ratio).toSize(), Qt::KeepAspectRatio);
    const QSizeF logical = QSizeF(device) / ratio;
    return QRectF(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical);
}

void FittedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_image.isNull()) {
        const QRectF target = pictureRect();
        const qreal ratio = devicePixelRatioF();
        if ((target.size() * ratio).toSize() == m_image.size()) {
            // Made for this size: one blit at whole device pixels.
            QImage picture = m_image;
            picture.setDevicePixelRatio(ratio);
            painter.drawImage(
                QPointF(std::round(target.x() * ratio) / ratio, std::round(target.y() * ratio) / ratio),
                picture);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, m_image);
        }
    }
    if (!m_note.isEmpty()) {
        QFont large = font();
        large.setPixelSize(18);
        painter.setFont(large);
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_note);
    }
    // Emitted after every paint, including a plain black one.
    emit painted();
}

} // namespace tarvolin::viewer
