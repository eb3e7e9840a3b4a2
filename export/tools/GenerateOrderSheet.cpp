// Build step: writes the shipped order-sheet template into the program folder.
#include "export/OrderSheet.h"
#include "export/OrderSheetTemplate.h"
#include "export/ReportTemplateFile.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly one argument, the program folder, is expected; arguments() includes the program's
    // own name, hence two. The tool exits with 2 on wrong use, 1 when writing fails with Error and
    // 0 on success.
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: tarvolin-ordersheet <program folder>\n";
        return 2;
    }
    using namespace tarvolin::exporting;
    try {
        // Creates the folder, with any missing parents, before the template is written into it.
        QDir().mkpath(args.at(1));
        ReportTemplateFile::write(OrderSheetTemplate::design(),
                                  QDir(args.at(1)).filePath(OrderSheet::TemplateFile));
    } catch (const tarvolin::Error& error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
