#include "viewer/ShowViewer.h"

#include "browse/PhotoListModel.h"
#include "browse/ThumbnailGrid.h"
#include "browse/ThumbnailLoader.h"
#include "viewer/ViewerWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace tarvolin::viewer {

int showViewer(QWidget* parent, ViewerContext& context, int startRow) {
    if (startRow < 0 || startRow >= context.keys.size())
        return startRow;
    ViewerWindow window(context, startRow, parent);
    window.exec();
    return window.currentIndex();
}

ViewerContext gridContext(browse::ThumbnailGrid& grid, data::Connection& selection,
                          data::SelectionStore& store, QUndoStack* undo, const QString& programFolder,
                          ViewerContext::AddRequirement addRequirement) {
    browse::ThumbnailGrid* view = &grid;
    return ViewerContext{
        grid.photos()->folder(),
        grid.photos()->keys(),
        selection,
        store,
        undo,
        std::move(addRequirement),
        [view] { view->refreshMarks(); },
        [view](const QString& filePath) {
            const auto thumbnail = view->loader()->cached(filePath);
            return thumbnail ? thumbnail->image : QImage();
        },
        programFolder,
    };
}

void openFromGrid(QWidget* parent, browse::ThumbnailGrid& grid, ViewerContext& context, int row) {
    if (row < 0 || row >= context.keys.size())
        return;
    if (parent)
        parent->setCursor(Qt::PointingHandCursor);
    const int index = showViewer(parent, context, row);
    if (parent)
        parent->unsetCursor();
    const QModelIndex photo = grid.photos()->index(index);
    if (!photo.isValid())
        return;
    if (grid.selectedRowsInOrder() != QList<int>{index})
        grid.selectRow(index);
    grid.scrollTo(photo, QAbstractItemView::PositionAtCenter);
    grid.refreshMarks();
}

} // namespace tarvolin::viewer
