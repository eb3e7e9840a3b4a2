#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tarvolin::browse {
class CustomerSession;
class ThumbnailGrid;
} // namespace tarvolin::browse

namespace tarvolin::viewer {

class PhotoWriteQueue;

// What the viewer is given besides the customer session, whose grid order it steps through (a
// copy taken at opening), whose marks it reads and through which it chooses and drops.
struct ViewerOptions {
    using AddRequirement = std::function<void(QWidget* parent, const QString& photoKey)>;

    AddRequirement addRequirement; // the add-requirement dialog for one photo
    // The grid's thumbnail of a photo file when it has one at hand (null image otherwise), shown
    // scaled up while the photo is decoded.
    std::function<QImage(const QString& filePath)> thumbnail;
    QString programFolder; // where the pointer files lie
    int lookAhead = 1;     // photos decoded ahead on each side of the one on screen
    // The crop window on a photo of the list, its grid thumbnail made again after it closes;
    // true when the file was saved cropped. Without it "裁减照片" stays disabled.
    std::function<bool(QWidget* parent, const QString& photoKey)> crop{};
    // Writes the turns and flips into the files, and may outlive the viewer; the viewer makes its
    // own when null.
    PhotoWriteQueue* photoWrites = nullptr;
};

// Shows the full-screen viewer modally on photo `startRow` and returns the index of the photo it
// shows when closed. Nothing opens for a row outside the list (the result is then `startRow`).
int showViewer(QWidget* parent, browse::CustomerSession& session, const ViewerOptions& options, int startRow);

// Options for the photos of `grid`: its cached thumbnails stand in while photos decode, and a photo
// the viewer turned or flipped gets its thumbnail made again once its file is written.
ViewerOptions gridOptions(browse::ThumbnailGrid& grid, const QString& programFolder,
                          ViewerOptions::AddRequirement addRequirement);

// The viewer on row `row` of the grid (nothing for an invalid row); after it closes, the grid
// selects the photo the viewer ended on, scrolled to the middle.
void openFromGrid(QWidget* parent, browse::ThumbnailGrid& grid, browse::CustomerSession& session,
                  const ViewerOptions& options, int row);

} // namespace tarvolin::viewer
