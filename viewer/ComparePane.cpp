/*
 * Paints one photo of the comparison on black: the fitted picture, or the full-resolution one
 * where the fitted one would have to be enlarged. rectAt turns the shared zoom and centre into the
 * photo's rectangle in widget coordinates, and pictureRect, photoPointAt and painting all rely on
 * it. setNote clears both pictures and setFitted clears the note, so a pane shows either a photo
 * or a note. A caption label in the top left carries the text the window gives it.
 */
#include "viewer/ComparePane.h"

#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tarvolin::viewer {

namespace {

const QColor CaptionColour(128, 255, 0);
const QColor ChosenColour(255, 70, 70);

} // namespace

ComparePane::ComparePane(const QString& photoKey, QWidget* parent)
    : QWidget(parent)
    , m_key(photoKey)
    , m_caption(new QLabel(this)) {
    // Opaque because paintEvent always fills the whole pane with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The photo key as accessible name lets each pane be told apart.
    setAccessibleName(photoKey);
    m_caption->setObjectName(u"caption"_s);
    QFont font(u"宋体"_s);
    font.setPixelSize(14);
    m_caption->setFont(font);
    // On a dark backdrop: the photos behind it are often bright sky.
    m_caption->setStyleSheet(
        u"QLabel { background: rgba(0, 0, 0, 150); border-radius: 3px; padding: 3px 8px; }"_s);
    // Clicks and wheel turns over the caption pass through to the pane, where the window's event
    // filter handles them.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caption->move(8, 8);
}

void ComparePane::setFitted(const QImage& image, const QSize& shownSize) {
    m_fitted = image;
    m_shownSize = shownSize;
    // Clearing the note lets a decoded picture replace an earlier message.
    m_note.clear();
    update();
}

void ComparePane::setFull(const QImage& image) {
    m_full = image;
    update();
}

void ComparePane::setNote(const QString& note) {
    // With no fitted picture, hasPicture is false, so paint shows only the note and the window
    // ignores clicks and zooming on this pane.
    m_fitted = QImage();
    m_full = QImage();
    m_note = note;
    update();
}

void ComparePane::setView(qreal zoom, const QPointF& centre) {
    m_zoom = zoom;
    m_centre = centre;
    update();
}

void ComparePane::setCaption(const QString& text, bool chosen) {
    // On a dark backdrop: the photos behind it are often bright sky.
    m_caption->setStyleSheet(
        u"QLabel { color: %1; background: rgba(0, 0, 0, 150); border-radius: 3px; padding: 3px 8px; }"_s.arg(
            (chosen ? ChosenColour : CaptionColour).name()));
    m_caption->setText(text);
    // Resizes the label to its new text.
    m_caption->adjustSize();
}

QString ComparePane::caption() const {
    return m_caption->text();
}

qreal ComparePane::fitScale() const {
    // Without a shown size, returns 1 so callers never divide by zero.
    if (m_shownSize.isEmpty())
        return 1;
    // Worked: a 1000 × 600 pane and a 2000 × 1000 photo give min(0.5, 0.6) = 0.5, so the photo
    // fits the width.
    return std::min(width() / qreal(m_shownSize.width()), height() / qreal(m_shownSize.height()));
}

qreal ComparePane::actualSizeZoom() const {
    // Worked: fitScale 0.5 with ratio 1 gives zoom 2; with ratio 2 it gives zoom 1, since the
    // fitted photo already uses one device pixel per photo pixel.
    return 1 / (fitScale() * devicePixelRatioF());
}

QRectF ComparePane::rectAt(qreal zoom, const QPointF& centre) const {
    if (m_shownSize.isEmpty())
        return {};
    const QSizeF size = QSizeF(m_shownSize) * fitScale() * zoom;
    const QPointF middle(width() / 2.0, height() / 2.0);
    // Worked: a 1000 × 500 photo in a 1000 × 600 pane with centre (0.5, 0.5) starts at left 0, top
    // 50.
    return QRectF(middle - QPointF(centre.x() * size.width(), centre.y() * size.height()), size);
}

QRectF ComparePane::pictureRect() const {
    return hasPicture() ? rectAt(m_zoom, m_centre) : QRectF();
}

QPointF ComparePane::photoPointAt(const QPointF& position, qreal zoom, const QPointF& centre) const {
    const QRectF rect = rectAt(zoom, centre);
    if (rect.isEmpty())
        return {0.5, 0.5};
    // Positions outside the photo give values below 0 or above 1.
    return {(position.x() - rect.left()) / rect.width(), (position.y() - rect.top()) / rect.height()};
}

void ComparePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (hasPicture()) {
        const QRectF target = pictureRect();
        const qreal ratio = devicePixelRatioF();
        // The full resolution only where the fitted picture would have to grow.
        const bool large = !m_full.isNull() && target.width() * ratio > m_fitted.width() + 1;
        const QImage& image = large ? m_full : m_fitted;
        // Only the visible part is drawn, its source rectangle taken proportionally, so a deep
        // zoom does not scale the whole image.
        const QRectF visible = target.intersected(QRectF(rect()));
        if (!visible.isEmpty()) {
            const qreal sx = image.width() / target.width();
            const qreal sy = image.height() / target.height();
            const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                                visible.width() * sx, visible.height() * sy);
            // Enlarged beyond one photo pixel per device pixel, the pixels show as squares, as in
            // the viewer's actual size.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, sx * ratio > 1.0 / 1.01 || !large);
            painter.drawImage(visible, image, source);
        }
    }
    if (!m_note.isEmpty()) {
        QFont large = font();
        large.setPixelSize(18);
        painter.setFont(large);
        painter.setPen(QColor(200, 200, 200));
        // The note is centred and wrapped within the pane, over black.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_note);
    }
    // Emitted on every paint, whether a photo, a note or only black was drawn.
    emit painted();
}

} // namespace tarvolin::viewer
