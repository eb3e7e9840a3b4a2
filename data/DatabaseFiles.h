#pragma once

#include "data/Schema.h"

#include <QCoreApplication>
#include <QString>

namespace tarvolin::data {

// Creates database files from their definitions. Used by the build step that lays out the
// program folder, and by tests that need a fresh program folder.
class DatabaseFiles {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::data::DatabaseFiles)

public:
    DatabaseFiles() = delete;

    // Creates a new database file with the tables, indexes and shipped rows; refuses to touch an
    // existing file.
    static void create(const DatabaseDef& database, const QString& filePath);

    // Whether an existing file has exactly the tables and indexes of the definition.
    static bool matchesSchema(const DatabaseDef& database, const QString& filePath);

    // Creates every database file of the program folder that is missing or whose tables differ from
    // the definitions (keeping the replaced file as "<name>.old"), and the folder of effect templates.
    // Each file is written under a temporary name and renamed into place.
    static void createProgramFolder(const QString& programDir);
};

} // namespace tarvolin::data
