#pragma once

#include "export/ReportDocument.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

class QPainter;
class QPaintDevice;

namespace tarvolin::exporting {

// Paints laid-out pages, so that the screen, the printer, PDF and images show one layout.
class ReportRenderer {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::ReportRenderer)

public:
    ReportRenderer() = delete;

    // Paints the page with its top-left corner at the painter's origin, at `pixelsPerMm` device
    // pixels to the millimetre.
    static void paint(QPainter& painter, const LaidOutPage& page, double pixelsPerMm);
    // Paints the page at the device's resolution with its corner at the device's origin (a
    // QPrinter paints its whole sheet only with setFullPage(true)).
    static void paint(QPaintDevice& device, const LaidOutPage& page);

    // One page as an image of `dpi` dots per inch, white behind the page.
    static QImage toImage(const LaidOutPage& page, int dpi);
    // Every page into one PDF file (fonts embedded, no outline). Throws Error.
    static void writePdf(const ReportDocument& document, const QString& path, const QString& title = {});
};

} // namespace tarvolin::exporting
