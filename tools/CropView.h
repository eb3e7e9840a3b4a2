#pragma once

#include "tools/CropSelection.h"

#include <QImage>
#include <QWidget>
#include <functional>

namespace tarvolin::tools {

// The photo being cropped: the part left by the crops so far, fitted on black, with the selection
// drawn over it (the rest dimmed, a dashed frame, eight handles). Drawing, resizing and moving the
// selection happen here; what a double click does is the window's.
class CropView : public QWidget {
    Q_OBJECT
public:
    static constexpr int HandleSize = 8;

    explicit CropView(QWidget* parent = nullptr);

    // The whole upright photo; shows all of it and removes the selection.
    void setPicture(const QImage& picture);
    // Black with a short note in the middle, for a photo that cannot be shown.
    void showNote(const QString& note);
    const QImage& picture() const { return m_picture; }
    // The part of the picture shown, in its pixels; removes the selection.
    void setRegion(const QRect& region);
    QRect region() const { return m_region; }

    CropSelection& selection() { return m_selection; }
    void clearSelection();
    // Where the shown part lies in this widget; empty without a picture.
    QRectF pictureRect() const;
    QPointF toPicture(const QPointF& point) const;
    QRectF toWidget(const QRectF& rect) const;

    // Asked at every press of a mouse button before a drag starts; false lets the press go.
    std::function<bool()> beforePress;

signals:
    void doubleClicked();
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const QImage& shown();
    void paintSelection(QPainter& painter);
    double scale() const;
    void updateCursor(const QPointF& point);

    QImage m_picture;
    QRect m_region;
    QImage m_shown; // the region scaled for the present size
    QString m_note;
    CropSelection m_selection;
    bool m_dragging = false;
};

} // namespace tarvolin::tools
