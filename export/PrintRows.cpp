/*
 * Fills the print database's pic table from the chosen photos. collect matches selection rows to
 * folder files, and write turns each match into a row carrying a JPEG thumbnail. write queues
 * every thumbnail on its own thread pool before touching the database. It then posts rows in the
 * given order on the calling thread as each future's result arrives, all in one transaction.
 * logoOf falls back to the placeholder whenever a photo yields no image or its encoding fails, so
 * every written row gets picture bytes.
 */
#include "export/PrintRows.h"

#include "browse/JpegThumbnailer.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/SelectionStore.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QFuture>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// A missing or empty column becomes a typed null string, so the print table stores null rather
// than an empty text.
QVariant textOrNull(const data::Query& query, const QString& column) {
    const std::optional<QString> text = query.textOrNull(column);
    if (!text || text->isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return *text;
}

QByteArray jpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(PrintRows::LogoQuality);
    // JPEG holds no alpha channel, so the image is flattened to RGB32 first; a failed write
    // returns empty bytes, which logoOf treats like an unreadable photo.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return {};
    return bytes;
}

} // namespace

std::vector<PrintableRow> PrintRows::collect(data::Connection& selection, const QStringList& folderFiles) {
    // Two lookups are built: exact names, and each folded key with every file sharing it. For
    // example, a row "a.jpg" with files "A.jpg" and "a.JPG" finds two candidates and is skipped,
    // while with "A.jpg" alone it takes that file.
    QSet<QString> exact;
    QHash<QString, QStringList> byFolded;
    for (const QString& file : folderFiles) {
        exact.insert(file);
        byFolded[data::SelectionStore::foldedKey(file)] << file;
    }

    std::vector<PrintableRow> rows;
    data::Query pic(selection, u"select * from  pic"_s);
    pic.open();
    for (; !pic.atEnd(); pic.next()) {
        const QString key = pic.text(u"fname"_s);
        QString file;
        if (exact.contains(key)) {
            file = key;
        } else {
            // Several files differing only in case: none of them is this row's photo for sure.
            const QStringList candidates = byFolded.value(data::SelectionStore::foldedKey(key));
            if (candidates.size() != 1)
                continue;
            file = candidates.first();
        }
        rows.push_back({key, file, textOrNull(pic, u"yongtu"_s), textOrNull(pic, u"xiugai"_s)});
    }
    return rows;
}

void PrintRows::empty(data::Connection& print) {
    data::Command(print, u"delete  from pic"_s).execute();
}

void PrintRows::write(data::Connection& print, const QString& photoFolder,
                      const std::vector<PrintableRow>& rows, const Progress& progress) {
    // Decoding is the slow part: every core works on it while this thread writes the rows in
    // order as their pictures come in.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    std::vector<QFuture<QByteArray>> logos;
    logos.reserve(rows.size());
    for (const PrintableRow& row : rows) {
        const QString path = QDir(photoFolder).filePath(row.file);
        // Every thumbnail is queued before the first database write, so decoding runs ahead while
        // rows are written.
        logos.push_back(QtConcurrent::run(&pool, &PrintRows::logoOf, path));
    }

    // If the database work throws, this destructor cancels thumbnails not yet started and waits
    // for running ones, so no worker outlives logos or the pool; being declared after both, it
    // runs before they are destroyed.
    struct WaitForPool {
        std::vector<QFuture<QByteArray>>& logos;
        QThreadPool& pool;
        ~WaitForPool() {
            for (auto& logo : logos)
                logo.cancel();
            pool.waitForDone();
        }
    } waitForPool{logos, pool};

    data::Transaction transaction(print);
    empty(print);
    data::Query pic(print, u"select * from pic"_s);
    pic.open();
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        const PrintableRow& row = rows[std::size_t(i)];
        pic.append();
        pic.setValue(u"fname"_s, row.fname);
        pic.setValue(u"yongtu"_s, row.yongtu);
        pic.setValue(u"xiugai"_s, row.xiugai);
        // result() blocks until this row's thumbnail is ready, which keeps rows in input order
        // whatever order the workers finish in.
        pic.setBytes(u"logo"_s, logos[std::size_t(i)].result());
        pic.post();
        if (progress)
            progress(i + 1, total);
    }
    transaction.commit();
}

QByteArray PrintRows::logoOf(const QString& filePath) {
    const browse::Thumbnail thumbnail = browse::makeThumbnail(filePath, QSize(LogoSide, LogoSide));
    QByteArray bytes;
    if (!thumbnail.image.isNull())
        bytes = jpegBytes(thumbnail.image);
    // Covers both a null thumbnail and a thumbnail whose JPEG encoding failed.
    if (bytes.isEmpty())
        bytes = jpegBytes(placeholder());
    return bytes;
}

QImage PrintRows::placeholder() {
    QImage image(LogoSide, LogoSide, QImage::Format_RGB32);
    image.fill(QColor(0xc8, 0xc8, 0xc8));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
    painter.drawRect(image.rect().adjusted(1, 1, -2, -2));
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawText(image.rect(), Qt::AlignCenter, tr("无法读取"));
    return image;
}

} // namespace tarvolin::exporting
