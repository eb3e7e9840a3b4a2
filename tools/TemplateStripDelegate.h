#pragma once

#include <QStyledItemDelegate>

namespace tarvolin::tools {

// A template thumbnail: the picture centred in a light grey frame with a silver inner line, a
// blue frame when it is the chosen template. No caption.
class TemplateStripDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int Frame = 4;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace tarvolin::tools
