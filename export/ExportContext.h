#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tarvolin::browse {
class CustomerSession;
}

namespace tarvolin::exporting {

// What the export windows are given: the customer session, whose choices they read and whose
// vanished photos' rows they remove as an undo step, and what the main window shows around it.
struct ExportContext {
    browse::CustomerSession& session;
    QString customerNumber; // the telephone number as the main window shows it (Edit1)
    QString customerName;   // as the main window shows it (Edit2)
    // Brings the grid back to the folder's full view; called when the export dialog closes.
    std::function<void()> reloadAllPhotos;
    // Opens a folder or a document in the desktop's program for it; false when none can.
    // Empty: the desktop's own opening. Tests put a recorder here.
    std::function<bool(const QUrl&)> open;
    // Where the requirement sheet is saved; empty: the user's documents folder.
    QString documentsFolder;
    // Called on the export's thread before each photo is copied; empty in the program. Tests hold
    // the export there, as a share that stops answering would.
    std::function<void(const QString& photoKey)> beforeCopy = {};
};

} // namespace tarvolin::exporting
