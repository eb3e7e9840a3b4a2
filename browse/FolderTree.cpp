#include "browse/FolderTree.h"

#include "browse/FolderRoots.h"

#include <QCollator>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

FolderTreeFilter::FolderTreeFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setRecursiveFilteringEnabled(false);
}

void FolderTreeFilter::setRoots(const QStringList& roots)
{
    m_roots.clear();
    for (const QString& root : roots)
        m_roots << QDir::cleanPath(root);
    invalidateFilter();
}

void FolderTreeFilter::addRoot(const QString& root)
{
    const QString clean = QDir::cleanPath(root);
    if (m_roots.contains(clean))
        return;
    m_roots << clean;
    invalidateFilter();
}

bool FolderTreeFilter::isUnderRoot(const QString& path) const
{
    for (const QString& root : m_roots) {
        if (path == root || path.startsWith(root == u"/"_s ? root : root + u'/'))
            return true;
    }
    return false;
}

bool FolderTreeFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!model)
        return true;
    const QString path = QDir::cleanPath(model->filePath(model->index(sourceRow, 0, sourceParent)));
    if (isUnderRoot(path))
        return true;
    // A folder on the way down to a root.
    const QString prefix = path == u"/"_s ? path : path + u'/';
    for (const QString& root : m_roots) {
        if (root.startsWith(prefix))
            return true;
    }
    return false;
}

bool FolderTreeFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Customer folders are named by people: sort the way they read (2 before 10, no case).
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator.compare(left.data().toString(), right.data().toString()) < 0;
}

FolderTree::FolderTree(QWidget* parent)
    : QTreeView(parent)
    , m_model(new QFileSystemModel(this))
    , m_filter(new FolderTreeFilter(this))
{
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setRootPath(u"/"_s);

    QStringList roots;
    for (const FolderRoot& root : discoverFolderRoots())
        roots << root.path;
    m_filter->setRoots(roots);
    m_filter->setSourceModel(m_model);
    m_filter->setDynamicSortFilter(true);
    m_filter->sort(0);

    setModel(m_filter);
    setRootIndex(m_filter->mapFromSource(m_model->index(u"/"_s)));
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true); // hot tracking

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    emit folderSelected(pathOf(current));
            });

    // Open the way to the home folder so the studio's folders are one click away.
    const QModelIndex home = m_filter->mapFromSource(m_model->index(QDir::homePath()));
    for (QModelIndex index = home; index.isValid() && index != rootIndex(); index = index.parent())
        expand(index);
}

QString FolderTree::pathOf(const QModelIndex& index) const
{
    return QDir::cleanPath(m_model->filePath(m_filter->mapToSource(index)));
}

QString FolderTree::selectedFolder() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? pathOf(current) : QString();
}

void FolderTree::selectFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (!m_filter->isUnderRoot(clean))
        m_filter->addRoot(clean);
    const QModelIndex index = m_filter->mapFromSource(m_model->index(clean));
    if (!index.isValid())
        return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        expand(parent);
    // Select even when it is the current folder already, so that it is loaded again.
    if (currentIndex() == index)
        emit folderSelected(clean);
    else
        setCurrentIndex(index);
    expand(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

} // namespace tarvolin::browse
