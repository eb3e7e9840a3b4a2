#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tarvolin::data {
class Connection;
}
namespace tarvolin::browse {
class CustomerFolder;
}

namespace tarvolin::exporting {

// What the export windows need of the main window's current folder session.
struct ExportContext {
    data::Connection& selection;
    const browse::CustomerFolder& folder;
    QString customerNumber; // the telephone number as the main window shows it (Edit1)
    QString customerName;   // as the main window shows it (Edit2)
    // Brings the grid back to the folder's full view; called when the export dialog closes.
    std::function<void()> reloadAllPhotos;
    // Opens a folder or a document in the desktop's program for it; false when none can.
    // Empty: the desktop's own opening. Tests put a recorder here.
    std::function<bool(const QUrl&)> open;
    // Where the requirement sheet is saved; empty: the user's documents folder.
    QString documentsFolder;
};

} // namespace tarvolin::exporting
