#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTreeView>

class QFileSystemModel;

namespace tarvolin::browse {

// Shows only the folders on the way to, and below, the roots of the tree.
class FolderTreeFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FolderTreeFilter(QObject* parent = nullptr);

    void setRoots(const QStringList& roots);
    void addRoot(const QString& root);
    QStringList roots() const { return m_roots; }
    bool isUnderRoot(const QString& path) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QStringList m_roots;
};

// The folder tree: folders only, from the home folder, the mounted volumes and the mounted
// network shares. Emits folderSelected when the user (or the program) selects a folder.
class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Selects the folder, opening the tree down to it; a folder outside the roots becomes a root.
    void selectFolder(const QString& path);
    QString selectedFolder() const;
    QStringList roots() const { return m_filter->roots(); }

signals:
    void folderSelected(const QString& path);

private:
    QString pathOf(const QModelIndex& index) const;

    QFileSystemModel* m_model;
    FolderTreeFilter* m_filter;
};

} // namespace tarvolin::browse
