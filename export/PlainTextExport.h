#pragma once

#include "export/ReportDocument.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;

namespace tarvolin::exporting {

// The prepared sheet as plain text for a dot-matrix printer: only the texts, each line of the page
// with its texts in the columns where they stand (ten characters to the inch, a Chinese character
// two), no frames or drawn lines, no empty lines, no spaces at the start of a line. Pages are
// separated by a form feed; the file is GB18030 with CR LF line ends.
class PlainTextExport {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::PlainTextExport)

public:
    PlainTextExport() = delete;

    // The lines of each page.
    static std::vector<QStringList> pages(const ReportDocument& document);
    static QByteArray encode(const std::vector<QStringList>& pages);
    // Throws Error naming the file.
    static void write(const ReportDocument& document, const QString& path);

    // Prints the lines in a fixed-pitch face, a new sheet of paper at each form feed and wherever a
    // page holds more lines than the paper. Throws Error when the device cannot be painted on.
    static void print(const std::vector<QStringList>& pages, QPagedPaintDevice& device);

    // Columns a text takes on a fixed-pitch printer.
    static int columnsOf(const QString& text);
};

} // namespace tarvolin::exporting
