/*
 * Shows a frameless, always-on-top splash window of the fixed PictureSize, centred on the primary
 * screen. The static picture() paints the background, aperture, title, version, subtitle and rule
 * once into a pixmap when the window is built. paintEvent only copies that pixmap and writes the
 * caption over its lower strip, so a repaint redraws no gradients or shapes.
 */
#include "app/SplashWindow.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace tarvolin::app {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(picture())
    , m_caption(tr("正在启动，请稍候……")) {
    setObjectName(u"TFormstar"_s);
    // Turning WA_DeleteOnClose off means closing the window does not delete it; whoever owns the
    // object decides when it goes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(PictureSize);
    // With no primary screen the window keeps its default position instead of being centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Moving by the difference of the two centres puts the window's centre on the screen's: on
        // a 1920x1080 screen the centres are (959, 539) and (183, 114), so the top-left lands at
        // (776, 425).
        move(area.center() - rect().center());
    }
}

QPixmap SplashWindow::picture() {
    // A new QPixmap's pixels are undefined; the opaque gradient filling the whole rect next is
    // what gives every pixel a value.
    QPixmap pixmap(PictureSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, PictureSize.width(), PictureSize.height());
    background.setColorAt(0.0, QColor(24, 28, 38));
    background.setColorAt(1.0, QColor(46, 58, 74));
    p.fillRect(pixmap.rect(), background);

    // A soft studio light behind the lens.
    QRadialGradient light(QPointF(92, 100), 120);
    light.setColorAt(0.0, QColor(255, 214, 150, 90));
    light.setColorAt(1.0, QColor(255, 214, 150, 0));
    p.fillRect(pixmap.rect(), light);

    // An aperture of six blades.
    const QPointF centre(92, 100);
    const qreal outer = 52;
    p.setPen(QPen(QColor(235, 200, 140), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, outer, outer);
    QPen bladePen(QColor(235, 200, 140, 200), 1.6);
    p.setPen(bladePen);
    // Each blade line runs from the rim at 60·i+15 degrees to a point on a 20-pixel inner circle
    // 60 degrees further round.
    for (int i = 0; i < 6; ++i) {
        const qreal a = qDegreesToRadians(60.0 * i + 15.0);
        const qreal b = qDegreesToRadians(60.0 * i + 75.0);
        const QPointF onRim(centre.x() + outer * qCos(a), centre.y() + outer * qSin(a));
        const QPointF inner(centre.x() + 20 * qCos(b), centre.y() + 20 * qSin(b));
        p.drawLine(onRim, inner);
    }
    QPainterPath hexagon;
    // The hexagon uses the same six inner angles and radius as the blade ends, so its corners meet
    // the blade lines exactly.
    for (int i = 0; i < 6; ++i) {
        const qreal b = qDegreesToRadians(60.0 * i + 75.0);
        const QPointF inner(centre.x() + 20 * qCos(b), centre.y() + 20 * qSin(b));
        i == 0 ? hexagon.moveTo(inner) : hexagon.lineTo(inner);
    }
    hexagon.closeSubpath();
    p.setBrush(QColor(255, 230, 190, 60));
    p.drawPath(hexagon);

    QFont title(u"DejaVu Sans"_s);
    title.setPixelSize(38);
    title.setWeight(QFont::Light);
    p.setFont(title);
    p.setPen(QColor(245, 245, 245));
    p.drawText(QRect(166, 58, 200, 48), Qt::AlignLeft | Qt::AlignVCenter, u"Tarvolin"_s);

    // Copying the title font keeps its family; only the size and weight change.
    QFont version = title;
    version.setPixelSize(15);
    version.setWeight(QFont::Normal);
    p.setFont(version);
    p.setPen(QColor(235, 200, 140));
    p.drawText(QRect(168, 104, 190, 22), Qt::AlignLeft | Qt::AlignVCenter, u"4.0"_s);

    QFont subtitle(u"Noto Sans CJK SC"_s);
    subtitle.setPixelSize(16);
    p.setFont(subtitle);
    p.setPen(QColor(210, 216, 226));
    p.drawText(QRect(168, 128, 190, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("SplashWindow", "影楼客户选片系统"));

    p.setPen(QColor(255, 255, 255, 40));
    // The half-pixel y centres the one-pixel antialiased line on a pixel row, keeping it sharp
    // just above the caption band that paintEvent fills from y 192.
    p.drawLine(QPointF(16, 186.5), QPointF(PictureSize.width() - 16, 186.5));
    return pixmap;
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The caption band (y 192 to 220) sits below the rule that picture() drew at 186.5.
    p.drawPixmap(0, 0, m_picture);
    // The one-line caption sits on the picture without a background of its own.
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(200, 206, 216));
    p.drawText(QRect(16, 192, width() - 32, 28), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

} // namespace tarvolin::app
