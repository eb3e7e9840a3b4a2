#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;

namespace tarvolin::viewer {

// One photo of the comparison: the whole photo fitted on black, or a part of it enlarged, as the
// window's shared zoom and centre say. Paints only; the window handles its mouse.
class ComparePane : public QWidget {
    Q_OBJECT
public:
    ComparePane(const QString& photoKey, QWidget* parent = nullptr);

    QString photoKey() const { return m_key; }

    // The photo fitted to the pane, and the size of the whole photo as shown.
    void setFitted(const QImage& image, const QSize& shownSize);
    // The photo upright at full resolution, for the enlarged views.
    void setFull(const QImage& image);
    // Black, with a short note in the middle (a photo that cannot be shown).
    void setNote(const QString& note);
    // `zoom` 1 is the fitted photo; `centre` is the point of the photo, each coordinate from 0 to
    // 1, that lies in the middle of the pane.
    void setView(qreal zoom, const QPointF& centre);
    void setCaption(const QString& text, bool chosen);

    bool hasPicture() const { return !m_fitted.isNull(); }
    bool hasFull() const { return !m_full.isNull(); }
    QString note() const { return m_note; }
    QString caption() const;
    QSize shownSize() const { return m_shownSize; }
    // Widget pixels per photo pixel at zoom 1.
    qreal fitScale() const;
    // The zoom that shows one photo pixel on one device pixel.
    qreal actualSizeZoom() const;
    // Where the whole photo lies at the current view, in widget coordinates.
    QRectF pictureRect() const;
    // The point of the photo under `position`, each coordinate from 0 to 1 inside the photo.
    QPointF photoPointAt(const QPointF& position, qreal zoom, const QPointF& centre) const;

signals:
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF rectAt(qreal zoom, const QPointF& centre) const;

    QString m_key;
    QImage m_fitted;
    QImage m_full;
    QSize m_shownSize;
    QString m_note;
    qreal m_zoom = 1;
    QPointF m_centre{0.5, 0.5};
    QLabel* m_caption;
};

} // namespace tarvolin::viewer
