/*
 * Draws each template of the strip as a fixed square cell: an outer box that is blue when selected
 * and light grey otherwise, then a white inner area with a silver line, then the item's decoration
 * picture scaled to fit and centred inside it. sizeHint and paint share the same geometry, taken
 * from TemplateStrip's Thumbnail and Border, so every cell is the same size whatever its picture
 * measures.
 */
#include "tools/TemplateStripDelegate.h"

#include "tools/TemplateStrip.h"

#include <QImage>
#include <QPainter>

namespace tarvolin::tools {

QSize TemplateStripDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Worked: 150 + 2 × 8 gives 166, so every cell is 166 by 166 and the box drawn in paint sits 8
    // pixels in on each side.
    const int side = TemplateStrip::Thumbnail + 2 * TemplateStrip::Border;
    return QSize(side, side);
}

void TemplateStripDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    painter->save();
    const QRect cell = option.rect;
    const QRect box(cell.left() + TemplateStrip::Border, cell.top() + TemplateStrip::Border,
                    TemplateStrip::Thumbnail, TemplateStrip::Thumbnail);
    const bool selected = option.state & QStyle::State_Selected;

    painter->fillRect(box, selected ? QColor(0x1E, 0x5F, 0xD8) : QColor(0xD8, 0xD8, 0xD8));
    // With Frame 4, the 150-pixel box leaves a 142-pixel white square inside the coloured frame.
    const QRect inner = box.adjusted(Frame, Frame, -Frame, -Frame);
    painter->fillRect(inner, Qt::white);
    painter->setPen(QColor(0xC0, 0xC0, 0xC0));
    // The -1 keeps the one-pixel outline inside inner, because drawRect reaches one pixel past the
    // right and bottom edges.
    painter->drawRect(inner.adjusted(0, 0, -1, -1));

    const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
    if (!picture.isNull()) {
        // Worked: room is 140 square inside the silver line, so a 400 × 300 picture scales to 140
        // × 105 and is placed (140 - 105) / 2 = 17 pixels down.
        const QRect room = inner.adjusted(1, 1, -1, -1);
        const QSize size = picture.size().scaled(room.size(), Qt::KeepAspectRatio);
        const QRect target(room.left() + (room.width() - size.width()) / 2,
                           room.top() + (room.height() - size.height()) / 2, size.width(), size.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, picture);
    }
    // A selected cell already has the blue frame, so the dotted focus line is only drawn on
    // unselected ones.
    if (option.state & QStyle::State_HasFocus && !selected) {
        painter->setPen(QPen(QColor(0x1E, 0x5F, 0xD8), 1, Qt::DotLine));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
    }
    // Restoring undoes the pen and render hint set above, so they do not carry over into the next
    // cell.
    painter->restore();
}

} // namespace tarvolin::tools
