#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/SplashWindow.h"
#include "browse/CustomerSession.h"
#include "data/Connection.h"
#include "platform/Error.h"
#include "widgets/ErrorBox.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

using namespace tarvolin;

namespace {
constexpr int SplashMs = 2000;
// A file server on the local network answers within milliseconds.
constexpr int ExitProbeMs = 1000;
} // namespace

int main(int argc, char* argv[]) {
    app::Application application(argc, argv);

    auto splash = std::make_unique<app::SplashWindow>();
    splash->show();
    splash->repaint();
    {
        // Keep painting while we wait: a frozen splash looks like a hung program.
        QEventLoop wait;
        QTimer::singleShot(SplashMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    application.setApplicationDisplayName(app::Application::ProductTitle);

    std::unique_ptr<app::MainWindow> window;
    try {
        window = std::make_unique<app::MainWindow>(data::ProgramFolder::ofApplication(),
                                                   application.arguments().mid(1));
    } catch (const std::exception& error) {
        splash.reset();
        QMessageBox::critical(
            nullptr, app::Application::ProductTitle,
            QCoreApplication::translate("main", "程序无法启动：%1").arg(widgets::messageOf(error)));
        return 1;
    }
    splash.reset();
    window->show();
    const int code = application.exec();
    // Closing the customer's selection database and the folder tree's watcher reach the folder's
    // file server; one that stopped answering (a dead share) would hold the program there for as
    // long as it stays away. The window saved what it keeps when it closed and no write is under
    // way, so the program then ends without them; the database is left as after a power cut,
    // which SQLite recovers from. So too when an earlier customer's share stopped answering.
    if (data::Connection::anyAbandoned() || !window->session().folderAnswers(ExitProbeMs)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
