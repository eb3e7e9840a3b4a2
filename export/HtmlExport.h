#pragma once

#include "export/ExportPicture.h"
#include "export/ReportDocument.h"

#include <QCoreApplication>
#include <QString>

namespace tarvolin::exporting {

// The prepared sheet as one web page: each page a box of the page's size with every object placed
// on it in millimetres, texts as text, no page background. The pictures go into a folder beside
// the file, named after it; their file names are made here, never taken from the sheet's texts.
class HtmlExport {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::HtmlExport)

public:
    HtmlExport() = delete;

    // Throws Error naming the file that could not be written.
    static void write(const ReportDocument& document, const QString& path, const QString& title = {});
    // "订单.html" keeps its pictures in "订单_files".
    static QString pictureFolder(const QString& path);
    static QString toHtml(const ReportDocument& document, const QString& title, const QString& folderName,
                          ExportPictures& pictures);
};

} // namespace tarvolin::exporting
