#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace tarvolin::data {

class Connection;

// What opening a folder's selection database had to repair, in words for the user; empty when
// the file was fine or newly made for a folder that had none.
struct OpenReport {
    QStringList notices;
};

// The customer's choices live in ImageTag.dll inside the photo folder. A folder gets its file
// from the program folder's empty template the first time it is loaded with photos in it.
class SelectionDatabase {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::data::SelectionDatabase)

public:
    SelectionDatabase() = delete;

    static QString fileIn(const QString& photoFolder);

    // Whether the file is a Jet (Access) database, the format of the old Windows program's file.
    static bool isJetDatabase(const QString& filePath);

    // Makes sure the folder has a usable selection database: copies the template when the folder
    // has none (never over an existing file, never leaving a half-copied file under the real name)
    // and marks the file hidden and system where the file system keeps such attributes.
    // An existing file is checked: a 0-byte file is replaced by the template; missing tables and
    // columns are added; a file that is not a SQLite database or has no choice table is renamed
    // to ImageTag.dll.bad-<yyyyMMdd-HHmmss> (never over another file) and a new one made. Each
    // repair adds a notice to the report.
    // Throws JetDatabaseError, leaving the file untouched, when the folder's file is a Jet database;
    // otherwise Error saying what failed and what to do.
    static OpenReport ensureIn(const QString& photoFolder, const QString& templatePath);

    // ensureIn, then switches the connection to the folder's file.
    static OpenReport open(Connection& connection, const QString& photoFolder, const QString& templatePath);

    // Renames the folder's Jet ImageTag.dll to ImageTag.dll.jet (ImageTag.dll.jet.2, .3, ... when
    // that name is taken; no file is ever replaced or deleted), so that the next open creates a new
    // selection database from the template. Returns the new path. Throws Error when the file is not
    // a Jet database or cannot be renamed.
    static QString setAsideJetFile(const QString& photoFolder);
};

} // namespace tarvolin::data
