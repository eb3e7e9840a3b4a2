#pragma once

#include "export/ExportPlan.h"

#include <QString>
#include <QStringList>

namespace tarvolin::platform {
class Directory;
}

namespace tarvolin::exporting {

// The lines of the requirement files that go with the exported photos, for the retouching and
// printing staff, who read them on Windows.
namespace RequirementText {

QString overallFileName();                       // 总体设计和制作要求.Txt
QString groupFileName(const ExportGroup& group); // <folder>设计和制作要求.Txt
QString groupFileSuffix();                       // 设计和制作要求.Txt

// Header lines: of the overall file (five) and of a production file (six).
QStringList overallHeader(const ExportPlan& plan);
QStringList groupHeader(const ExportPlan& plan);
// The requirement line and the space line below it; nothing for a row without production text.
QStringList rowLines(const ExportRow& row);
QString closingLine(const ExportPlan& plan);

// Writes the lines in GB18030, each ended by CR LF, as the file `name` of the folder, replacing
// it as a whole (a link of that name is replaced, never followed). Throws Error naming the file
// and the system's reason.
void write(const platform::Directory& folder, const QString& name, const QStringList& lines);

} // namespace RequirementText

} // namespace tarvolin::exporting
