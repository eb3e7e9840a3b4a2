#include "tools/PlaceholderPhoto.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tarvolin::tools {

QByteArray PlaceholderPhoto::jpeg(const QSize& size, int slot) {
    QImage image(size, QImage::Format_RGB32);
    // Steps of 47 degrees from 205, e.g. slot 0 gives 205, slot 1 gives 252, and slot 4 gives 393
    // % 360 = 33.
    const int hue = (205 + slot * 47) % 360;
    const qreal w = size.width();
    const qreal h = size.height();
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor::fromHsv(hue, 90, 245));
        sky.setColorAt(0.65, QColor::fromHsv((hue + 20) % 360, 40, 255));
        // The sky covers every pixel, so the uninitialised RGB32 buffer never shows through.
        p.fillRect(image.rect(), sky);

        QRadialGradient sun(w * 0.72, h * 0.3, std::min(w, h) * 0.22);
        sun.setColorAt(0, QColor(255, 250, 225));
        sun.setColorAt(0.45, QColor(255, 236, 180, 230));
        sun.setColorAt(1, QColor(255, 236, 180, 0));
        p.fillRect(image.rect(), sun);

        for (int layer = 0; layer < 3; ++layer) {
            QPainterPath hills;
            // The layers' bases sit at 62, 73 and 84 percent of the height, each nearer layer more
            // saturated and darker (value 190, 145, 100).
            const qreal base = h * (0.62 + layer * 0.11);
            hills.moveTo(0, base);
            hills.cubicTo(w * 0.25, base - h * 0.16, w * 0.55, base + h * 0.08, w,
                          base - h * (0.1 + 0.05 * layer));
            hills.lineTo(w, h);
            hills.lineTo(0, h);
            hills.closeSubpath();
            p.fillPath(hills, QColor::fromHsv((hue + 150) % 360, 70 + layer * 40, 190 - layer * 45));
        }

        QFont font;
        font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")});
        // The font is about an eighth of the shorter side, never below 12 px.
        font.setPixelSize(std::max(12, int(std::min(w, h) / 8)));
        font.setBold(true);
        p.setFont(font);
        const QRectF label(0, h * 0.36, w, h * 0.22);
        // The same label is drawn twice: first 2 px down-right in translucent black as a shadow,
        // then in white on top.
        p.setPen(QColor(0, 0, 0, 70));
        p.drawText(label.translated(2, 2), Qt::AlignCenter, tr("照片 %1").arg(slot + 1));
        p.setPen(Qt::white);
        p.drawText(label, Qt::AlignCenter, tr("照片 %1").arg(slot + 1));
        font.setBold(false);
        font.setPixelSize(std::max(10, int(std::min(w, h) / 18)));
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 220));
        p.drawText(QRectF(0, h * 0.56, w, h * 0.1), Qt::AlignCenter,
                   QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 88);
    return bytes;
}

} // namespace tarvolin::tools
