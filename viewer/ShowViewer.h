#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QUndoStack;
class QWidget;

namespace tarvolin::data {
class Connection;
class SelectionStore;
} // namespace tarvolin::data
namespace tarvolin::browse {
class ThumbnailGrid;
}

namespace tarvolin::viewer {

// What the viewer needs of the current folder session.
struct ViewerContext {
    using AddRequirement = std::function<void(QWidget* parent, const QString& photoKey)>;

    QString folder;                // the photo folder
    QStringList keys;              // the photos' bare file names in grid order; the viewer never changes it
    data::Connection& selection;   // the folder's selection database (comments)
    data::SelectionStore& store;   // choices
    QUndoStack* undo = nullptr;    // choose and drop go onto it; null: straight to the store
    AddRequirement addRequirement; // the add-requirement dialog for one photo
    std::function<void()> refreshMarks; // after any change to the choices
    // The grid's thumbnail of a photo file when it has one at hand (null image otherwise), shown
    // scaled up while the photo is decoded.
    std::function<QImage(const QString& filePath)> thumbnail;
    QString programFolder; // where the pointer files lie
    int lookAhead = 1;     // photos decoded ahead on each side of the one on screen
};

// Shows the full-screen viewer modally on photo `startRow` and returns the index of the photo it
// shows when closed. Nothing opens for a row outside the list (the result is then `startRow`).
int showViewer(QWidget* parent, ViewerContext& context, int startRow);

// The context for the photos of `grid`: its photo list, its cached thumbnails and its marks.
ViewerContext gridContext(browse::ThumbnailGrid& grid, data::Connection& selection,
                          data::SelectionStore& store, QUndoStack* undo, const QString& programFolder,
                          ViewerContext::AddRequirement addRequirement);

// The viewer on row `row` of the grid (nothing for an invalid row); after it closes, the grid
// selects the photo the viewer ended on, scrolled to the middle, with its marks current.
void openFromGrid(QWidget* parent, browse::ThumbnailGrid& grid, ViewerContext& context, int row);

} // namespace tarvolin::viewer
