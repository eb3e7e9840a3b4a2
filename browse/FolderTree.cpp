/*
 * Shows folders only: a read-only QFileSystemModel rooted at / is wrapped by FolderPlacesModel,
 * which presents the discovered roots. Each change of the view's current index is turned into a
 * path through the places model and reported by folderSelected. selectFolder adds any missing root
 * before asking the places model for the path's index.
 */
#include "browse/FolderTree.h"

#include "browse/FolderPlacesModel.h"
#include "browse/FolderRoots.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

FolderTree::FolderTree(QWidget* parent)
    : QTreeView(parent)
    , m_model(new QFileSystemModel(this))
    , m_places(new FolderPlacesModel(m_model, this)) {
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setRootPath(u"/"_s);
    m_places->setRoots(discoverFolderRoots());

    setModel(m_places);
    header()->hide();
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true); // hot tracking
    setIndentation(16);

    // currentChanged fires for keyboard moves and setCurrentIndex as well as clicks. An invalid
    // index, as when the selection is cleared, reports nothing.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            emit folderSelected(m_places->pathOf(current));
    });

    // The home folder open, so the studio's folders are one click away.
    if (m_places->rowCount() > 0)
        expand(m_places->index(0, 0));
}

QString FolderTree::selectedFolder() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_places->pathOf(current) : QString();
}

void FolderTree::selectFolder(const QString& path) {
    // A relative path is resolved against the working directory before cleaning: "shoot/../a"
    // becomes "<cwd>/a".
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Show the folder among its siblings: the other customers' folders usually lie beside it.
    if (m_places->rootFor(clean) < 0) {
        const QString parentFolder = QFileInfo(clean).path();
        // For "/data/shoot/customer" outside every root, "/data/shoot" is added, so the customer
        // folder appears beside its siblings.
        m_places->addRoot({clean == u"/"_s ? clean : parentFolder, FolderRoot::Kind::Other});
    }
    const QModelIndex index = m_places->indexForPath(clean);
    if (!index.isValid())
        return;
    // Every ancestor is expanded, from the parent outward to the root, so the row is visible.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        expand(parent);
    // Selecting the current folder again loads it again.
    if (currentIndex() == index)
        emit folderSelected(clean);
    else
        setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

} // namespace tarvolin::browse
