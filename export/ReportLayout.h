#pragma once

#include "export/ReportDataset.h"
#include "export/ReportDocument.h"
#include "export/ReportTemplate.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QString>
#include <map>

namespace tarvolin::exporting {

// Turns a template and its datasets into pages. Each page of the template is laid out in turn:
// the report title on its first page, the page header and footer on every page, each master data
// band repeated for its dataset in its columns with the headers, group headers, group footers and
// footers around it, summaries in their place. A band that does not fit the rest of the page
// starts a new page; a band is never cut. Two passes, so that [TotalPages#] is known.
class ReportLayout {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::ReportLayout)

public:
    // The template must outlive the layout.
    ReportLayout(const ReportTemplate& report, std::map<QString, ReportDataset> datasets);

    // Replaces the text of the template's objects with this name; no such object, no change.
    void setObjectText(const QString& objectName, const QString& text);
    // The date that [DATE] gives; today unless set.
    void setToday(const QDate& today) { m_today = today; }

    // Throws Error when a band names an unknown dataset or an expression cannot be evaluated.
    ReportDocument run() const;

private:
    class Pass;

    const ReportTemplate& m_report;
    std::map<QString, ReportDataset> m_datasets;
    QHash<QString, QString> m_objectTexts;
    QDate m_today = QDate::currentDate();
};

} // namespace tarvolin::exporting
