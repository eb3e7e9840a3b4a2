#pragma once

#include "export/ReportDocument.h"

#include <QColor>
#include <QString>

namespace tarvolin::test {

// A sheet of two pages laid out from a small template: a title with a red rule and a silver box,
// then per row a framed picture (green on the first page, blue on the second), its file name, and
// a remark that needs escaping in every format; a page footer "第n页 共2页".
struct TwoPageSheet {
    static constexpr int RowsPerPage = 4; // on the first page; three more on the second
    static constexpr int Rows = 7;
    static const QString Remark; // in every row, with its number after it

    static exporting::ReportDocument build();
    static QColor pictureColour(int page);
    static QString fileName(int row); // from 1
};

} // namespace tarvolin::test
