#pragma once

#include "export/ReportDocument.h"

#include <QByteArray>
#include <QString>

namespace tarvolin::exporting {

// The prepared sheet as a word-processor document that looks as on screen: every object a drawing
// object placed on its page (texts in text boxes, pictures, boxes and lines), one page after the
// other. Text is written as Unicode escapes, pictures as JPEG or PNG.
class RtfExport {
public:
    RtfExport() = delete;

    static QByteArray toRtf(const ReportDocument& document);
    // Throws Error naming the file.
    static void write(const ReportDocument& document, const QString& path);
};

} // namespace tarvolin::exporting
