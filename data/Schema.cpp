/*
 * Describes, as data, the tables in each of the program's database files, with seed rows for some,
 * and turns those descriptions into SQL. Small builders make ColumnDef values; columnSql maps each
 * column type to a column clause, and createStatements joins the clauses into CREATE TABLE and
 * CREATE INDEX statements. textWidth and columnCaption answer questions about single columns. Each
 * definition is built once, on its first call, as a function-local static.
 */
#include "data/Schema.h"

#include <QCoreApplication>
#include <QHash>

using namespace Qt::StringLiterals;

namespace tarvolin::data::Schema {

namespace {

ColumnDef counter(const QString& name) {
    return {name, ColumnType::Counter};
}
ColumnDef integer(const QString& name) {
    return {name, ColumnType::Integer};
}
ColumnDef number(const QString& name) {
    return {name, ColumnType::Number};
}
ColumnDef text(const QString& name, int width) {
    return {name, ColumnType::Text, width};
}
ColumnDef longText(const QString& name) {
    return {name, ColumnType::LongText};
}
ColumnDef yesNo(const QString& name) {
    return {name, ColumnType::YesNo};
}
ColumnDef dateTime(const QString& name) {
    return {name, ColumnType::DateTime};
}
ColumnDef bytes(const QString& name) {
    return {name, ColumnType::Bytes};
}

// One seed row per entry in a single column: list("asize", "asize", {"5寸", "6寸"}) gives two
// one-value rows.
SeedRows list(const QString& table, const QString& column, const QStringList& entries) {
    SeedRows seed{table, {column}, {}};
    for (const QString& entry : entries)
        seed.rows.push_back({entry});
    return seed;
}

// The choice table of the selection database; the print database carries the same columns.
std::vector<ColumnDef> picColumns() {
    return {counter(u"id"_s),       text(u"kehuid"_s, 50), text(u"fname"_s, 50), text(u"yongtu"_s, 100),
            text(u"xiugai"_s, 255), longText(u"beizhu"_s), text(u"dalei"_s, 50), yesNo(u"drend"_s),
            text(u"member"_s, 50),  text(u"name"_s, 8),    text(u"namev"_s, 8),  dateTime(u"qujiandate"_s)};
}

QString quoted(const QString& identifier) {
    // Double quotes make the engine read each table, column or constraint name as an identifier.
    return u"\""_s + identifier + u"\""_s;
}

QString columnSql(const ColumnDef& column) {
    const QString name = quoted(column.name);
    switch (column.type) {
    case ColumnType::Counter:
        // The counter becomes the table's integer primary key, with AUTOINCREMENT.
        return name + u" INTEGER PRIMARY KEY AUTOINCREMENT"_s;
    case ColumnType::Integer:
        return name + u" INTEGER"_s;
    case ColumnType::Number:
        return name + u" NUMERIC"_s;
    // text("fname", 50) gives "fname" TEXT COLLATE NOCASE CONSTRAINT "fname_max_50" CHECK
    // (length("fname") <= 50); NOCASE makes comparisons on the column ignore case.
    case ColumnType::Text:
        // Named "<column>_max_<width>" so that a refusal can tell the user which limit was hit.
        return name + u" TEXT COLLATE NOCASE CONSTRAINT "_s +
               quoted(u"%1_max_%2"_s.arg(column.name).arg(column.width)) +
               u" CHECK (length(%1) <= %2)"_s.arg(name).arg(column.width);
    case ColumnType::LongText:
        return name + u" TEXT COLLATE NOCASE"_s;
    case ColumnType::YesNo:
        // A row inserted without this column stores 0, and any value other than 0 or 1 is refused.
        return name + u" BOOLEAN NOT NULL DEFAULT 0 CHECK (%1 IN (0, 1))"_s.arg(name);
    case ColumnType::DateTime:
        return name + u" DATETIME"_s;
    case ColumnType::Bytes:
        return name + u" BLOB"_s;
    }
    // Reached only for a type value outside the enum's cases; it yields the bare quoted name.
    return name;
}

} // namespace

const DatabaseDef& settings() {
    // The seed lists are read in order: ths, dir1path and gs get one row each, and each list entry
    // becomes its own row.
    static const DatabaseDef def{
        u"sysset.dll"_s,
        {
            {u"ths"_s, {integer(u"w"_s), integer(u"h"_s), yesNo(u"luan"_s)}, {}},
            {u"dir1path"_s, {counter(u"id"_s), text(u"dir1path"_s, 50), yesNo(u"dir1"_s)}, {}},
            {u"yongtu"_s, {counter(u"id"_s), text(u"yongtu"_s, 100)}, {}},
            {u"asize"_s, {counter(u"id"_s), text(u"asize"_s, 30)}, {}},
            {u"xiupian"_s, {counter(u"id"_s), text(u"xiangmu"_s, 100)}, {}},
            {u"gs"_s,
             {counter(u"ID"_s), text(u"GSname"_s, 50), text(u"GStel"_s, 50), text(u"addr"_s, 50)},
             {}},
        },
        {
            // The grid cell holds a 128 x 140 thumbnail.
            {u"ths"_s, {u"w"_s, u"h"_s, u"luan"_s}, {{128, 140, 0}}},
            {u"dir1path"_s, {u"dir1"_s}, {{0}}},
            {u"gs"_s,
             {u"GSname"_s, u"GStel"_s, u"addr"_s},
             {{QString(u""_s), QString(u""_s), QString(u""_s)}}},
            list(u"yongtu"_s, u"yongtu"_s,
                 {u"放大"_s, u"相册"_s, u"摆台"_s, u"水晶"_s, u"写真集"_s, u"框画"_s, u"挂轴"_s, u"油画"_s,
                  u"台历"_s, u"海报"_s, u"钱包照"_s, u"证件照"_s}),
            list(u"asize"_s, u"asize"_s,
                 {u"5寸"_s, u"6寸"_s, u"7寸"_s, u"8寸"_s, u"10寸"_s, u"12寸"_s, u"14寸"_s, u"16寸"_s,
                  u"18寸"_s, u"20寸"_s, u"24寸"_s, u"30寸"_s, u"36寸"_s}),
            list(u"xiupian"_s, u"xiangmu"_s,
                 {u"去痘"_s, u"祛斑"_s, u"瘦脸"_s, u"瘦身"_s, u"美白"_s, u"磨皮"_s, u"去眼袋"_s, u"换背景"_s,
                  u"调色"_s, u"拉长腿"_s, u"合成"_s}),
        }};
    return def;
}

const DatabaseDef& selection() {
    // The pic table is indexed by fname and miaoshu by pic; no seed rows.
    static const DatabaseDef def{u"ImageTag.dll"_s,
                                 {
                                     {u"pic"_s, picColumns(), {u"fname"_s}},
                                     {u"miaoshu"_s,
                                      {counter(u"id"_s), text(u"pic"_s, 150), longText(u"miaoshu"_s),
                                       text(u"sheyingshi"_s, 8), dateTime(u"adate"_s)},
                                      {u"pic"_s}},
                                     {u"beizhu"_s, {counter(u"id"_s), longText(u"beizhu"_s)}, {}},
                                 },
                                 {}};
    return def;
}

const DatabaseDef& print() {
    // Built in a lambda so that the shared pic columns can be extended with logo; this pic table
    // is indexed by yongtu instead of fname.
    static const DatabaseDef def = [] {
        auto columns = picColumns();
        columns.push_back(bytes(u"logo"_s));
        return DatabaseDef{u"dayin.dll"_s, {{u"pic"_s, columns, {u"yongtu"_s}}}, {}};
    }();
    return def;
}

const DatabaseDef& effectCatalogue() {
    static const DatabaseDef def{
        u"xiaoguomulu.dll"_s,
        {
            {u"xiaoguo"_s,
             {counter(u"id"_s), bytes(u"pic"_s), text(u"miaoshu"_s, 100), text(u"wenjian"_s, 150)},
             {}},
            // A photo path can be long; it gets no width.
            {u"pic"_s, {integer(u"indexid"_s), longText(u"pic"_s)}, {}},
        },
        {}};
    return def;
}

const DatabaseDef& effectTemplate() {
    // The name is a wildcard pattern rather than a single file name.
    static const DatabaseDef def{
        u"xiaoguotu/*.dll"_s,
        {{u"a2"_s, {number(u"a"_s), integer(u"b"_s), longText(u"c"_s), bytes(u"d"_s)}, {}}},
        {}};
    return def;
}

std::vector<const DatabaseDef*> programDatabases() {
    // Four definitions; effectTemplate is not among them.
    return {&settings(), &selection(), &print(), &effectCatalogue()};
}

QStringList createStatements(const TableDef& table) {
    QStringList columns;
    for (const ColumnDef& column : table.columns)
        columns << columnSql(column);
    // Each column clause goes on its own indented line inside the CREATE TABLE.
    QStringList statements{u"CREATE TABLE "_s + quoted(table.name) + u" (\n    "_s +
                           columns.join(u",\n    "_s) + u"\n)"_s};
    // One index per listed column, named "<table>_<column>": pic on fname gives index "pic_fname".
    for (const QString& column : table.indexed)
        statements << u"CREATE INDEX "_s + quoted(table.name + u"_"_s + column) + u" ON "_s +
                          quoted(table.name) + u" ("_s + quoted(column) + u")"_s;
    return statements;
}

QStringList createStatements(const DatabaseDef& database) {
    QStringList statements;
    // Tables come in definition order, each CREATE TABLE followed by its indexes, so an index is
    // never created before its table.
    for (const TableDef& table : database.tables)
        statements << createStatements(table);
    return statements;
}

QString columnDefinition(const ColumnDef& column) {
    // The same clause that columnSql puts inside CREATE TABLE, width constraint included.
    return columnSql(column);
}

std::optional<int> textWidth(const DatabaseDef& database, const QString& table, const QString& column) {
    for (const TableDef& t : database.tables) {
        // Table and column names match without case: textWidth(selection(), "PIC", "FNAME") gives
        // 50.
        if (t.name.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const ColumnDef& c : t.columns) {
            if (c.name.compare(column, Qt::CaseInsensitive) == 0 && c.type == ColumnType::Text)
                return c.width;
        }
    }
    // Null when the table or column is absent or the column is not plain Text, e.g. the long-text
    // beizhu.
    return std::nullopt;
}

QString columnCaption(const QString& column) {
    static const QHash<QString, const char*> captions{
        {u"fname"_s, QT_TRANSLATE_NOOP("Schema", "文件名")},
        {u"kehuid"_s, QT_TRANSLATE_NOOP("Schema", "客户编号")},
        {u"yongtu"_s, QT_TRANSLATE_NOOP("Schema", "制作用途")},
        {u"xiugai"_s, QT_TRANSLATE_NOOP("Schema", "客户特别要求")},
        {u"dalei"_s, QT_TRANSLATE_NOOP("Schema", "制作类别")},
        {u"asize"_s, QT_TRANSLATE_NOOP("Schema", "尺寸")},
        {u"xiangmu"_s, QT_TRANSLATE_NOOP("Schema", "设计修片项目")},
        {u"gsname"_s, QT_TRANSLATE_NOOP("Schema", "影楼名称")},
        {u"gstel"_s, QT_TRANSLATE_NOOP("Schema", "影楼电话")},
        {u"addr"_s, QT_TRANSLATE_NOOP("Schema", "影楼地址")},
        {u"miaoshu"_s, QT_TRANSLATE_NOOP("Schema", "摄影师点评")},
        {u"pic"_s, QT_TRANSLATE_NOOP("Schema", "照片文件名")},
        {u"sheyingshi"_s, QT_TRANSLATE_NOOP("Schema", "摄影师")},
    };
    // Lookup by lower-case name, so "GSname" finds "gsname". QT_TRANSLATE_NOOP only marks the
    // texts, which are translated here; an unknown column comes back unchanged.
    const auto it = captions.constFind(column.toLower());
    return it == captions.constEnd() ? column : QCoreApplication::translate("Schema", *it);
}

} // namespace tarvolin::data::Schema
