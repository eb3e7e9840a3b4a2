#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

namespace tarvolin::browse {

// The photos of the grid, in grid order: each row is one photo of the current folder, known by
// its photo key (the bare file name).
class PhotoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { FilePathRole = Qt::UserRole + 1, PhotoKeyRole };

    // Drags out of the grid carry the photo keys, one per line.
    static inline const QString PhotoKeysMimeType = QStringLiteral("application/x-tarvolin-photo-keys");

    explicit PhotoListModel(QObject* parent = nullptr);

    void setPhotos(const QString& folder, const QStringList& keysInGridOrder);
    void clear();

    QString folder() const { return m_folder; }
    const QStringList& keys() const { return m_keys; }
    QString keyAt(int row) const { return m_keys.value(row); }
    QString filePathAt(int row) const;
    int rowOfKey(const QString& key) const;
    int rowOfFilePath(const QString& filePath) const;

    // Marks come from the selection database at each paint; this asks every view to paint again.
    void marksChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QString m_folder;
    QStringList m_keys;
    QHash<QString, int> m_rowByKey;
};

} // namespace tarvolin::browse
