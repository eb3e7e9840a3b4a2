/*
 * An icon-mode QListView that owns the photo model, the thumbnail loader and the delegate.
 * selectionChanged keeps m_selectionOrder, a list of persistent indexes in the order the user
 * picked them. Resizes, scrolls, model resets and reloads all restart one zero-interval
 * single-shot timer, so a burst of them produces a single sendWanted. sendWanted hands the loader
 * the visible paths ordered from the centre outwards, followed by a page of paths on either side.
 * loadFrame sets the grid cell size from the frame picture, so cells and frame stay the same size.
 */
#include "browse/ThumbnailGrid.h"

#include "browse/PhotoListModel.h"
#include "browse/ThumbnailDelegate.h"
#include "browse/ThumbnailLoader.h"

#include <QDrag>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

ThumbnailGrid::ThumbnailGrid(QWidget* parent)
    : QListView(parent)
    , m_photos(new PhotoListModel(this))
    , m_loader(new ThumbnailLoader(this))
    , m_delegate(new ThumbnailDelegate(m_loader, this)) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSpacing(2);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setItemDelegate(m_delegate);
    setModel(m_photos);

    const qreal ratio = devicePixelRatioF();
    // A 128-pixel square box: a camera's embedded thumbnail covers it and the freedesktop "normal"
    // size holds it, so a folder opened for the first time needs no full decode. The delegate
    // fits the image to the 128x140 area.
    const int side = ThumbnailDelegate::ThumbnailArea.width();
    // The box is in device pixels: at ratio 2 the loader is asked for 256x256.
    m_loader->setBoxSize((QSizeF(side, side) * ratio).toSize());

    m_wantedTimer.setSingleShot(true);
    // A single-shot timer with a zero interval fires on the next pass of the event loop.
    // Restarting it before then merges several scroll steps into one call.
    m_wantedTimer.setInterval(0);
    connect(&m_wantedTimer, &QTimer::timeout, this, &ThumbnailGrid::sendWanted);
    // A reset invalidates every row, so the selection order and the loader's queue and memory are
    // dropped before new wanted paths are sent.
    connect(m_photos, &QAbstractItemModel::modelReset, this, [this] {
        m_selectionOrder.clear();
        m_loader->clear();
        scheduleWanted();
    });
    connect(m_loader, &ThumbnailLoader::thumbnailReady, this, [this](const QString& filePath) {
        // Only the finished path's cell is repainted; a row of -1 means that path is no longer in
        // the model.
        const int row = m_photos->rowOfFilePath(filePath);
        if (row >= 0)
            update(m_photos->index(row));
    });
    // The tooltip belongs to the last selected thumbnail and follows its marks.
    connect(m_photos, &QAbstractItemModel::dataChanged, this, [this] {
        const QList<int> rows = selectedRowsInOrder();
        if (!rows.isEmpty())
            updateToolTip(rows.last());
    });
}

ThumbnailGrid::~ThumbnailGrid() = default;

void ThumbnailGrid::setSession(CustomerSession* session) {
    m_photos->setSession(session);
}

void ThumbnailGrid::loadFrame(const QString& framePath) {
    const QFileInfo info(framePath);
    // A missing file gets stamp 0, and m_frameStamp starts at -1, so the first call always reads,
    // even when the file is absent.
    const qint64 stamp = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    if (framePath == m_framePath && stamp == m_frameStamp)
        return;
    m_framePath = framePath;
    m_frameStamp = stamp;
    QImageReader reader(framePath);
    // A failed read gives a null image, and setFrame then uses the drawn fallback.
    m_delegate->setFrame(reader.read());
    // Every cell takes the size of the frame.
    setGridSize(m_delegate->frame().size() + QSize(spacing(), spacing()));
    doItemsLayout();
}

QList<int> ThumbnailGrid::selectedRowsInOrder() const {
    QList<int> rows;
    // A persistent index whose row was removed becomes invalid and is skipped.
    for (const QPersistentModelIndex& index : m_selectionOrder) {
        if (index.isValid())
            rows << index.row();
    }
    return rows;
}

QStringList ThumbnailGrid::selectedKeysInOrder() const {
    QStringList keys;
    for (int row : selectedRowsInOrder())
        keys << m_photos->keyAt(row);
    return keys;
}

void ThumbnailGrid::selectRow(int row) {
    const QModelIndex index = m_photos->index(row);
    if (!index.isValid())
        return;
    // ClearAndSelect goes through selectionChanged, which reduces the order list to this one row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ThumbnailGrid::selectAll() {
    // The base call reports the whole selection in its own order; the list is then rebuilt in
    // plain row order.
    QListView::selectAll();
    m_selectionOrder.clear();
    for (int row = 0; row < m_photos->rowCount(); ++row)
        m_selectionOrder << QPersistentModelIndex(m_photos->index(row));
}

void ThumbnailGrid::reloadThumbnail(int row) {
    const QString path = m_photos->filePathAt(row);
    if (path.isEmpty())
        return;
    m_loader->invalidate(path);
    update(m_photos->index(row));
    scheduleWanted();
}

void ThumbnailGrid::updateToolTip(int row) {
    setToolTip(m_photos->index(row).data(PhotoListModel::RequirementToolTipRole).toString());
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A right-click picks the thumbnail under the pointer unless several are selected, so
        // the menu acts on a multi-selection the customer built up.
        const QModelIndex index = indexAt(event->position().toPoint());
        // With several thumbnails already selected the selection is left as it is; with zero or
        // one, the clicked thumbnail replaces it.
        if (index.isValid() && selectionModel()->selectedIndexes().size() <= 1)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ThumbnailGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    for (const QModelIndex& index : deselected.indexes())
        m_selectionOrder.removeAll(QPersistentModelIndex(index));
    // Entries are removed for deselected indexes and for indexes made invalid by row removal.
    m_selectionOrder.removeIf([](const QPersistentModelIndex& index) { return !index.isValid(); });

    QModelIndexList added = selected.indexes();
    // Newly added rows go in ascending order, and the current index goes last. For example, with
    // row 3 selected, a shift-click on row 7 adds rows 4, 5 and 6, then 7.
    std::sort(added.begin(), added.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // A shift-range extends from the anchor outwards; the current item is the last one picked.
    const QModelIndex current = currentIndex();
    for (const QModelIndex& index : std::as_const(added)) {
        if (index != current && !m_selectionOrder.contains(QPersistentModelIndex(index)))
            m_selectionOrder << QPersistentModelIndex(index);
    }
    if (current.isValid() && added.contains(current) &&
        !m_selectionOrder.contains(QPersistentModelIndex(current)))
        m_selectionOrder << QPersistentModelIndex(current);

    if (!added.isEmpty()) {
        // The tooltip and the signal follow the last entry in the order list, which is the current
        // index whenever it was among the added rows.
        const int row = m_selectionOrder.isEmpty() ? added.last().row() : m_selectionOrder.last().row();
        updateToolTip(row);
        emit thumbnailSelected(row);
    }
}

void ThumbnailGrid::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    // The QDrag takes ownership of the MIME data, and its parent, this view, owns the drag.
    QMimeData* mime = m_photos->mimeData(indexes);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Show the thumbnail under the pointer, small, as what is being carried.
    const QModelIndex first = currentIndex().isValid() ? currentIndex() : indexes.first();
    if (const auto thumbnail = m_loader->cached(m_photos->filePathAt(first.row()));
        thumbnail && !thumbnail->image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(
            thumbnail->image.scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        if (indexes.size() > 1) {
            QPainter p(&pixmap);
            p.setBrush(QColor(200, 30, 30));
            p.setPen(Qt::white);
            // When more than one thumbnail is carried, their count is drawn in a 26x18 badge at
            // the top-right corner of the drag picture.
            const QRect badge(pixmap.width() - 26, 0, 26, 18);
            p.drawRoundedRect(badge, 8, 8);
            p.drawText(badge, Qt::AlignCenter, QString::number(indexes.size()));
        }
        drag->setPixmap(pixmap);
    }
    // Copy is requested whenever it is supported, and is also the default action.
    drag->exec(supportedActions & Qt::CopyAction ? Qt::CopyAction : supportedActions, Qt::CopyAction);
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    scheduleWanted();
}

void ThumbnailGrid::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    scheduleWanted();
}

void ThumbnailGrid::scheduleWanted() {
    m_wantedTimer.start();
}

void ThumbnailGrid::sendWanted() {
    const int count = m_photos->rowCount();
    if (count == 0) {
        m_loader->setWanted({});
        return;
    }
    const QRect view = viewport()->rect();
    const QSize cell = gridSize().isValid() ? gridSize() : m_delegate->frame().size();
    // The column count comes from the viewport width: a 700-pixel viewport with 170-pixel cells
    // gives 4 columns, and there is always at least 1.
    const int columns = std::max(1, view.width() / std::max(1, cell.width()));
    // With uniform cells the visible rows follow from the scroll position alone.
    const int firstRow = std::max(0, verticalOffset() / std::max(1, cell.height()));
    // Two extra rows cover rows that are only partly visible at the top and bottom.
    const int visibleRows = view.height() / std::max(1, cell.height()) + 2;
    const int first = std::min(count - 1, firstRow * columns);
    // For example, an offset of 400, cells 198 pixels high, a 600-pixel viewport and 4 columns
    // give firstRow 2 and visibleRows 5, so rows 8 to 27 are visible. The page is 20 rows, so the
    // range runs from 0 to 47, limited to count - 1.
    const int last = std::min(count - 1, (firstRow + visibleRows) * columns - 1);
    // Then a page ahead and a page back, so scrolling finds them ready.
    const int page = visibleRows * columns;
    const int before = std::max(0, first - page);
    const int after = std::min(count - 1, last + page);

    const double centre = (first + last) / 2.0;
    QList<int> visible;
    for (int row = first; row <= last; ++row)
        visible << row;
    // Visible rows closest to the centre are loaded first: a centre of 17.5 gives the order 17,
    // 18, 16, 19 and so on, with ties keeping row order.
    std::stable_sort(visible.begin(), visible.end(),
                     [centre](int a, int b) { return std::abs(a - centre) < std::abs(b - centre); });
    QStringList wanted;
    wanted.reserve(after - before + 1);
    for (int row : std::as_const(visible))
        wanted << m_photos->filePathAt(row);
    // The rows beyond the visible ones are interleaved, one after the visible range and then one
    // before it, until both page bounds are reached.
    for (int step = 1; last + step <= after || first - step >= before; ++step) {
        if (last + step <= after)
            wanted << m_photos->filePathAt(last + step);
        if (first - step >= before)
            wanted << m_photos->filePathAt(first - step);
    }
    m_loader->setWanted(wanted);
}

} // namespace tarvolin::browse
