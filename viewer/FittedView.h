#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace tarvolin::viewer {

// The fitted view: the whole photo on black, as large as the view allows with its proportions.
// Paints only; the viewer window handles its mouse.
class FittedView : public QWidget {
    Q_OBJECT
public:
    explicit FittedView(QWidget* parent = nullptr);

    // `sharp`: the finished picture, already fitted to the view in device pixels. Otherwise a
    // stand-in (the grid's thumbnail), scaled up until the picture comes.
    void showPicture(const QImage& image, bool sharp);
    // Black, with a short note in the middle (a photo that cannot be shown).
    void showNote(const QString& note);
    void clear();

    bool isSharp() const { return m_sharp && !m_image.isNull(); }
    QString note() const { return m_note; }
    const QImage& picture() const { return m_image; }
    // Where the picture lies, in this view's coordinates; empty without one.
    QRectF pictureRect() const;

signals:
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_sharp = false;
    QString m_note;
};

} // namespace tarvolin::viewer
