#include "browse/CustomerFolder.h"

#include "data/Connection.h"
#include "data/SelectionDatabase.h"

#include <QDir>
#include <QFileInfo>

namespace tarvolin::browse {

CustomerFolder::CustomerFolder(data::Connection& selection, const QString& templatePath)
    : m_selection(selection)
    , m_templatePath(templatePath)
{
}

CustomerFolder::LoadResult CustomerFolder::load(const QString& folder, bool shuffle)
{
    const QString clean = QDir::cleanPath(folder);
    LoadResult result;
    result.customer = FolderListing::splitFolderName(QFileInfo(clean).fileName());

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
        m_files.clear();
        throw;
    }
    m_gridOrder = shuffle ? FolderListing::shuffled(m_files) : m_files;
    m_viewMode = ViewMode::All;
    return result;
}

} // namespace tarvolin::browse
