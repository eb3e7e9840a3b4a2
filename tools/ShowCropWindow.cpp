/*
 * Runs the crop window modally over the available area of the screen of the opener's top-level
 * window, or the primary screen when there is no opener. Any loading error is shown only after
 * exec() has returned.
 */
#include "tools/ShowCropWindow.h"

#include "tools/CropWindow.h"
#include "widgets/ErrorBox.h"

#include <QGuiApplication>
#include <QScreen>

namespace tarvolin::tools {

CropOutcome showCropWindow(QWidget* parent, const QString& filePath) {
    CropWindow window(filePath, parent);
    const QWidget* anchor = parent ? parent->window() : nullptr;
    if (QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.exec();
    CropOutcome outcome{window.isLoaded(), window.saved()};
    // The error is reported only when the photo did not load, is no longer loading and a message
    // exists.
    if (!window.isLoaded() && !window.isLoading() && !window.loadError().isEmpty())
        widgets::showErrorBox(parent, window.loadError());
    return outcome;
}

} // namespace tarvolin::tools
