#pragma once

#include <QString>

class QWidget;

namespace tarvolin::tools {

struct CropOutcome {
    bool loaded = false; // the photo could be read: its thumbnail is to be made again
    bool saved = false;  // the file now holds the cropped photo
};

// Opens the crop window on the photo file, filling the work area of the opener's screen, and
// waits until it closes. A photo that could not be read is reported after the window closes.
CropOutcome showCropWindow(QWidget* parent, const QString& filePath);

} // namespace tarvolin::tools
