#pragma once

#include "export/ExportPlan.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::exporting {

// What the export and the requirement sheet read from the selection database of the current
// photo folder (pic and beizhu), and the cleanup of choices whose photo file has gone.
class ExportStore {
public:
    explicit ExportStore(data::Connection& selection);

    // Whether pic holds any row at all.
    bool hasRows();

    // Deletes the rows of every photo key that no photo file of the folder matches, even ignoring
    // letter case: the photo was deleted or renamed outside the program. Returns the keys removed.
    QStringList removeVanished(const QStringList& folderFiles);
    // The keys removeVanished would remove, each once; and their removal, in one transaction.
    QStringList vanishedKeys(const QStringList& folderFiles);
    void removeKeys(const QStringList& photoKeys);

    // The groups in the engine's grouped order, each group's rows by fname; rows without a
    // production text form the group "未指定制作要求".
    ExportPlan readPlan(const QString& telephone, const QString& customerName);

    // The first beizhu row's text; empty when there is none.
    QString overallRemark();

    struct SheetRows {
        std::vector<ExportRow> rows; // every pic row, by fname
        int columnCount = 0;         // the columns of pic
    };
    SheetRows sheetRows();

private:
    data::Connection& m_selection;
};

} // namespace tarvolin::exporting
