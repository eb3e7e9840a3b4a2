#include "data/SelectionDatabase.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/JetDatabaseError.h"
#include "data/ProgramFolder.h"
#include "data/Schema.h"
#include "platform/Error.h"
#include "platform/FileAttributes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

void copyTemplate(const QString& photoFolder, const QString& templatePath, const QString& target) {
    const QString folder = QDir::toNativeSeparators(photoFolder);
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(
            SelectionDatabase::tr(
                "无法为文件夹“%1”建立选片记录：程序文件夹里的模板“%2”打不开（%3）。请重新安装本软件。")
                .arg(folder, QDir::toNativeSeparators(templatePath), source.errorString()));

    // Write under a temporary name first, so that a full disk or a pulled cable never leaves
    // a damaged ImageTag.dll that later loads would take for the customer's choices.
    QTemporaryFile temporary(QDir(photoFolder).filePath(u".ImageTag.dll.XXXXXX"_s));
    if (!temporary.open())
        throw Error(SelectionDatabase::tr("无法在文件夹“%1”中建立选片记录文件 ImageTag.dll（%2）。"
                                          "请确认这个文件夹不是只读的，并且磁盘还有空间。")
                        .arg(folder, temporary.errorString()));
    const QByteArray content = source.readAll();
    if (source.error() != QFileDevice::NoError)
        throw Error(SelectionDatabase::tr("无法读取模板“%1”（%2）。")
                        .arg(QDir::toNativeSeparators(templatePath), source.errorString()));
    // Flushed to the disk before the rename: after a power cut the real name must not point to
    // an empty file.
    if (temporary.write(content) != content.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0)
        throw Error(SelectionDatabase::tr(
                        "无法在文件夹“%1”中写入选片记录文件 ImageTag.dll（%2）。请确认磁盘还有空间。")
                        .arg(folder, temporary.errorString()));
    temporary.close();
    const QString temporaryPath = temporary.fileName();
    temporary.setAutoRemove(false);
    // Readable and writable by the other counters' users, as a normally created file would be.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(temporaryPath).constData(), 0666 & ~mask);

    // QFile::rename never replaces an existing file: if another counter created the file a
    // moment ago, its file (and whatever it already holds) wins.
    QFile renamed(temporaryPath);
    const bool moved = renamed.rename(target);
    if (!moved)
        QFile::remove(temporaryPath);
    if (!moved && !QFileInfo::exists(target))
        throw Error(SelectionDatabase::tr("无法在文件夹“%1”中建立选片记录文件 ImageTag.dll（%2）。")
                        .arg(folder, renamed.errorString()));
    // The new name itself must survive a power cut too.
    if (const int dir = ::open(QFile::encodeName(photoFolder).constData(), O_RDONLY | O_DIRECTORY);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool isSqliteFile(const QString& filePath) {
    static constexpr QByteArrayView header("SQLite format 3\0", 16);
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) && file.read(header.size()) == header;
}

// What an existing file lacks of the selection schema.
struct Missing {
    bool unusable = false; // no choice table, or a table without its counter, which cannot be added
    QStringList tables;
    std::vector<std::pair<QString, QStringList>> columns; // table, its missing columns

    bool isEmpty() const { return !unusable && tables.isEmpty() && columns.empty(); }
};

Missing findMissing(QSqlDatabase& db, const QString& context) {
    Missing missing;
    for (const TableDef& table : Schema::selection().tables) {
        QSqlQuery info(db);
        if (!info.exec(u"PRAGMA table_info(\"%1\")"_s.arg(table.name)))
            DatabaseError::raise(context, info.lastError());
        QSet<QString> present;
        while (info.next())
            present.insert(info.value(1).toString().toLower());
        if (present.isEmpty()) {
            if (table.name == u"pic"_s)
                missing.unusable = true;
            else
                missing.tables << table.name;
            continue;
        }
        QStringList absent;
        for (const ColumnDef& column : table.columns) {
            if (present.contains(column.name.toLower()))
                continue;
            if (column.type == ColumnType::Counter)
                missing.unusable = true;
            absent << column.name;
        }
        if (!absent.isEmpty())
            missing.columns.emplace_back(table.name, absent);
    }
    return missing;
}

void execOrThrow(QSqlDatabase& db, const QString& sql, const QString& context) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        DatabaseError::raise(context, query.lastError());
}

// Adds the missing tables and columns; returns the notices, or nothing when the file cannot be
// repaired in place.
std::optional<QStringList> repairInPlace(const QString& target) {
    const QString file = QDir::toNativeSeparators(target);
    Connection connection(target);
    QSqlDatabase db = connection.database();
    const QString context = SelectionDatabase::tr("无法检查选片记录文件“%1”。").arg(file);
    Missing missing = findMissing(db, context);
    if (missing.unusable)
        return std::nullopt;
    if (missing.isEmpty())
        return QStringList();

    const QString repairContext = SelectionDatabase::tr("无法修补选片记录文件“%1”。").arg(file);
    // Holding the write lock before looking again, so two counters never add the same column.
    execOrThrow(db, u"BEGIN IMMEDIATE"_s, repairContext);
    QStringList notices;
    try {
        missing = findMissing(db, repairContext);
        for (const TableDef& table : Schema::selection().tables) {
            if (!missing.tables.contains(table.name))
                continue;
            for (const QString& sql : Schema::createStatements(table))
                execOrThrow(db, sql, repairContext);
            notices << SelectionDatabase::tr("选片记录文件“%1”缺少表 %2，已经补上。").arg(file, table.name);
        }
        for (const auto& [tableName, columnNames] : missing.columns) {
            const auto table =
                std::find_if(Schema::selection().tables.begin(), Schema::selection().tables.end(),
                             [&](const TableDef& t) { return t.name == tableName; });
            for (const ColumnDef& column : table->columns) {
                if (columnNames.contains(column.name))
                    execOrThrow(db,
                                u"ALTER TABLE \"%1\" ADD COLUMN "_s.arg(tableName) +
                                    Schema::columnDefinition(column),
                                repairContext);
            }
            notices << SelectionDatabase::tr("选片记录文件“%1”的表 %2 缺少栏目 %3，已经补上。")
                           .arg(file, tableName, columnNames.join(u"、"_s));
        }
        execOrThrow(db, u"COMMIT"_s, repairContext);
    } catch (...) {
        QSqlQuery(db).exec(u"ROLLBACK"_s);
        throw;
    }
    return notices;
}

// Renames `source` to `base`, or to `base` + separator + 2, 3, ... when that is taken; no file is
// ever replaced. `cannotRename` takes the source, the new name and the reason; `tooMany` the source.
QString renameToFreeName(const QString& source, const QString& base, QChar separator,
                         const QString& cannotRename, const QString& tooMany) {
    for (int n = 1; n <= 1000; ++n) {
        const QString target = n == 1 ? base : base + separator + QString::number(n);
        QFile file(source);
        if (file.rename(target))
            return target;
        if (!QFileInfo::exists(target))
            throw Error(cannotRename.arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target),
                                         file.errorString()));
    }
    throw Error(tooMany.arg(QDir::toNativeSeparators(source)));
}

// Renames a file that is not ours out of the way.
QString setAside(const QString& target) {
    return renameToFreeName(
        target, target + u".bad-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s), u'-',
        SelectionDatabase::tr(
            "无法把不能使用的选片记录文件“%1”改名为“%2”（%3）。请确认这个文件夹不是只读的。"),
        SelectionDatabase::tr("无法把不能使用的选片记录文件“%1”改名：文件夹里已有太多改过名的文件。"));
}

} // namespace

QString SelectionDatabase::fileIn(const QString& photoFolder) {
    return QDir(photoFolder).filePath(ProgramFolder::SelectionTemplate);
}

bool SelectionDatabase::isJetDatabase(const QString& filePath) {
    // Every Jet 3 and Jet 4 file names its format in bytes 4 to 18.
    static constexpr QByteArrayView signature("Standard Jet DB");
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4 + signature.size());
    return head.size() == 4 + signature.size() && head.sliced(4) == signature;
}

OpenReport SelectionDatabase::ensureIn(const QString& photoFolder, const QString& templatePath) {
    const QString target = fileIn(photoFolder);
    const QString folder = QDir::toNativeSeparators(photoFolder);
    OpenReport report;
    const QFileInfo info(target);
    if (!info.exists()) {
        copyTemplate(photoFolder, templatePath, target);
    } else if (isJetDatabase(target)) {
        throw JetDatabaseError(target);
    } else if (info.isFile() && info.size() == 0) {
        // An empty file holds no choices: nothing is lost by putting the template in its place.
        QFile empty(target);
        if (!empty.remove())
            throw Error(tr("文件夹“%1”中的选片记录文件 ImageTag.dll 是空的，但无法删除它（%2）。"
                           "请确认这个文件夹不是只读的。")
                            .arg(folder, empty.errorString()));
        copyTemplate(photoFolder, templatePath, target);
        report.notices << tr("文件夹“%1”中的选片记录文件 ImageTag.dll 是空的（0 字节），没有任何选片记录，"
                             "已经换成新的选片记录文件。")
                              .arg(folder);
    } else {
        std::optional<QStringList> repaired;
        if (isSqliteFile(target))
            repaired = repairInPlace(target);
        if (repaired) {
            report.notices << *repaired;
        } else {
            const QString aside = setAside(target);
            copyTemplate(photoFolder, templatePath, target);
            report.notices << tr("文件夹“%1”中的 ImageTag.dll 不是本软件的选片记录文件，已经改名为“%2”保留，"
                                 "并建立了新的选片记录文件。")
                                  .arg(folder, QFileInfo(aside).fileName());
        }
    }
    platform::setHiddenSystem(target);
    return report;
}

OpenReport SelectionDatabase::open(Connection& connection, const QString& photoFolder,
                                   const QString& templatePath) {
    OpenReport report = ensureIn(photoFolder, templatePath);
    connection.switchTo(fileIn(photoFolder));
    return report;
}

QString SelectionDatabase::setAsideJetFile(const QString& photoFolder) {
    const QString source = fileIn(photoFolder);
    if (!isJetDatabase(source))
        throw Error(tr("选片记录文件“%1”不是旧版 Windows 选片程序的文件，没有改名。")
                        .arg(QDir::toNativeSeparators(source)));
    // Renaming refuses an existing name, so an earlier set-aside file is never replaced.
    return renameToFreeName(source, source + u".jet"_s, u'.',
                            tr("无法把旧版选片记录文件“%1”改名为“%2”（%3）。请确认这个文件夹不是只读的。"),
                            tr("无法把旧版选片记录文件“%1”改名：文件夹里已有太多改过名的旧文件。"));
}

} // namespace tarvolin::data
