#pragma once

#include "export/ExportPlan.h"

#include <QString>
#include <vector>

namespace tarvolin::exporting {

// The requirement sheet as a workbook: the customer's number, name and a pick-up date blank on
// the first row, a titled table of every pic row below it, formatted for printing on one page.
class RequirementSheet {
public:
    RequirementSheet(QString customerNumber, QString customerName, std::vector<ExportRow> rows,
                     int picColumnCount);

    // Writes the workbook (.xlsx) to the path, replacing the file there. Throws Error.
    void write(const QString& path) const;

    // Saves it into the folder as "<number>-<name>.xlsx", or with a number added when that name
    // is taken. Returns the path.
    QString saveInto(const QString& folder) const;

private:
    QString m_customerNumber;
    QString m_customerName;
    std::vector<ExportRow> m_rows;
    int m_picColumnCount;
};

} // namespace tarvolin::exporting
