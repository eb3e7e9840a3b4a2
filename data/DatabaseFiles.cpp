/*
 * Creates database files from definitions in one transaction, compares an existing file's stored
 * CREATE statements with those a definition produces, and lays out a program folder by writing
 * each missing or differing file under a temporary name before renaming it into place. Each
 * function opens its own uniquely named connection and removes it before returning.
 */
#include "data/DatabaseFiles.h"

#include "data/DatabaseError.h"
#include "data/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

void run(QSqlDatabase& db, const QString& sql, const QString& context) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        DatabaseError::raise(context, query.lastError());
}

void fill(QSqlDatabase& db, const SeedRows& seed, const QString& context) {
    // Quotes every column and uses positional marks: columns a and b give INSERT INTO "t" ("a",
    // "b") VALUES (?, ?).
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < seed.columns.size(); ++i) {
        columns << u"\""_s + seed.columns[i] + u"\""_s;
        marks << u"?"_s;
    }
    QSqlQuery query(db);
    if (!query.prepare(u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(seed.table, columns.join(u", "_s),
                                                                    marks.join(u", "_s))))
        DatabaseError::raise(context, query.lastError());
    // Prepared once and run per row; values bind by position, so each row follows the order of
    // seed.columns.
    for (const QVariantList& row : seed.rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, row[i]);
        if (!query.exec())
            DatabaseError::raise(context, query.lastError());
    }
}

} // namespace

void DatabaseFiles::create(const DatabaseDef& database, const QString& filePath) {
    const QString context = tr("无法创建数据库文件“%1”。").arg(QDir::toNativeSeparators(filePath));
    // Refusing an existing file keeps the cleanup below from deleting a file this call did not
    // create.
    if (QFileInfo::exists(filePath))
        throw DatabaseError(context, tr("文件已经存在。"));

    static std::atomic<int> counter{0};
    const QString connectionName = u"tarvolin-create-%1"_s.arg(counter.fetch_add(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
        db.setDatabaseName(filePath);
        try {
            if (!db.open())
                DatabaseError::raise(context, db.lastError());
            run(db, u"PRAGMA journal_mode=DELETE"_s, context);
            // Tables, indexes and seed rows go in one transaction, so a failure leaves no
            // half-built schema.
            if (!db.transaction())
                DatabaseError::raise(context, db.lastError());
            for (const QString& statement : Schema::createStatements(database))
                run(db, statement, context);
            for (const SeedRows& seed : database.seeds)
                fill(db, seed, context);
            if (!db.commit())
                DatabaseError::raise(context, db.lastError());
        } catch (...) {
            db.close();
            // The handle is dropped before removeDatabase so the connection is no longer in use;
            // then the partly written file is deleted.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            QFile::remove(filePath);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool DatabaseFiles::matchesSchema(const DatabaseDef& database, const QString& filePath) {
    static std::atomic<int> counter{0};
    const QString connectionName = u"tarvolin-inspect-%1"_s.arg(counter.fetch_add(1));
    QStringList existing;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
        db.setDatabaseName(filePath);
        // Opened read-only; a file that cannot be opened or queried gives an empty list to
        // compare.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(
                    u"SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"_s)) {
                while (query.next())
                    existing << query.value(0).toString();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    QStringList wanted = Schema::createStatements(database);
    // Sorting makes creation order irrelevant; the texts must still match exactly, whitespace
    // included.
    existing.sort();
    wanted.sort();
    return existing == wanted;
}

void DatabaseFiles::createProgramFolder(const QString& programDir) {
    QDir dir(programDir);
    if (!dir.mkpath(u"."_s) || !dir.mkpath(ProgramFolder::EffectTemplateDir))
        throw Error(tr("无法创建程序文件夹“%1”。").arg(QDir::toNativeSeparators(programDir)));
    for (const DatabaseDef* database : Schema::programDatabases()) {
        const QString target = dir.filePath(database->fileName);
        // The studio's lists and details live in these files: keep a file whose tables are
        // already right, and keep the old one beside a replaced one.
        if (QFileInfo::exists(target) && matchesSchema(*database, target))
            continue;
        // Building under ".new" leaves the old target untouched if create fails; a ".new" from an
        // earlier run is removed first because create refuses existing files.
        const QString temporary = target + u".new"_s;
        QFile::remove(temporary);
        create(*database, temporary);
        if (QFileInfo::exists(target)) {
            // Only one earlier copy is kept: an older ".old" is deleted before the rename.
            const QString kept = target + u".old"_s;
            QFile::remove(kept);
            if (!QFile::rename(target, kept))
                throw Error(tr("无法替换“%1”。").arg(QDir::toNativeSeparators(target)));
        }
        if (!QFile::rename(temporary, target))
            throw Error(tr("无法把“%1”放到程序文件夹里。").arg(QDir::toNativeSeparators(target)));
    }
}

} // namespace tarvolin::data
