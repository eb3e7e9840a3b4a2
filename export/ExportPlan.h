#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tarvolin::exporting {

// One pic row as the export uses it.
struct ExportRow {
    QString photoKey;                      // fname
    std::optional<QString> productionText; // yongtu
    std::optional<QString> design;         // xiugai
};

// The rows that share one production text, in fname order, and the folder they go to.
struct ExportGroup {
    QString name;       // the production text as stored, or "未指定制作要求"
    QString folderName; // the name made safe and short enough for every target, unique within the export
    std::vector<ExportRow> rows;
};

// Everything one export writes, read from the selection database before any file is touched.
struct ExportPlan {
    QString telephone;
    QString customerName;
    QString overallRemark;
    std::vector<ExportGroup> groups; // in the order they are exported
};

} // namespace tarvolin::exporting
