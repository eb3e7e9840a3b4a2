#pragma once

#include <QPixmap>
#include <QWidget>

namespace tarvolin::app {

// The borderless start-up picture, centred on the screen while the main window is created.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize PictureSize{368, 230};

    explicit SplashWindow(QWidget* parent = nullptr);

    static QPixmap picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QString m_caption;
};

} // namespace tarvolin::app
