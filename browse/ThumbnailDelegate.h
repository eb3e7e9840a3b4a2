#pragma once

#include <QImage>
#include <QStyledItemDelegate>

namespace tarvolin::browse {

class ThumbnailLoader;

// Draws one cell of the grid: the frame picture (green-tinted when selected), the thumbnail in
// the rectangle (20,20)-(148,160), and the caption that shows how the customer chose the photo.
// It paints only what the model gives: text, colour and weight of the caption are model data.
class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr QRect ThumbnailArea{20, 20, 128, 140};

    ThumbnailDelegate(ThumbnailLoader* loader, QObject* parent = nullptr);

    // The frame as loaded; the selected frame is derived from it.
    void setFrame(const QImage& frame);
    QImage frame() const { return m_frame; }
    QImage selectedFrame() const { return m_selectedFrame; }

    // Red -50, green +20, blue -50 on every pixel, clamped; alpha kept.
    static QImage tinted(const QImage& frame);
    // A plain frame drawn in code, for a program folder that lacks its picture.
    static QImage fallbackFrame();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintThumbnail(QPainter* painter, const QRect& area, const QString& filePath) const;
    void paintCaption(QPainter* painter, const QRect& cell, const QModelIndex& index) const;

    ThumbnailLoader* m_loader;
    QImage m_frame;
    QImage m_selectedFrame;
};

} // namespace tarvolin::browse
