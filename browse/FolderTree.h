#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace tarvolin::browse {

class FolderPlacesModel;

// The folder tree: folders only, under the home folder, the mounted volumes, the mounted
// network shares and the whole file system. Emits folderSelected when the user (or the program)
// selects a folder.
class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Selects the folder, opening the tree down to it through the deepest root holding it; for a
    // folder outside every root, its parent folder becomes a root.
    void selectFolder(const QString& path);
    QString selectedFolder() const;
    FolderPlacesModel* placesModel() const { return m_places; }

signals:
    void folderSelected(const QString& path);

private:
    QFileSystemModel* m_model;
    FolderPlacesModel* m_places;
};

} // namespace tarvolin::browse
