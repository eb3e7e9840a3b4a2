#pragma once

#include "data/Schema.h"

#include <QString>

namespace tarvolin::data {

// Creates database files from their definitions. Used by the build step that lays out the
// program folder, and by tests that need a fresh program folder.
namespace DatabaseFiles {

// Creates a new database file with the tables, indexes and shipped rows; refuses to touch an
// existing file.
void create(const DatabaseDef& database, const QString& filePath);

// Creates every database file of the program folder that is missing or whose tables differ from
// the definitions (keeping the replaced file as "<name>.old"), and the folder of effect templates.
// Each file is written under a temporary name and renamed into place.
// Whether an existing file has exactly the tables and indexes of the definition.
bool matchesSchema(const DatabaseDef& database, const QString& filePath);

void createProgramFolder(const QString& programDir);

} // namespace DatabaseFiles

} // namespace tarvolin::data
