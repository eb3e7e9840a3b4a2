// Build step: writes the shipped effect templates and their catalogue rows into the program folder.
#include "platform/Error.h"
#include "tools/EffectTemplateFiles.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    // Drawing the placeholder pictures needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: tarvolin-effect-templates <program folder>\n";
        return 2;
    }
    try {
        tarvolin::tools::EffectTemplateFiles::install(args.at(1));
    } catch (const tarvolin::Error& error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    } catch (const std::exception& error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    return 0;
}
