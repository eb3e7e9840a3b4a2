/*
 * Paints each grid cell in three layers: the frame picture (or its tinted copy when the cell is
 * selected), the loader's cached thumbnail fitted and centred in ThumbnailArea, and the model's
 * caption beneath it. setFrame keeps m_frame and m_selectedFrame in step, and the constructor
 * installs the drawn fallback, so painting always has a frame. sizeHint returns the frame's size,
 * so a larger frame picture makes every cell larger. A thumbnail not yet in the loader's memory
 * draws nothing, so the view has to repaint the cell once the loader reports it ready.
 */
#include "browse/ThumbnailDelegate.h"

#include "browse/PhotoListModel.h"
#include "browse/ThumbnailLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

namespace {

// The caption band starts this many pixels below the cell's top and stops 8 pixels above its
// bottom; with the 196-pixel-high fallback frame the band is 196 - 163 - 8 = 25 pixels tall.
constexpr int CaptionTop = 163;

int clamp8(int value) {
    return std::clamp(value, 0, 255);
}

} // namespace

ThumbnailDelegate::ThumbnailDelegate(ThumbnailLoader* loader, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_loader(loader) {
    setFrame(fallbackFrame());
}

void ThumbnailDelegate::setFrame(const QImage& frame) {
    // A null frame, as from a failed read, is replaced by the drawn one. The ARGB32 conversion
    // lets tinted() walk each scanline as QRgb values.
    m_frame = frame.isNull() ? fallbackFrame() : frame.convertToFormat(QImage::Format_ARGB32);
    m_selectedFrame = tinted(m_frame);
}

QImage ThumbnailDelegate::tinted(const QImage& frame) {
    QImage image = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // For example, a pixel (200, 100, 30, alpha 255) becomes (150, 120, 0, 255): blue 30 -
            // 50 is clamped to 0, and alpha is never touched.
            line[x] = qRgba(clamp8(qRed(p) - 50), clamp8(qGreen(p) + 20), clamp8(qBlue(p) - 50), qAlpha(p));
        }
    }
    return image;
}

QImage ThumbnailDelegate::fallbackFrame() {
    QImage image(168, 196, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xcf, 0xcc, 0xc4));
    p.setBrush(QColor(0xfb, 0xfa, 0xf7));
    p.drawRoundedRect(QRectF(6.5, 5.5, 154, 183), 8, 8);
    p.setPen(QColor(0xd9, 0xd6, 0xce));
    p.setBrush(QColor(0xec, 0xeb, 0xe6));
    p.drawRect(QRectF(17.5, 17.5, 133, 145));
    return image;
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return m_frame.size();
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QRect cell = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame is drawn scaled to the cell rectangle, so it appears at its own size only when the
    // cell matches the frame.
    painter->drawImage(cell, selected ? m_selectedFrame : m_frame);

    // ThumbnailArea is given relative to the frame's top-left corner, so it is moved to the cell's
    // position before use.
    const QRect area = ThumbnailArea.translated(cell.topLeft());
    paintThumbnail(painter, area, index.data(PhotoListModel::FilePathRole).toString());
    paintCaption(painter, cell, index);

    // The dotted focus ring is drawn only on a cell that is both focused and selected, inset a
    // little inside the frame's rounded edge.
    if (option.state.testFlag(QStyle::State_HasFocus) && selected) {
        painter->setPen(QPen(QColor(0, 120, 60, 110), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(cell).adjusted(8.5, 7.5, -9.5, -9.5), 7, 7);
    }
    painter->restore();
}

void ThumbnailDelegate::paintThumbnail(QPainter* painter, const QRect& area, const QString& filePath) const {
    // With no loader, or no memory entry yet, nothing is drawn.
    const auto thumbnail = m_loader ? m_loader->cached(filePath) : std::nullopt;
    if (!thumbnail) {
        return; // still loading: the frame's own mat shows until it arrives
    }
    // An entry with a null image means the loader finished but failed: its error text is shown, or
    // a built-in message when that text is empty.
    if (thumbnail->image.isNull()) {
        painter->setPen(QColor(150, 60, 60));
        QFont font = painter->font();
        painter->setFont(font);
        painter->drawText(area.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                          thumbnail->error.isEmpty() ? tr("无法读取") : thumbnail->error);
        return;
    }
    // Fitted into the area with its proportions, centred.
    const qreal ratio = thumbnail->image.devicePixelRatio() > 0 ? thumbnail->image.devicePixelRatio() : 1.0;
    // The size is measured in logical pixels: a 256x256 image with ratio 2 counts as 128x128.
    // scale() can then enlarge or shrink it to fit. For example, 128x96 in the 128x140 area stays
    // 128x96, and (140 - 96) / 2 = 22 pixels of margin go above and below it.
    QSizeF size = QSizeF(thumbnail->image.size()) / ratio;
    size.scale(QSizeF(area.size()), Qt::KeepAspectRatio);
    const QRectF target(area.x() + (area.width() - size.width()) / 2.0,
                        area.y() + (area.height() - size.height()) / 2.0, size.width(), size.height());
    painter->drawImage(target, thumbnail->image);
}

void ThumbnailDelegate::paintCaption(QPainter* painter, const QRect& cell, const QModelIndex& index) const {
    QFont font = painter->font();
    font.setBold(index.data(PhotoListModel::CaptionBoldRole).toBool());
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // Black is used when the model gives no usable foreground colour.
    const QColor colour = foreground.canConvert<QColor>() ? foreground.value<QColor>() : QColor(Qt::black);
    const QString caption = index.data(Qt::DisplayRole).toString();
    painter->setFont(font);
    painter->setPen(colour);
    const QRect captionRect(cell.x() + 10, cell.y() + CaptionTop, cell.width() - 20,
                            cell.height() - CaptionTop - 8);
    // Eliding in the middle keeps both the start and the end of a long caption visible within the
    // band's width.
    const QString text = painter->fontMetrics().elidedText(caption, Qt::ElideMiddle, captionRect.width());
    painter->drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

} // namespace tarvolin::browse
