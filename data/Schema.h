#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace tarvolin::data {

enum class ColumnType {
    Counter, // numbered by the engine, never written by the program
    Integer,
    Number,   // may be empty
    Text,     // at most `width` characters, compared without letter case
    LongText, // unbounded memo, compared without letter case
    YesNo,
    DateTime,
    Bytes,
};

struct ColumnDef {
    QString name;
    ColumnType type;
    int width = 0; // Text only
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList indexed; // columns that lookups go by
};

// Rows a database file is shipped with: one table, its columns, and the rows in order.
struct SeedRows {
    QString table;
    QStringList columns;
    std::vector<QVariantList> rows;
};

struct DatabaseDef {
    QString fileName; // in the program folder ("sysset.dll"), or a description for the templates
    std::vector<TableDef> tables;
    std::vector<SeedRows> seeds;
};

// The one description of every database file: the build step creates the shipped files from it,
// and the program reads column widths and captions from it.
namespace Schema {

const DatabaseDef& settings();        // sysset.dll
const DatabaseDef& selection();       // ImageTag.dll, in every photo folder
const DatabaseDef& print();           // dayin.dll
const DatabaseDef& effectCatalogue(); // xiaoguomulu.dll
const DatabaseDef& effectTemplate();  // one file per template under xiaoguotu/

// The files of the program folder built from the definitions above.
std::vector<const DatabaseDef*> programDatabases();

// The SQL that creates the tables and indexes of a database (no rows).
QStringList createStatements(const DatabaseDef& database);

// The SQL that creates one table and its indexes, for a file that lacks the table.
QStringList createStatements(const TableDef& table);

// A column's definition as CREATE TABLE and ALTER TABLE ... ADD COLUMN take it (type, collation,
// width check).
QString columnDefinition(const ColumnDef& column);

// The declared width of a text column, when it has one.
std::optional<int> textWidth(const DatabaseDef& database, const QString& table, const QString& column);

// The user's name for a column of any database ("制作类别" for dalei), or the column name itself.
QString columnCaption(const QString& column);

} // namespace Schema

} // namespace tarvolin::data
