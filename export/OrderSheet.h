#pragma once

#include "export/ReportDataset.h"
#include "export/ReportDocument.h"

#include <QDate>
#include <QString>
#include <map>

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::exporting {

// The order sheet the customer signs: its datasets read from the print, selection and settings
// databases under the names the template uses, and the sheet prepared from the template file.
class OrderSheet {
public:
    static inline const QString TemplateFile = QStringLiteral("rose.fr3");

    OrderSheet() = delete;

    // a1, a5, frxDBDataset3 from the selection database, a2 from the print database, a3 from the
    // settings database. Throws DatabaseError.
    static std::map<QString, ReportDataset> loadDatasets(data::Connection& selection, data::Connection& print,
                                                         data::Connection& settings);

    // Prepares the sheet from the template file. A missing file gives no page; a file that cannot
    // be parsed, or an expression that cannot be evaluated, throws Error naming it. The objects
    // Memo8, Memo9 and Memo30 of the template get the customer's name, the customer's telephone
    // number and the studio's telephone number.
    static ReportDocument build(const QString& templatePath, std::map<QString, ReportDataset> datasets,
                                const QString& customerName, const QString& customerTelephone,
                                const QDate& today = QDate::currentDate());
};

} // namespace tarvolin::exporting
