/*
 * Opens the viewer from a thumbnail grid. gridOptions builds ViewerOptions tied to the grid,
 * showViewer runs the modal ViewerWindow, and openFromGrid moves the grid's selection and scroll
 * position to the photo the viewer ended on.
 */
#include "viewer/ShowViewer.h"

#include "browse/CustomerSession.h"
#include "browse/PhotoListModel.h"
#include "browse/ThumbnailGrid.h"
#include "browse/ThumbnailLoader.h"
#include "viewer/PhotoWriteQueue.h"
#include "viewer/ViewerWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace tarvolin::viewer {

int showViewer(QWidget* parent, browse::CustomerSession& session, const ViewerOptions& options,
               int startRow) {
    // An invalid row opens nothing and returns the row unchanged.
    if (startRow < 0 || startRow >= session.gridOrder().size())
        return startRow;
    ViewerWindow window(session, options, startRow, parent);
    window.exec();
    return window.currentIndex();
}

ViewerOptions gridOptions(browse::ThumbnailGrid& grid, const QString& programFolder,
                          ViewerOptions::AddRequirement addRequirement) {
    browse::ThumbnailGrid* view = &grid;
    // One for the grid's lifetime: a write may still run after the viewer has closed.
    auto* writes = grid.findChild<PhotoWriteQueue*>(QString(), Qt::FindDirectChildrenOnly);
    // The queue is created and its signal connected only when the grid has no such child yet, so
    // repeated calls reuse one queue with one connection.
    if (!writes) {
        writes = new PhotoWriteQueue(&grid);
        QObject::connect(writes, &PhotoWriteQueue::written, view, [view](const QString& filePath) {
            // The grid may show another folder by now.
            if (const int row = view->photos()->rowOfFilePath(filePath); row >= 0)
                view->reloadThumbnail(row);
        });
    }
    ViewerOptions options{
        std::move(addRequirement),
        [view](const QString& filePath) {
            // Only the loader's cache is consulted, and no decode is started; a photo with no
            // cached thumbnail gives a null image.
            const auto thumbnail = view->loader()->cached(filePath);
            return thumbnail ? thumbnail->image : QImage();
        },
        programFolder,
    };
    options.photoWrites = writes;
    return options;
}

void openFromGrid(QWidget* parent, browse::ThumbnailGrid& grid, browse::CustomerSession& session,
                  const ViewerOptions& options, int row) {
    if (row < 0 || row >= session.gridOrder().size())
        return;
    // The parent carries the pointing-hand pointer while the modal viewer runs, and its own
    // pointer comes back afterwards.
    if (parent)
        parent->setCursor(Qt::PointingHandCursor);
    const int index = showViewer(parent, session, options, row);
    if (parent)
        parent->unsetCursor();
    const QModelIndex photo = grid.photos()->index(index);
    // An index the grid's model no longer has leaves the grid alone.
    if (!photo.isValid())
        return;
    // selectRow runs only when the selection is not already exactly that single row.
    if (grid.selectedRowsInOrder() != QList<int>{index})
        grid.selectRow(index);
    grid.scrollTo(photo, QAbstractItemView::PositionAtCenter);
}

} // namespace tarvolin::viewer
