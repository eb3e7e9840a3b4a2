// The thumbnail grid on big folders: listing and filling it, the longest stall of the GUI thread
// while scrolling, and the resident memory after scrolling through everything.
//
//   grid_bench [--photos-for-scroll N] [--photos-for-fill N] [--letterboxed] [--folder PATH]
//   grid_bench --make-folder PATH [--photos-for-scroll N] [--letterboxed]
//
// With --folder the scrolling runs on that customer folder (a folder on a slow share, say) instead
// of a generated one; it also counts the database reads of the scroll and times how long another
// counter's choice takes to show. --make-folder writes such a customer folder of generated photos
// and stops, e.g. to be mounted through a slow share:
//   grid_bench --make-folder /tmp/src/13900000000-test && slow-share /tmp/src /mnt/share --delay-ms 2
//   grid_bench --folder /mnt/share/13900000000-test
#include "browse/CustomerSession.h"
#include "browse/PhotoListModel.h"
#include "browse/ThumbnailGrid.h"
#include "browse/ThumbnailLoader.h"
#include "data/Connection.h"
#include "data/DatabaseFiles.h"
#include "data/ProgramFolder.h"
#include "data/SelectionStore.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarvolin;

namespace {

// A 24-MP photo with camera-like texture and an embedded EXIF thumbnail: 160x107 (usable) or
// the 160x120 letterboxed kind many cameras write (then the loader decodes the photo itself).
QByteArray cameraPhoto(bool letterboxed) {
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(24);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int base = ((x / 150 + y / 150) % 5) * 40 + (x * 80 / image.width());
            const int noise = int(random.bounded(24));
            line[x] = qRgb(std::min(255, base + noise), std::min(255, base / 2 + noise),
                           std::min(255, 200 - base / 3 + noise));
        }
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(92);
        writer.write(image);
    }
    QImage thumb(160, letterboxed ? 120 : 107, QImage::Format_RGB32);
    thumb.fill(Qt::black);
    {
        QPainter p(&thumb);
        const QImage small = image.scaled(160, 107, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawImage(0, letterboxed ? 6 : 0, small);
    }
    QByteArray thumbJpeg;
    {
        QBuffer buffer(&thumbJpeg);
        buffer.open(QIODevice::WriteOnly);
        thumb.save(&buffer, "JPEG", 85);
    }
    auto exif =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    exif->readMetadata();
    Exiv2::ExifThumb(exif->exifData())
        .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbJpeg.constData()),
                          long(thumbJpeg.size()));
    exif->exifData()["Exif.Image.Orientation"] = uint16_t(1);
    exif->writeMetadata();
    Exiv2::BasicIo& io = exif->io();
    io.open();
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

// One real file, the rest hard links to it: every name is its own photo to the grid and the cache.
QString makeFolder(const QString& parent, const QString& name, int count, const QByteArray& photo) {
    const QString folder = QDir(parent).filePath(name);
    QDir().mkpath(folder);
    const QString first = folder + u"/IMG_000000.jpg"_s;
    QFile file(first);
    file.open(QIODevice::WriteOnly);
    file.write(photo);
    file.close();
    for (int i = 1; i < count; ++i) {
        const QString link = folder + u"/IMG_%1.jpg"_s.arg(i, 6, 10, QChar(u'0'));
        if (::link(QFile::encodeName(first).constData(), QFile::encodeName(link).constData()) != 0)
            qFatal("cannot link %s", qPrintable(link));
    }
    return folder;
}

long residentKiB() {
    QFile status(u"/proc/self/status"_s);
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

struct ScrollResult {
    qint64 longestStallMs = 0;
    double longestTickCpuMs = 0; // GUI-thread CPU inside one tick: what the program itself costs
    int steps = 0;
    double seconds = 0;
};

// Scrolls from top to bottom one step per timer tick and records the longest time the event
// loop was away between ticks beyond the tick interval.
ScrollResult scrollThrough(browse::ThumbnailGrid& grid, int stepPixels, int tickMs) {
    ScrollResult result;
    QScrollBar* bar = grid.verticalScrollBar();
    bar->setValue(0);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (result.steps > 0)
            result.longestStallMs = std::max(result.longestStallMs, now - lastTick - tickMs);
        lastTick = now;
        if (bar->value() >= bar->maximum()) {
            loop.quit();
            return;
        }
        const double cpuBefore = threadCpuMs();
        bar->setValue(bar->value() + stepPixels);
        grid.viewport()->repaint(); // paint now, inside the tick, so its cost counts
        result.longestTickCpuMs = std::max(result.longestTickCpuMs, threadCpuMs() - cpuBefore);
        ++result.steps;
    });
    ticker.start();
    loop.exec();
    result.seconds = clock.elapsed() / 1000.0;
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption scrollCount(u"photos-for-scroll"_s, u"photos in the scrolled folder"_s, u"n"_s,
                                   u"2000"_s);
    QCommandLineOption fillCount(u"photos-for-fill"_s, u"photos in the big folder"_s, u"n"_s, u"10000"_s);
    QCommandLineOption letterboxed(u"letterboxed"_s, u"EXIF thumbnails letterboxed 160x120 (full decodes)"_s);
    QCommandLineOption folderOption(u"folder"_s, u"customer folder to scroll (e.g. on a share)"_s, u"path"_s);
    QCommandLineOption makeFolderOption(u"make-folder"_s,
                                        u"write a customer folder of generated photos and stop"_s, u"path"_s);
    parser.addOptions({scrollCount, fillCount, letterboxed, folderOption, makeFolderOption});
    parser.addHelpOption();
    parser.process(app);

    QTemporaryDir work;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(work.filePath(u"cache"_s)));
    data::DatabaseFiles::createProgramFolder(work.filePath(u"program"_s));
    const QString templatePath =
        QDir(work.filePath(u"program"_s)).filePath(data::ProgramFolder::SelectionTemplate);

    std::printf("generating a 24-MP camera-like photo (%s EXIF thumbnail)...\n",
                parser.isSet(letterboxed) ? "letterboxed" : "usable");
    const QByteArray photo = cameraPhoto(parser.isSet(letterboxed));
    if (parser.isSet(makeFolderOption)) {
        const QFileInfo target(parser.value(makeFolderOption));
        makeFolder(target.absolutePath(), target.fileName(), parser.value(scrollCount).toInt(), photo);
        std::printf("wrote %s photos into %s\n", qPrintable(parser.value(scrollCount)),
                    qPrintable(target.absoluteFilePath()));
        return 0;
    }
    const QString big = makeFolder(work.path(), u"big"_s, parser.value(fillCount).toInt(), photo);
    const QString scrolled =
        parser.isSet(folderOption)
            ? parser.value(folderOption)
            : makeFolder(work.path(), u"scrolled"_s, parser.value(scrollCount).toInt(), photo);

    browse::CustomerSession customer(templatePath);
    browse::ThumbnailGrid grid;
    grid.resize(1400, 860);
    grid.show();
    grid.setSession(&customer);
    QCoreApplication::processEvents();

    // Listing, opening the selection database and filling the grid, up to the first paint.
    QElapsedTimer fill;
    fill.start();
    customer.load(big, false);
    grid.photos()->setPhotos(customer.folder(), customer.gridOrder());
    grid.doItemsLayout();
    grid.viewport()->repaint();
    const qint64 fillMs = fill.elapsed();
    std::printf("\n%-58s %8lld ms  (goal < 200 ms)\n",
                qPrintable(u"list + fill the grid, %1 photos, first paint"_s.arg(customer.files().size())),
                static_cast<long long>(fillMs));

    customer.load(scrolled, false);
    grid.photos()->setPhotos(customer.folder(), customer.gridOrder());
    QCoreApplication::processEvents();
    const qint64 readsBefore = customer.markReads();
    const qint64 checksBefore = customer.versionChecks();
    const ScrollResult scroll = scrollThrough(grid, 66, 16);
    const qint64 markReads = customer.markReads() - readsBefore;
    const qint64 versionChecks = customer.versionChecks() - checksBefore;
    std::printf("%-58s %8lld ms  (goal <= 30 ms; %d steps in %.1f s)\n",
                qPrintable(u"longest GUI stall scrolling %1 photos"_s.arg(customer.files().size())),
                static_cast<long long>(scroll.longestStallMs), scroll.steps, scroll.seconds);
    std::printf("%-58s %8.1f ms  (GUI-thread CPU of one scroll step and its paint)\n",
                "longest scroll step on the GUI thread", scroll.longestTickCpuMs);
    std::printf("%-58s %8.3f     (goal 0; %lld data-version checks in %.1f s, one per %d ms)\n",
                "database reads of marks per scroll step", double(markReads) / std::max(1, scroll.steps),
                static_cast<long long>(versionChecks), scroll.seconds,
                browse::CustomerSession::ForeignChangePollMs);

    // Another counter chooses a photo on screen while this one scrolls on.
    {
        const QString key = customer.gridOrder().value(customer.gridOrder().size() / 2);
        const int row = grid.photos()->rowOfKey(key);
        data::Connection other;
        other.open(customer.selection().filePath());
        data::SelectionStore(other).drop(key);
        QElapsedTimer settleDrop;
        settleDrop.start();
        while (customer.isChosen(key) && settleDrop.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        grid.scrollTo(grid.photos()->index(row));
        QElapsedTimer shown;
        shown.start();
        data::SelectionStore(other).choose(key);
        const qint64 committed = shown.elapsed();
        QTimer wiggle;
        QObject::connect(&wiggle, &QTimer::timeout, [&grid] {
            QScrollBar* bar = grid.verticalScrollBar();
            bar->setValue(bar->value() + (bar->value() % 2 ? -33 : 33));
        });
        wiggle.start(16);
        while (grid.photos()->index(row).data(Qt::ForegroundRole).value<QColor>() != QColor(0xff, 0, 0) &&
               shown.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("%-58s %8lld ms  (goal <= 1000 ms; the other counter's commit took %lld ms)\n",
                    "another counter's choice shown red, while scrolling",
                    static_cast<long long>(shown.elapsed()), static_cast<long long>(committed));
        data::SelectionStore(other).drop(key);
    }

    customer.load(big, false);
    grid.photos()->setPhotos(customer.folder(), customer.gridOrder());
    QCoreApplication::processEvents();
    const ScrollResult through = scrollThrough(grid, grid.viewport()->height(), 40);
    // Let the last wanted thumbnails arrive.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("%-58s %8ld MB  (goal < 400 MB; scrolled in %.1f s, longest stall %lld ms)\n",
                qPrintable(u"resident memory after scrolling %1 photos"_s.arg(customer.files().size())),
                residentKiB() / 1024, through.seconds, static_cast<long long>(through.longestStallMs));
    return 0;
}
