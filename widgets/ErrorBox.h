#pragma once

#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace tarvolin::widgets {

// The standard error box: stop icon, the application's title, the error's message, one OK.
void showErrorBox(QWidget* parent, const QString& message);

// The message of any exception, for the error box.
QString messageOf(const std::exception& error);

// Runs one event handler; an error it lets through is shown in the standard error box and the
// program goes on with its windows as they are.
template <typename Handler> void guarded(QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        showErrorBox(parent, messageOf(error));
    }
}

} // namespace tarvolin::widgets
