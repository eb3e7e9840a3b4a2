#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

namespace tarvolin::browse {

class CustomerSession;

// The photos of the grid, in grid order: each row is one photo of the current folder, known by
// its photo key (the bare file name). Its marks come from the session's cache: the display role
// is the caption, the foreground its colour, CaptionBoldRole its weight, RequirementToolTipRole the
// grid's tooltip for the photo (the grid has one tooltip, of the last selected photo). Without a session
// every photo is unchosen.
class PhotoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        FilePathRole = Qt::UserRole + 1,
        PhotoKeyRole,
        MarkStateRole,
        CaptionBoldRole,
        RequirementToolTipRole
    };

    // Drags out of the grid carry the photo keys, one per line.
    static inline const QString PhotoKeysMimeType = QStringLiteral("application/x-tarvolin-photo-keys");

    explicit PhotoListModel(QObject* parent = nullptr);

    void setSession(CustomerSession* session);
    CustomerSession* session() const { return m_session; }
    void setPhotos(const QString& folder, const QStringList& keysInGridOrder);
    void clear();

    QString folder() const { return m_folder; }
    const QStringList& keys() const { return m_keys; }
    QString keyAt(int row) const { return m_keys.value(row); }
    QString filePathAt(int row) const;
    int rowOfKey(const QString& key) const;
    int rowOfFilePath(const QString& filePath) const;

    // The session's marks changed: every row's mark roles are announced once.
    void marksChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    CustomerSession* m_session = nullptr;
    QString m_folder;
    QStringList m_keys;
    QHash<QString, int> m_rowByKey;
};

} // namespace tarvolin::browse
