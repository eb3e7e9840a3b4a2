#pragma once

#include "export/ExportPlan.h"

#include <QString>
#include <QStringList>

namespace tarvolin::exporting {

// The lines of the requirement files that go with the exported photos, for the retouching and
// printing staff, who read them on Windows.
namespace RequirementText {

QString overallFileName();                       // 总体设计和制作要求.Txt
QString groupFileName(const ExportGroup& group); // <folder>设计和制作要求.Txt

// Header lines: of the overall file (five) and of a production file (six).
QStringList overallHeader(const ExportPlan& plan);
QStringList groupHeader(const ExportPlan& plan);
// The requirement line and the space line below it; nothing for a row without production text.
QStringList rowLines(const ExportRow& row);
QString closingLine(const ExportPlan& plan);

// Writes the lines in GB18030, each ended by CR LF, replacing the file as a whole.
void write(const QString& path, const QStringList& lines);

} // namespace RequirementText

} // namespace tarvolin::exporting
