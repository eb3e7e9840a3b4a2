#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>

namespace tarvolin::viewer {

// The actual-size view: the photo at one image pixel per device pixel, the part around a chosen
// point. Paints only; the viewer window handles its mouse.
class ActualSizeView : public QWidget {
    Q_OBJECT
public:
    explicit ActualSizeView(QWidget* parent = nullptr);

    // `image` turned by EXIF `orientation` and scaled so that the whole photo measures
    // `shownSize` device pixels: the full-resolution picture, or a smaller stand-in until it comes.
    void setPicture(const QImage& image, int orientation, const QSize& shownSize);
    void clear();

    // Puts the point `photoPoint` of the shown photo (device pixels) under `viewPoint`, as far as
    // the photo still covers the view there; a photo narrower than the view stays centred.
    void lookAt(const QPointF& photoPoint, const QPointF& viewPoint);

    bool hasPicture() const { return !m_image.isNull(); }
    // Whether the picture is the full-resolution one rather than a stand-in.
    bool isActualSize() const;
    QSize shownSize() const { return m_shownSize; }
    // The photo's top left corner in device pixels of the view.
    QPoint photoOffset() const;

signals:
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    int m_orientation = 1;
    QSize m_shownSize;
    QPointF m_photoPoint;
    QPointF m_viewPoint;
};

} // namespace tarvolin::viewer
