/*
 * Stores template movies as SQLite databases. writeTemplate saves the pieces from
 * EffectTemplatePieces::cut into table a2 of a fresh file, and readTemplate loads them back in
 * insertion order. preview paints a movie's last frame through the SWF parser, timeline and
 * renderer. install writes each design's file and preview and records it in the catalogue's
 * xiaoguo table inside one transaction.
 */
#include "tools/EffectTemplateFiles.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/DatabaseFiles.h"
#include "data/ProgramFolder.h"
#include "data/Schema.h"
#include "platform/Error.h"
#include "tools/EffectTemplateDesigns.h"
#include "tools/SwfParser.h"
#include "tools/SwfRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

void EffectTemplateFiles::writeTemplate(const std::vector<EffectTemplateRow>& rows, const QString& filePath) {
    // The database is built beside the target and renamed over it at the end; a leftover .new file
    // is removed first.
    const QString temporary = filePath + u".new"_s;
    QFile::remove(temporary);
    data::DatabaseFiles::create(data::Schema::effectTemplate(), temporary);
    const QString context = tr("无法写入效果模板“%1”。").arg(QDir::toNativeSeparators(filePath));
    {
        data::Connection db(temporary);
        data::Transaction transaction(db);
        QSqlQuery insert(db.database());
        if (!insert.prepare(u"INSERT INTO a2 (a, b, c, d) VALUES (?, ?, ?, ?)"_s))
            data::DatabaseError::raise(context, insert.lastError());
        for (const EffectTemplateRow& row : rows) {
            // A row with no slot after it stores NULL in a, and an empty size string stores NULL
            // in c.
            insert.bindValue(0, row.a ? QVariant(*row.a) : QVariant());
            insert.bindValue(1, row.b);
            insert.bindValue(2, row.c.isEmpty() ? QVariant() : QVariant(row.c));
            insert.bindValue(3, row.d);
            if (!insert.exec())
                data::DatabaseError::raise(context, insert.lastError());
        }
        transaction.commit();
    }
    // The scope above has already closed the connection, so the finished file can be moved over
    // the old one.
    QFile::remove(filePath);
    if (!QFile::rename(temporary, filePath))
        throw Error(context);
}

std::vector<EffectTemplateRow> EffectTemplateFiles::readTemplate(const QString& filePath) {
    data::Connection db(filePath);
    QSqlQuery select(db.database());
    // rowid follows insertion order, which is the piece order that join needs.
    if (!select.exec(u"SELECT a, b, c, d FROM a2 ORDER BY rowid"_s))
        data::DatabaseError::raise(tr("无法读取效果模板“%1”。").arg(QDir::toNativeSeparators(filePath)),
                                   select.lastError());
    std::vector<EffectTemplateRow> rows;
    while (select.next()) {
        EffectTemplateRow row;
        // A NULL a stays empty, marking the closing piece; a NULL c reads back as an empty string.
        if (!select.value(0).isNull())
            row.a = select.value(0).toLongLong();
        row.b = select.value(1).toLongLong();
        row.c = select.value(2).toString();
        row.d = select.value(3).toByteArray();
        rows.push_back(std::move(row));
    }
    return rows;
}

QImage EffectTemplateFiles::preview(const EffectTemplateMovie& movie, const QSize& size) {
    const SwfMovie parsed = SwfParser::parse(movie.movie);
    SwfTimeline timeline(parsed);
    // The last frame, by which each design's keys have finished.
    timeline.seek(timeline.frameCount() - 1);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    SwfRenderer(parsed).render(painter, image.rect(), timeline);
    return image;
}

void EffectTemplateFiles::install(const QString& programDir) {
    const data::ProgramFolder folder(programDir);
    QDir dir(programDir);
    if (!dir.mkpath(data::ProgramFolder::EffectTemplateDir))
        throw Error(tr("无法创建效果模板文件夹“%1”。")
                        .arg(QDir::toNativeSeparators(dir.filePath(data::ProgramFolder::EffectTemplateDir))));
    const std::vector<EffectTemplateMovie> templates = EffectTemplateDesigns::all();

    data::Connection catalogue(folder.file(data::ProgramFolder::EffectCatalogue));
    const QString context = tr("无法把效果模板写入“%1”。").arg(data::ProgramFolder::EffectCatalogue);
    data::Transaction transaction(catalogue);
    QSqlQuery remove(catalogue.database());
    QSqlQuery insert(catalogue.database());
    if (!remove.prepare(u"DELETE FROM xiaoguo WHERE wenjian = ?"_s))
        data::DatabaseError::raise(context, remove.lastError());
    if (!insert.prepare(u"INSERT INTO xiaoguo (pic, miaoshu, wenjian) VALUES (?, ?, ?)"_s))
        data::DatabaseError::raise(context, insert.lastError());
    for (const EffectTemplateMovie& movie : templates) {
        // Template files are written as the loop goes, while the catalogue changes only land at
        // the final commit.
        writeTemplate(EffectTemplatePieces::cut(movie),
                      dir.filePath(data::ProgramFolder::EffectTemplateDir + u"/"_s + movie.fileName));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A 240 by 135 PNG held in memory for the pic column.
        preview(movie, QSize(240, 135)).save(&buffer, "PNG");
        // Deleting this file name's row before inserting means a repeat install replaces the row
        // instead of adding a second one.
        remove.bindValue(0, movie.fileName);
        if (!remove.exec())
            data::DatabaseError::raise(context, remove.lastError());
        insert.bindValue(0, png);
        insert.bindValue(1, movie.title);
        insert.bindValue(2, movie.fileName);
        if (!insert.exec())
            data::DatabaseError::raise(context, insert.lastError());
    }
    transaction.commit();
}

} // namespace tarvolin::tools
