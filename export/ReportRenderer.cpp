/*
 * Paints laid-out pages object by object onto any QPainter, converting each placed object's
 * millimetre geometry into device pixels with one pixelsPerMm factor. paint(QPainter&, ...) is the
 * single drawing path: the device overload, toImage and writePdf each work out pixelsPerMm from a
 * resolution and hand their painter to it. Each object is drawn as fill first, then content, then
 * frame, so frames lie on top. Unwrapped, left-aligned text containing tabs is placed part by part
 * at fixed millimetre stops instead of through Qt's own tab handling.
 */
#include "export/ReportRenderer.h"

#include "export/ReportFonts.h"
#include "platform/Error.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Dividing a dots-per-inch figure by this gives pixelsPerMm; for example, 600 dpi gives about
// 23.62.
constexpr double MmPerInch = 25.4;
// Distance between tab stops on the page, the same on every device whatever its resolution.
constexpr double TabStopMm = 8;

// Converts a design font size to device pixels: design pixels become millimetres through
// DesignDpi, then millimetres become device pixels. The result is rounded and kept at least 1,
// since QFont rejects a pixel size below 1.
QFont fontFor(const ReportFont& design, double pixelsPerMm) {
    QFont font;
    font.setFamilies(reportFontFamilies(design.family));
    font.setPixelSize(qMax(1, int(std::lround(design.pixels * MmPerInch / DesignDpi * pixelsPerMm))));
    font.setBold(design.bold);
    font.setItalic(design.italic);
    font.setUnderline(design.underline);
    return font;
}

// A gradient always runs horizontally, from color at the left edge to endColor at the right edge,
// whatever the rectangle's height.
void paintFill(QPainter& painter, const ReportFill& fill, const QRectF& rect) {
    switch (fill.kind) {
    case ReportFill::Kind::None:
        return;
    case ReportFill::Kind::Solid:
        painter.fillRect(rect, fill.color);
        return;
    case ReportFill::Kind::Gradient: {
        QLinearGradient gradient(rect.topLeft(), rect.topRight());
        gradient.setColorAt(0, fill.color);
        gradient.setColorAt(1, fill.endColor);
        painter.fillRect(rect, gradient);
        return;
    }
    }
}

// Frame width is in millimetres; the pen is kept at least half a device pixel wide so that a thin
// frame on a low-resolution device does not vanish. Flat caps stop line ends from reaching past
// the corners.
QPen penFor(const ReportFrame& frame, double pixelsPerMm) {
    QPen pen(frame.color, qMax(frame.width * pixelsPerMm, 0.5));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintFrame(QPainter& painter, const ReportFrame& frame, const QRectF& rect, double pixelsPerMm) {
    if (!frame.any())
        return;
    painter.setPen(penFor(frame, pixelsPerMm));
    // Drawn on the rectangle's edge, half inside, as boxes that touch share one line.
    if (frame.left)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.top)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// Left and Top are the fallthrough branches of the two conditional chains.
QTextOption optionsFor(const ReportObject& object) {
    Qt::Alignment alignment = object.hAlign == ReportObject::HAlign::Center  ? Qt::AlignHCenter
                              : object.hAlign == ReportObject::HAlign::Right ? Qt::AlignRight
                                                                             : Qt::AlignLeft;
    alignment |= object.vAlign == ReportObject::VAlign::Center   ? Qt::AlignVCenter
                 : object.vAlign == ReportObject::VAlign::Bottom ? Qt::AlignBottom
                                                                 : Qt::AlignTop;
    QTextOption options(alignment);
    options.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return options;
}

// Qt scales tab stops by the device's resolution against the screen's, so a tab would be six
// times wider on a 600-dpi page than on screen: tabs are placed here, at stops in millimetres.
void drawText(QPainter& painter, const QRectF& rect, const ReportObject& object, double pixelsPerMm) {
    const QTextOption options = optionsFor(object);
    if (!object.text.contains(u'\t'))
        return painter.drawText(rect, object.text, options);
    // Wrapped, centred or right-aligned text cannot be placed part by part, so in those cases each
    // tab becomes four spaces.
    if (object.wordWrap || object.hAlign != ReportObject::HAlign::Left)
        return painter.drawText(rect, QString(object.text).replace(u'\t', u"    "_s), options);
    // Measured against the painter's device so that widths are in the same device pixels as rect.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double stop = TabStopMm * pixelsPerMm;
    double x = rect.left();
    const QStringList parts = object.text.split(u'\t');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            x = rect.left() + (std::floor((x - rect.left()) / stop) + 1) * stop;
        // Each part gets the rest of the row, from x to the right edge, so it is still bounded
        // there.
        painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), parts[i], options);
        x += metrics.horizontalAdvance(parts[i]);
    }
}

// The object's rect is scaled from millimetres to device pixels by the same factor on both axes.
void paintObject(QPainter& painter, const PlacedObject& placed, double pixelsPerMm) {
    const ReportObject& object = placed.object;
    const QRectF rect(object.rect.x() * pixelsPerMm, object.rect.y() * pixelsPerMm,
                      object.rect.width() * pixelsPerMm, object.rect.height() * pixelsPerMm);
    switch (object.kind) {
    // A line runs from the top-left to the bottom-right corner of its rect, so a zero-height rect
    // gives a horizontal line. It takes the frame's width and colour whether or not any side is
    // set.
    case ReportObject::Kind::Line:
        painter.setPen(penFor(object.frame, pixelsPerMm));
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        return;
    case ReportObject::Kind::Box:
        paintFill(painter, object.fill, rect);
        paintFrame(painter, object.frame, rect, pixelsPerMm);
        return;
    case ReportObject::Kind::Picture:
        paintFill(painter, object.fill, rect);
        // A picture without an image still shows its fill and frame; the image is drawn into the
        // area pictureRect gives, also in millimetres.
        if (!placed.picture.isNull()) {
            const QRectF mm = placed.pictureRect();
            painter.drawImage(QRectF(mm.topLeft() * pixelsPerMm, mm.size() * pixelsPerMm), placed.picture);
        }
        paintFrame(painter, object.frame, rect, pixelsPerMm);
        return;
    case ReportObject::Kind::Text: {
        paintFill(painter, object.fill, rect);
        if (!object.text.isEmpty()) {
            painter.setFont(fontFor(object.font, pixelsPerMm));
            painter.setPen(object.font.color);
            // A little inner margin keeps framed text off its frame.
            const double inset = 0.5 * pixelsPerMm;
            // The inset is 0.5 mm on the left and right and half that on the top and bottom.
            const QRectF textRect = rect.adjusted(inset, inset / 2, -inset, -inset / 2);
            // Clipping to the full rect stops overflowing text from spilling onto neighbouring
            // objects; save and restore remove the clip again before the frame and later objects
            // are painted.
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            drawText(painter, textRect, object, pixelsPerMm);
            painter.restore();
        }
        paintFrame(painter, object.frame, rect, pixelsPerMm);
        return;
    }
    }
}

} // namespace

// Saving and restoring keeps these render hints off the caller's painter. Objects are painted in
// page order, so later ones cover earlier ones.
void ReportRenderer::paint(QPainter& painter, const LaidOutPage& page, double pixelsPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PlacedObject& placed : page.objects)
        paintObject(painter, placed, pixelsPerMm);
    painter.restore();
}

void ReportRenderer::paint(QPaintDevice& device, const LaidOutPage& page) {
    QPainter painter(&device);
    // The horizontal logical resolution serves both axes; for example, 96 dpi gives about 3.78
    // pixels per millimetre.
    paint(painter, page, device.logicalDpiX() / MmPerInch);
}

QImage ReportRenderer::toImage(const LaidOutPage& page, int dpi) {
    const double pixelsPerMm = dpi / MmPerInch;
    // The image size is the page size in millimetres times pixelsPerMm, rounded: an A4 page of 210
    // by 297 mm at 150 dpi gives 1240 by 1754 pixels.
    QImage image(qRound(page.size.width() * pixelsPerMm), qRound(page.size.height() * pixelsPerMm),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    // Stores the resolution in the image so that saved files carry their dpi; 150 dpi comes to
    // about 5906 dots per metre.
    const int dotsPerMeter = qRound(dpi / MmPerInch * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    paint(painter, page, pixelsPerMm);
    return image;
}

void ReportRenderer::writePdf(const ReportDocument& document, const QString& path, const QString& title) {
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(u"Tarvolin"_s);
    // paint then receives writer.resolution() / 25.4, about 23.62 pixels per millimetre.
    writer.setResolution(600);
    QPainter painter;
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        const LaidOutPage& page = document.pages[i];
        // The layout is set before each page begins, so every page can have its own size. There
        // are no margins, so the page origin is the sheet's corner.
        writer.setPageLayout(QPageLayout(QPageSize(page.size, QPageSize::Millimeter), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Millimeter));
        // The first page starts with begin() and later ones with newPage(); if either fails, the
        // loop stops.
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            break;
        paint(painter, page, writer.resolution() / MmPerInch);
    }
    // When no page was begun, as with an empty document, there is nothing to end, and success then
    // rests only on a file existing at path.
    const bool ok = !painter.isActive() || painter.end();
    if (!ok || !QFile::exists(path))
        throw Error(tr("无法写入 PDF 文件 %1").arg(path));
}

} // namespace tarvolin::exporting
