#pragma once

#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

namespace tarvolin::data {
class SelectionStore;
}

namespace tarvolin::browse {

class PhotoListModel;
class ThumbnailDelegate;
class ThumbnailLoader;

// The thumbnail grid. Keeps the selected thumbnails in the order they were selected, since
// choosing, renaming, requirements and effects act in that order; tells the loader which
// thumbnails are on screen; follows changes another counter makes to the selection database.
class ThumbnailGrid : public QListView {
    Q_OBJECT
public:
    explicit ThumbnailGrid(QWidget* parent = nullptr);
    ~ThumbnailGrid() override;

    PhotoListModel* photos() const { return m_photos; }
    ThumbnailLoader* loader() const { return m_loader; }
    ThumbnailDelegate* thumbnailDelegate() const { return m_delegate; }

    void setSelectionStore(data::SelectionStore* store);
    // Loads the frame picture again when the file changed since the last time (or was never read).
    void loadFrame(const QString& framePath);

    // Rows of the selected thumbnails, in the order they were selected.
    QList<int> selectedRowsInOrder() const;
    QStringList selectedKeysInOrder() const;
    void selectRow(int row);

    // Paints the marks again (after any change to the choices).
    void refreshMarks();
    // Reads one photo's thumbnail from its file again (after the file was rewritten).
    void reloadThumbnail(int row);

    static QString requirementToolTip(const QString& categories, const QString& key);

signals:
    // A thumbnail became selected: the tooltip follows it.
    void thumbnailSelected(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void scheduleWanted();
    void sendWanted();
    void pollExternalChanges();
    void updateToolTip(int row);

    PhotoListModel* m_photos;
    ThumbnailLoader* m_loader;
    ThumbnailDelegate* m_delegate;
    data::SelectionStore* m_store = nullptr;
    QList<QPersistentModelIndex> m_selectionOrder;
    QTimer m_wantedTimer;
    QTimer m_changePoll;
    qint64 m_lastChangeCounter = -1;
    QString m_framePath;
    qint64 m_frameStamp = -1;
};

} // namespace tarvolin::browse
