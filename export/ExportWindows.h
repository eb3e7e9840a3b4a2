#pragma once

#include "export/ExportContext.h"

class QWidget;

namespace tarvolin::exporting {

// Each entry shows its own errors in the standard error box.

// 倒出选中的照片 / 倒出全部挑好的照片: with no chosen photo says so; else drops the choices whose
// photo file has gone, shows the selection-export dialog and, once it has closed, calls
// reloadAllPhotos.
void exportChosenPhotos(QWidget* parent, ExportContext& context);

// 倒出制作要求到EXCEL / 倒出制作要求到Excel: asks, saves the requirement sheet as a workbook in
// the documents folder and opens it in the desktop's spreadsheet program, or names the saved
// file where no program can open it.
void exportRequirementSheet(QWidget* parent, ExportContext& context);

} // namespace tarvolin::exporting
