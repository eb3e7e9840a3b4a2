#pragma once

#include "browse/FolderListing.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvolin::data {
class Connection;
class SelectionStore;
} // namespace tarvolin::data

namespace tarvolin::browse {

// Which photos the grid shows.
enum class ViewMode { All = 0, Unchosen = 1, Chosen = 2 };

// The customer folder the counter works on: its photo files, their order in the grid, the view,
// and the connection to the folder's selection database.
class CustomerFolder {
public:
    CustomerFolder(data::Connection& selection, const QString& templatePath);

    struct LoadResult {
        int photoCount = 0;
        CustomerName customer;
    };

    // Lists the folder's photos and, when it has some, opens (or creates) its selection database
    // and puts them in grid order, shuffled when asked. A folder without photos leaves the
    // previous selection database open. Throws Error; on failure nothing of the previous
    // folder's state is left half-changed except that the grid order is empty.
    LoadResult load(const QString& folder, bool shuffle);

    struct ViewResult {
        bool shown = false;            // the view has photos; the mode is now the view's
        std::optional<int> labelCount; // the count to show, when the label changes
    };

    // Puts the view of the given mode into grid order: all photos (the folder listed again),
    // the unchosen ones, or the chosen ones whose files are in the folder. An empty view leaves
    // the grid order empty and the view mode as it was. The chosen view counts every chosen
    // name, also those whose files have gone.
    ViewResult showView(ViewMode mode, data::SelectionStore& store, bool shuffle);

    QString folder() const { return m_folder; }
    // The folder's photos sorted by name.
    const QStringList& files() const { return m_files; }
    // The photos in grid order.
    const QStringList& gridOrder() const { return m_gridOrder; }
    void setGridOrder(const QStringList& order) { m_gridOrder = order; }
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode) { m_viewMode = mode; }
    bool hasPhotos() const { return !m_files.isEmpty(); }

    data::Connection& selection() { return m_selection; }

private:
    data::Connection& m_selection;
    QString m_templatePath;
    QString m_folder;
    QStringList m_files;
    QStringList m_gridOrder;
    ViewMode m_viewMode = ViewMode::All;
};

} // namespace tarvolin::browse
