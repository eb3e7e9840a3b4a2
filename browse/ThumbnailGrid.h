#pragma once

#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

namespace tarvolin::browse {

class CustomerSession;
class PhotoListModel;
class ThumbnailDelegate;
class ThumbnailLoader;

// The thumbnail grid. Keeps the selected thumbnails in the order they were selected, since
// choosing, renaming, requirements and effects act in that order; tells the loader which
// thumbnails are on screen. Its captions and tooltip are the model's.
class ThumbnailGrid : public QListView {
    Q_OBJECT
public:
    explicit ThumbnailGrid(QWidget* parent = nullptr);
    ~ThumbnailGrid() override;

    PhotoListModel* photos() const { return m_photos; }
    ThumbnailLoader* loader() const { return m_loader; }
    ThumbnailDelegate* thumbnailDelegate() const { return m_delegate; }

    // The session whose marks the cells show; null shows every photo unchosen.
    void setSession(CustomerSession* session);
    // Loads the frame picture again when the file changed since the last time (or was never read).
    void loadFrame(const QString& framePath);

    // Rows of the selected thumbnails, in the order they were selected.
    QList<int> selectedRowsInOrder() const;
    QStringList selectedKeysInOrder() const;
    void selectRow(int row);
    // Every thumbnail, selected in grid order: batch commands then act in the order shown.
    void selectAll() override;

    // Reads one photo's thumbnail from its file again (after the file was rewritten).
    void reloadThumbnail(int row);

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
    void updateToolTip(int row);

    PhotoListModel* m_photos;
    ThumbnailLoader* m_loader;
    ThumbnailDelegate* m_delegate;
    QList<QPersistentModelIndex> m_selectionOrder;
    QTimer m_wantedTimer;
    QString m_framePath;
    qint64 m_frameStamp = -1;
};

} // namespace tarvolin::browse
