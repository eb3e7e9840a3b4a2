#pragma once

#include "export/ReportTemplate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace tarvolin::exporting {

// The template file in our own readable XML: <report> holds <page>s, a page holds <band>s in
// design order, a band holds <text>, <picture>, <line> and <box> objects placed in millimetres.
class ReportTemplateFile {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::ReportTemplateFile)

public:
    ReportTemplateFile() = delete;

    // Throws Error naming the file and the line when the file cannot be read or parsed.
    static ReportTemplate read(const QString& path);
    // `fileName` only names the source in error messages.
    static ReportTemplate parse(const QByteArray& xml, const QString& fileName);

    static QByteArray toXml(const ReportTemplate& report);
    // Writes under a temporary name and renames it into place. Throws Error.
    static void write(const ReportTemplate& report, const QString& path);
};

} // namespace tarvolin::exporting
