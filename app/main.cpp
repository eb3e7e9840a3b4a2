#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/SplashWindow.h"
#include "platform/Error.h"
#include "widgets/ErrorBox.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

using namespace tarvolin;

namespace {
constexpr int SplashMs = 2000;
}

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
    return application.exec();
}
