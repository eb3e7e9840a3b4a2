/*
 * Lists a customer folder's photo files, opens that folder's selection database, and keeps the
 * order in which the grid shows the photos. load resets the listing, grid order and current folder
 * before opening the database, and showView with the all mode calls load again. The other views
 * build the grid from the store's chosen keys, matched to file names without letter case.
 */
#include "browse/CustomerFolder.h"

#include "data/Connection.h"
#include "data/SelectionDatabase.h"
#include "data/SelectionStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace tarvolin::browse {

CustomerFolder::CustomerFolder(data::Connection& selection, const QString& templatePath)
    : m_selection(selection)
    , m_templatePath(templatePath) {}

CustomerFolder::LoadResult CustomerFolder::load(const QString& folder, bool shuffle) {
    const QString clean = QDir::cleanPath(folder);
    LoadResult result;
    result.customer = FolderListing::splitFolderName(QFileInfo(clean).fileName());

    // Cleared first, so a failing listing or open leaves no stale grid from the previous folder.
    m_gridOrder.clear();
    m_files.clear();
    m_folder = clean;
    m_files = FolderListing::photoNames(clean);
    result.photoCount = int(m_files.size());
    if (m_files.isEmpty())
        return result;

    try {
        data::SelectionDatabase::open(m_selection, clean, m_templatePath);
    } catch (...) {
        // The new folder stays set, but hasPhotos turns false until a later load succeeds.
        m_files.clear();
        throw;
    }
    m_gridOrder = shuffle ? FolderListing::shuffled(m_files) : m_files;
    m_viewMode = ViewMode::All;
    return result;
}

CustomerFolder::ViewResult CustomerFolder::showView(ViewMode mode, data::SelectionStore& store,
                                                    bool shuffle) {
    if (mode == ViewMode::All) {
        // The folder is listed again, so photos copied in since show up.
        if (m_folder.isEmpty())
            return {};
        const LoadResult result = load(m_folder, shuffle);
        return {result.photoCount > 0, result.photoCount};
    }

    if (m_files.isEmpty())
        return {};
    m_gridOrder.clear();
    const QStringList chosen = store.chosenKeys();
    QStringList names;
    int label = 0;
    if (mode == ViewMode::Unchosen) {
        // The engine compares keys without case; so does this lookup.
        QSet<QString> chosenLower;
        for (const QString& key : chosen)
            chosenLower.insert(key.toLower());
        for (const QString& file : std::as_const(m_files)) {
            if (!chosenLower.contains(file.toLower()))
                names << file;
        }
        label = int(names.size());
    } else {
        // Two files differing only in case share one entry; the later one in the listing wins.
        QHash<QString, QString> fileByLower;
        for (const QString& file : std::as_const(m_files))
            fileByLower.insert(file.toLower(), file);
        for (const QString& key : chosen) {
            // The file's own spelling, so the path names the file even when the stored key's
            // letter case differs from it.
            const auto it = fileByLower.constFind(key.toLower());
            if (it != fileByLower.constEnd())
                names << *it;
        }
        // Counts every chosen key: 5 chosen keys with 3 files present give 3 grid names but a
        // label of 5.
        label = int(chosen.size());
    }
    // An empty chosen view still reports its count, which can be 0, so the label follows; unchosen
    // reports none.
    if (names.isEmpty())
        return {false, mode == ViewMode::Chosen ? std::optional<int>(label) : std::nullopt};
    m_gridOrder = shuffle ? FolderListing::shuffled(names) : names;
    m_viewMode = mode;
    return {true, label};
}

} // namespace tarvolin::browse
