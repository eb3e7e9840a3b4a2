#pragma once

#include "browse/FolderRoots.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <vector>

class QFileSystemModel;

namespace tarvolin::browse {

// The folders of a file-system model under a few roots, with each root as a top-level item named
// the way a user knows it (主文件夹, the volume's name, the share's name, 计算机 for "/") instead
// of the path from "/" down to it. Every folder opens in one place only, under the deepest root
// holding it: where a root's folder shows inside another root (the home folder inside 计算机),
// it shows there without children.
class FolderPlacesModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderPlacesModel(QFileSystemModel* source, QObject* parent = nullptr);

    void setRoots(const std::vector<FolderRoot>& roots);
    // Adds a root unless one with its path is there; the whole file system stays the last root.
    void addRoot(const FolderRoot& root);
    const std::vector<FolderRoot>& roots() const { return m_roots; }
    // The root holding the path (the deepest one), or -1.
    int rootFor(const QString& path) const;

    QModelIndex mapToSource(const QModelIndex& index) const;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const;
    QModelIndex indexForPath(const QString& path) const;
    QString pathOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static constexpr quintptr TopLevel = 0;

    quintptr idForSourceParent(const QModelIndex& sourceParent) const;
    // The index of a source folder among the children of its source parent's proxy index.
    QModelIndex childIndex(const QModelIndex& sourceIndex) const;
    // A root's folder shown inside another root: listed, never opened there.
    bool isRootFolderInside(const QModelIndex& index) const;
    // The proxy parent of rows that the source adds or removes under sourceParent, if shown.
    bool mapParent(const QModelIndex& sourceParent, QModelIndex* proxyParent) const;
    void connectSource();

    QFileSystemModel* m_source;
    std::vector<FolderRoot> m_roots;
    std::vector<QPersistentModelIndex> m_rootIndexes;
    QPersistentModelIndex m_becomingRoot; // closed inside its root before it becomes one
    // Proxy indexes below the top level carry an id naming their source parent.
    mutable QHash<quintptr, QPersistentModelIndex> m_parents;
    mutable QHash<QString, quintptr> m_idsByPath;
    mutable quintptr m_nextId = 1;
    // Whether each pending begin of the source was passed on, so its end is passed on alike.
    std::vector<bool> m_forwarding;
    QList<std::pair<bool, QPersistentModelIndex>> m_layoutSourceIndexes; // top level?, source
    QModelIndexList m_layoutProxyIndexes;
};

} // namespace tarvolin::browse
