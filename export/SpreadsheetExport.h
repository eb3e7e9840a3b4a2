#pragma once

#include "export/ReportDocument.h"

#include <QCoreApplication>
#include <QString>

namespace tarvolin::exporting {

// The prepared sheet as a workbook (.xlsx): the rows and columns come from where the objects'
// edges lie, so each text sits in the cell (merged where it spans several) where it sits on the
// page, with its font, colours, alignment and frame; boxes colour their cells, lines become cell
// borders, pictures are placed over the cells; every page starts at a page break.
class SpreadsheetExport {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::SpreadsheetExport)

public:
    SpreadsheetExport() = delete;

    // Throws Error naming the file.
    static void write(const ReportDocument& document, const QString& path);
};

} // namespace tarvolin::exporting
