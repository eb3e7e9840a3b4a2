// Build step: lays out the database files of the program folder from the schema code.
#include "data/DatabaseFiles.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: tarvolin-databases <program folder>\n";
        return 2;
    }
    try {
        tarvolin::data::DatabaseFiles::createProgramFolder(args.at(1));
    } catch (const tarvolin::Error& error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
