/*
 * Shows a QFileSystemModel's folders under a list of top-level roots, with labels and icons for
 * each kind of root. Top-level items carry the id TopLevel; every deeper item carries an id that
 * idForSourceParent hands out for its source parent, so mapping runs through m_parents and
 * m_idsByPath. Source signals are passed on only where the changed rows lie under a root, with a
 * stack pairing each begin with its end. A folder that is itself a root but also lies inside
 * another root is listed there without children.
 */
#include "browse/FolderPlacesModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

namespace {

// The label comes from the path's last component, which is empty for paths such as "/"; those fall
// back to the path itself.
QString labelFor(const FolderRoot& root) {
    const QString name = QFileInfo(root.path).fileName();
    switch (root.kind) {
    case FolderRoot::Kind::Home:
        return QCoreApplication::translate("FolderPlacesModel", "主文件夹");
    case FolderRoot::Kind::Volume:
        return name.isEmpty() ? root.path : name;
    case FolderRoot::Kind::NetworkShare:
        return QCoreApplication::translate("FolderPlacesModel", "%1（网络共享）")
            .arg(name.isEmpty() ? root.path : name);
    case FolderRoot::Kind::Computer:
        return QCoreApplication::translate("FolderPlacesModel", "计算机");
    case FolderRoot::Kind::Other:
        break;
    }
    return QDir::toNativeSeparators(root.path);
}

// A theme icon comes first, with the platform's icon of the same kind as fallback; the provider is
// built once and shared by every call.
QIcon iconFor(FolderRoot::Kind kind) {
    static const QFileIconProvider provider;
    switch (kind) {
    case FolderRoot::Kind::Home:
        return QIcon::fromTheme(u"user-home"_s, provider.icon(QFileIconProvider::Folder));
    case FolderRoot::Kind::Volume:
        return QIcon::fromTheme(u"drive-removable-media"_s, provider.icon(QFileIconProvider::Drive));
    case FolderRoot::Kind::NetworkShare:
        return QIcon::fromTheme(u"folder-remote"_s, provider.icon(QFileIconProvider::Network));
    case FolderRoot::Kind::Computer:
        return QIcon::fromTheme(u"computer"_s, provider.icon(QFileIconProvider::Computer));
    case FolderRoot::Kind::Other:
        break;
    }
    return provider.icon(QFileIconProvider::Folder);
}

} // namespace

FolderPlacesModel::FolderPlacesModel(QFileSystemModel* source, QObject* parent)
    : QAbstractItemModel(parent)
    , m_source(source) {
    connectSource();
}

// The id maps are cleared because their ids name source parents of the old layout; paths are
// cleaned so later comparisons with cleaned paths match.
void FolderPlacesModel::setRoots(const std::vector<FolderRoot>& roots) {
    beginResetModel();
    m_roots.clear();
    m_rootIndexes.clear();
    m_parents.clear();
    m_idsByPath.clear();
    for (const FolderRoot& root : roots) {
        m_roots.push_back({QDir::cleanPath(root.path), root.kind});
        m_rootIndexes.emplace_back(m_source->index(m_roots.back().path));
    }
    endResetModel();
}

// A duplicate is found by cleaned path, so "/data/" and "/data" count as one root.
void FolderPlacesModel::addRoot(const FolderRoot& root) {
    const FolderRoot clean{QDir::cleanPath(root.path), root.kind};
    if (std::any_of(m_roots.cbegin(), m_roots.cend(),
                    [&clean](const FolderRoot& known) { return known.path == clean.path; }))
        return;
    // Where the folder shows inside another root, it closes there first: from now on it opens
    // under its own item only.
    const QModelIndex sourceIndex = m_source->index(clean.path);
    // The folder's item inside its enclosing root, if it shows there and has rows open, loses
    // those rows first.
    const QModelIndex inside = mapFromSource(sourceIndex);
    const int children = inside.isValid() ? rowCount(inside) : 0;
    if (children > 0)
        beginRemoveRows(inside, 0, children - 1);
    // Set between the begin and end of the removal, so rowCount reports the old count to
    // beginRemoveRows and 0 by the time endRemoveRows runs.
    m_becomingRoot = sourceIndex;
    if (children > 0)
        endRemoveRows();

    // New roots go before any trailing Computer roots: with roots [Home, Volume, Computer] the new
    // root takes row 2 and Computer moves to row 3.
    int row = int(m_roots.size());
    while (row > 0 && m_roots[std::size_t(row - 1)].kind == FolderRoot::Kind::Computer)
        --row;
    beginInsertRows({}, row, row);
    m_roots.insert(m_roots.begin() + row, clean);
    m_rootIndexes.emplace(m_rootIndexes.begin() + row, sourceIndex);
    // Cleared once the folder is in m_rootIndexes, which isRootFolderInside checks as well.
    m_becomingRoot = QPersistentModelIndex();
    endInsertRows();
}

int FolderPlacesModel::rootFor(const QString& path) const {
    const QString clean = QDir::cleanPath(path);
    int best = -1;
    for (int i = 0; i < int(m_roots.size()); ++i) {
        const QString& root = m_roots[std::size_t(i)].path;
        // The appended slash keeps "/home/al" from claiming "/home/alice"; "/" already ends in
        // one. The longest match wins, so "/home/alice/x" picks root "/home/alice" over "/".
        const bool inside = clean == root || clean.startsWith(root == u"/"_s ? root : root + u'/');
        if (inside && (best < 0 || root.size() > m_roots[std::size_t(best)].path.size()))
            best = i;
    }
    return best;
}

// One id per source parent path, reused only while its persistent index still equals the parent. A
// moved or replaced parent gets a fresh id, and the path map is pointed at it. Ids start at 1
// because 0 is TopLevel.
quintptr FolderPlacesModel::idForSourceParent(const QModelIndex& sourceParent) const {
    const QString path = m_source->filePath(sourceParent);
    auto it = m_idsByPath.constFind(path);
    if (it != m_idsByPath.constEnd() && m_parents.value(*it) == sourceParent)
        return *it;
    const quintptr id = m_nextId++;
    m_idsByPath.insert(path, id);
    m_parents.insert(id, QPersistentModelIndex(sourceParent));
    return id;
}

// A top-level row maps to its stored root index, moved to the asked column; any other item maps
// through its parent's id, and a parent that has since gone gives an invalid index.
QModelIndex FolderPlacesModel::mapToSource(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return {};
    if (index.internalId() == TopLevel) {
        if (index.row() < 0 || index.row() >= int(m_rootIndexes.size()))
            return {};
        const QModelIndex root = m_rootIndexes[std::size_t(index.row())];
        return root.sibling(root.row(), index.column());
    }
    const QPersistentModelIndex sourceParent = m_parents.value(index.internalId());
    if (!sourceParent.isValid())
        return {};
    return m_source->index(index.row(), index.column(), sourceParent);
}

QModelIndex FolderPlacesModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return {};
    // Root paths are tested first, so a folder that is a root maps to its top-level item even
    // where it also lies inside another root.
    const QString path = QDir::cleanPath(m_source->filePath(sourceIndex));
    for (int i = 0; i < int(m_roots.size()); ++i) {
        if (m_roots[std::size_t(i)].path == path)
            return createIndex(i, sourceIndex.column(), TopLevel);
    }
    // Folders outside every root are not shown.
    if (rootFor(path) < 0)
        return {};
    return createIndex(sourceIndex.row(), sourceIndex.column(), idForSourceParent(sourceIndex.parent()));
}

// Unlike mapFromSource, always gives the folder's place under its parent, even when the folder is
// itself a root; used where an item must stay where it sits.
QModelIndex FolderPlacesModel::childIndex(const QModelIndex& sourceIndex) const {
    const QModelIndex sourceParent = sourceIndex.parent();
    if (!sourceIndex.isValid() || !sourceParent.isValid() || rootFor(m_source->filePath(sourceParent)) < 0)
        return {};
    return createIndex(sourceIndex.row(), sourceIndex.column(), idForSourceParent(sourceParent));
}

bool FolderPlacesModel::isRootFolderInside(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == TopLevel)
        return false;
    const QModelIndex source = mapToSource(index.sibling(index.row(), 0));
    // Only column 0 is compared, so every column of the inside item counts.
    return source == m_becomingRoot ||
           std::any_of(m_rootIndexes.cbegin(), m_rootIndexes.cend(),
                       [&source](const QPersistentModelIndex& root) { return root == source; });
}

QModelIndex FolderPlacesModel::indexForPath(const QString& path) const {
    if (rootFor(path) < 0)
        return {};
    return mapFromSource(m_source->index(QDir::cleanPath(path)));
}

QString FolderPlacesModel::pathOf(const QModelIndex& index) const {
    return QDir::cleanPath(m_source->filePath(mapToSource(index)));
}

QModelIndex FolderPlacesModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount(parent) || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, TopLevel);
    // A child's id names the parent's source index, taken at column 0 because only that column has
    // children.
    const QModelIndex sourceParent = mapToSource(parent.sibling(parent.row(), 0));
    return createIndex(row, column, idForSourceParent(sourceParent));
}

QModelIndex FolderPlacesModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == TopLevel)
        return {};
    // A parent that is itself a root maps back to its top-level item.
    return mapFromSource(m_parents.value(child.internalId()));
}

int FolderPlacesModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_roots.size());
    // Only column 0 has children, and a root's folder inside another root never opens.
    if (parent.column() > 0 || isRootFolderInside(parent))
        return 0;
    return m_source->rowCount(mapToSource(parent));
}

int FolderPlacesModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderPlacesModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return !m_roots.empty();
    return !isRootFolderInside(parent) && m_source->hasChildren(mapToSource(parent));
}

// Lazy loading is left to the source, except under root folders shown inside another root.
bool FolderPlacesModel::canFetchMore(const QModelIndex& parent) const {
    return parent.isValid() && !isRootFolderInside(parent) && m_source->canFetchMore(mapToSource(parent));
}

void FolderPlacesModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() && !isRootFolderInside(parent))
        m_source->fetchMore(mapToSource(parent));
}

QVariant FolderPlacesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Top-level items override display, tool tip and icon; every other role, and every deeper
    // item, comes from the source.
    if (index.internalId() == TopLevel && index.row() < int(m_roots.size())) {
        const FolderRoot& root = m_roots[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return labelFor(root);
        case Qt::ToolTipRole:
            return QDir::toNativeSeparators(root.path);
        case Qt::DecorationRole:
            return iconFor(root.kind);
        default:
            break;
        }
    }
    return m_source->data(mapToSource(index), role);
}

Qt::ItemFlags FolderPlacesModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Items can be selected but not edited or dragged.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool FolderPlacesModel::mapParent(const QModelIndex& sourceParent, QModelIndex* proxyParent) const {
    // An invalid parent cannot lie under any root, so such rows are not passed on.
    if (!sourceParent.isValid())
        return false;
    const QString path = QDir::cleanPath(m_source->filePath(sourceParent));
    if (rootFor(path) < 0)
        return false;
    *proxyParent = mapFromSource(sourceParent.sibling(sourceParent.row(), 0));
    return proxyParent->isValid();
}

void FolderPlacesModel::connectSource() {
    // Each source change below a root is passed on under the matching proxy parent; changes
    // elsewhere in the file system are not shown and not passed on.
    connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                QModelIndex proxy;
                const bool shown = mapParent(parent, &proxy);
                // The begin's decision is stacked because the matching end signal carries no
                // parent, and the rows may already be gone; an end pops the decision of the latest
                // begin.
                m_forwarding.push_back(shown);
                if (shown)
                    beginInsertRows(proxy, first, last);
            });
    connect(m_source, &QAbstractItemModel::rowsInserted, this, [this] {
        // An end with no recorded begin is ignored.
        if (m_forwarding.empty())
            return;
        const bool shown = m_forwarding.back();
        m_forwarding.pop_back();
        if (shown)
            endInsertRows();
    });
    connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                QModelIndex proxy;
                const bool shown = mapParent(parent, &proxy);
                m_forwarding.push_back(shown);
                if (shown)
                    beginRemoveRows(proxy, first, last);
            });
    connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_forwarding.empty())
            return;
        const bool shown = m_forwarding.back();
        m_forwarding.pop_back();
        if (shown)
            endRemoveRows();
    });
    connect(m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                QModelIndex proxy;
                if (!mapParent(topLeft.parent(), &proxy))
                    return;
                // childIndex keeps both corners under their parent, so a root's folder inside
                // another root is updated where it sits; a range is passed on only when both
                // corners map.
                const QModelIndex first = childIndex(topLeft.sibling(topLeft.row(), 0));
                const QModelIndex last = childIndex(bottomRight.sibling(bottomRight.row(), 0));
                if (first.isValid() && last.isValid())
                    emit dataChanged(first, last, roles);
            });
    connect(m_source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        emit layoutAboutToBeChanged();
        // Before the source moves rows, each persistent proxy index is stored with its source
        // index and whether it was top-level.
        m_layoutProxyIndexes = persistentIndexList();
        m_layoutSourceIndexes.clear();
        for (const QModelIndex& index : std::as_const(m_layoutProxyIndexes))
            m_layoutSourceIndexes.append(
                {index.internalId() == TopLevel, QPersistentModelIndex(mapToSource(index))});
    });
    connect(m_source, &QAbstractItemModel::layoutChanged, this, [this] {
        // Each index stays where it was: a root's folder inside another root stays there.
        QModelIndexList updated;
        for (const auto& [topLevel, source] : std::as_const(m_layoutSourceIndexes))
            updated << (topLevel ? mapFromSource(source) : childIndex(source));
        changePersistentIndexList(m_layoutProxyIndexes, updated);
        m_layoutProxyIndexes.clear();
        m_layoutSourceIndexes.clear();
        emit layoutChanged();
    });
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, &FolderPlacesModel::beginResetModel);
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        // Persistent source parents are invalid after a reset, so every id is dropped and each
        // root's index is looked up again by path.
        m_parents.clear();
        m_idsByPath.clear();
        for (std::size_t i = 0; i < m_roots.size(); ++i)
            m_rootIndexes[i] = QPersistentModelIndex(m_source->index(m_roots[i].path));
        endResetModel();
    });
}

} // namespace tarvolin::browse
