// Thumbnail throughput on camera-sized JPEGs: this program's decoder and loader against
// vipsthumbnail and a plain QImageReader decode, all on the same generated files in one run.
//
//   thumbnails_bench [--files N] [--folder DIR]
#include "browse/JpegThumbnailer.h"
#include "browse/ThumbnailLoader.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <array>
#include <cmath>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <functional>
#include <memory>
#include <turbojpeg.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

namespace {

// Quality of every generated file; the header prints it so the table states what was measured.
constexpr int JpegQuality = 92;

// Deleter that hands a buffer allocated by tjCompress2 back to libjpeg-turbo through tjFree.
struct TurboJpegFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// Owns one TurboJPEG compression handle, reused for every file of a generate() call; copying is
// deleted so the handle is destroyed exactly once.
class Compressor {
public:
    Compressor()
        : m_handle(tjInitCompress()) {}
    ~Compressor() { tjDestroy(m_handle); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    QByteArray compress(const std::vector<uchar>& rgb, int width, int height) {
        unsigned char* output = nullptr;
        unsigned long size = 0;
        // The pitch width*3 matches the tightly packed RGB rows that cameraLikeJpeg builds;
        // `output` starts null, so the library allocates it, and any failure stops the program.
        if (tjCompress2(m_handle, rgb.data(), width, width * 3, height, TJPF_RGB, &output, &size, TJSAMP_422,
                        JpegQuality, 0) != 0)
            qFatal("tjCompress2: %s", tjGetErrorStr2(m_handle));
        // Frees the library's buffer when the function returns, after QByteArray has copied the
        // bytes out of it.
        const std::unique_ptr<unsigned char, TurboJpegFree> owner(output);
        return QByteArray(reinterpret_cast<const char*>(output), qsizetype(size));
    }

private:
    tjhandle m_handle;
};

// Advances the 32-bit xorshift state in place and returns it, so the same seed always yields the
// same pixels.
quint32 nextRandom(quint32& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Photo-like content, so entropy decoding costs what it costs on a camera file: smooth gradients,
// flat patches with hard edges, fine texture in some of them, and sensor-like noise everywhere.
QByteArray cameraLikeJpeg(Compressor& compressor, int width, int height, quint32 seed) {
    constexpr int Patch = 160;
    // The +1 covers a partial patch at the right or bottom edge: 6000/160 gives 37 full columns,
    // and the 38th holds the last 80 pixels.
    const int columns = width / Patch + 1;
    const int rows = height / Patch + 1;
    // A multiplicative hash spreads consecutive seeds apart, so neighbouring files get unrelated
    // patch colours.
    quint32 state = seed * 2654435761u + 1;
    std::vector<std::array<int, 4>> patches(size_t(columns) * rows); // r, g, b, texture
    // Bases below 200 leave room for the +28 offset, gradient and texture before clamping; texture
    // 0 is plain, 1 a checker, 2 rings.
    for (auto& patch : patches)
        patch = {int(nextRandom(state) % 200), int(nextRandom(state) % 200), int(nextRandom(state) % 200),
                 int(nextRandom(state) % 3)};
    // The cosine depends only on x, so it is computed once per column instead of once per pixel.
    std::vector<double> horizontal(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        horizontal[size_t(x)] = 30 * std::cos(x * 0.0007);
    std::vector<uchar> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        uchar* line = rgb.data() + size_t(y) * width * 3;
        // Adding the seed shifts the phase, so each file's lighting differs.
        const double vertical = std::sin(y * 0.0011 + seed);
        for (int x = 0; x < width; ++x) {
            const auto& patch = patches[size_t(y / Patch) * columns + x / Patch];
            const int gradient = int(vertical * horizontal[size_t(x)]);
            const quint32 noise = nextRandom(state);
            int texture = 0;
            if (patch[3] == 1)
                texture = ((x ^ y) & 8) ? 18 : -18;
            else if (patch[3] == 2)
                texture = int((x * x + y * y) / 37 % 24) - 12;
            for (int c = 0; c < 3; ++c) {
                // Each channel takes its own 4 bits of one random word, so 0..15 minus 7 gives
                // grain from -7 to 8.
                const int grain = int((noise >> (c * 8)) & 15) - 7;
                line[x * 3 + c] =
                    uchar(std::clamp(patch[size_t(c)] + 28 + gradient + texture + grain, 0, 255));
            }
        }
    }
    return compressor.compress(rgb, width, height);
}

// The EXIF thumbnail a camera would write: 160 wide at the photo's aspect, or 160x120 with black
// bands above and below (what most cameras store for 3:2 photos).
QByteArray exifThumbnailJpeg(const QImage& picture, bool letterboxed) {
    // Without bands the thumbnail keeps the size makeThumbnail gave it, such as 160x107 for a 3:2
    // photo.
    QImage thumbnail = picture;
    if (letterboxed) {
        thumbnail = QImage(160, 120, QImage::Format_RGB32);
        thumbnail.fill(Qt::black);
        QPainter painter(&thumbnail);
        // Centres the picture: a 160x107 one lands at (0, 6), leaving 6 black rows above and 7
        // below.
        painter.drawImage((160 - picture.width()) / 2, (120 - picture.height()) / 2, picture);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Writes JPEG at quality 80 into `jpeg` through the buffer.
    thumbnail.save(&buffer, "JPG", 80);
    return jpeg;
}

void embedExifThumbnail(const QString& path, const QByteArray& jpeg) {
    // Reopens the file just written; readMetadata runs before the edit, and writeMetadata then
    // rewrites the file in place with orientation 1 and the thumbnail.
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Orientation"] = uint16_t(1);
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                            long(jpeg.size()));
    image->writeMetadata();
}

// A failed open or a short write stops the program, so no run measures a half-written file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// One column of the table: `label` names the set and megabytesPerFile is the average generated
// size.
struct PhotoSet {
    QString label;
    QStringList files;
    double megabytesPerFile = 0;
};

// Three sets with the same pixels: no EXIF thumbnail, a 160-wide one at the photo's aspect, and a
// banded 160x120 one.
struct Sets {
    PhotoSet plain;
    PhotoSet withThumbnail;
    PhotoSet letterboxed;
};

// Fills folder/<N>mp/plain, exif and letterboxed, where N is the rounded megapixel count:
// 6000x4000 gives 24mp and 8256x5504 gives 45mp.
Sets generate(const QString& folder, int width, int height, int count) {
    Sets sets;
    const QString tag = u"%1mp"_s.arg(qRound(width * height / 1e6));
    for (const QString& sub : {u"plain"_s, u"exif"_s, u"letterboxed"_s})
        QDir(folder).mkpath(tag + u'/' + sub);
    Compressor compressor;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = u"IMG_%1.JPG"_s.arg(i + 1, 4, 10, QChar(u'0'));
        const QString plain = folder + u'/' + tag + u"/plain/"_s + name;
        const QString withThumbnail = folder + u'/' + tag + u"/exif/"_s + name;
        const QString letterboxed = folder + u'/' + tag + u"/letterboxed/"_s + name;
        sets.plain.files << plain;
        sets.withThumbnail.files << withThumbnail;
        sets.letterboxed.files << letterboxed;
        // A kept folder from an earlier run is used again as it is.
        if (QFileInfo::exists(plain) && QFileInfo::exists(withThumbnail) && QFileInfo::exists(letterboxed)) {
            // A reused file's size still counts, so the average covers every index.
            bytes += QFileInfo(plain).size();
            continue;
        }
        // Seeding with i+width gives the two sizes different pictures at the same index: file 1
        // uses 6000 at 24 MP and 8256 at 45 MP.
        const QByteArray jpeg = cameraLikeJpeg(compressor, width, height, quint32(i + width));
        bytes += jpeg.size();
        writeFile(plain, jpeg);
        // The EXIF thumbnails come from the plain file, which carries no EXIF thumbnail of its
        // own.
        const QImage picture = makeThumbnail(plain, QSize(160, 160)).image;
        for (const QString& copy : {withThumbnail, letterboxed}) {
            writeFile(copy, jpeg);
            embedExifThumbnail(copy, exifThumbnailJpeg(picture, copy == letterboxed));
        }
        // The carriage return overwrites one progress line instead of printing one per file.
        std::fprintf(stderr, "\r  %s: %d/%d", qPrintable(tag), i + 1, count);
    }
    std::fprintf(stderr, "\n");
    // Average per file, e.g. 12 files totalling 96e6 bytes give 8.0; main keeps count at 2 or
    // more.
    const double megabytes = bytes / 1e6 / count;
    const QString size = u"%1x%2"_s.arg(width).arg(height);
    // Rebuilt with labels while keeping the file lists gathered above.
    sets.plain = {size + u", no EXIF thumbnail"_s, sets.plain.files, megabytes};
    sets.withThumbnail = {size + u", EXIF 160x107"_s, sets.withThumbnail.files, megabytes};
    sets.letterboxed = {size + u", EXIF 160x120 banded"_s, sets.letterboxed.files, megabytes};
    return sets;
}

// Counts the path each thumbnail took; zero counts are left out, so "exif 12" alone means nothing
// was decoded, and FAILED marks Source::None.
QString sourceSummary(const QList<Thumbnail>& thumbnails) {
    int exif = 0, decoded = 0, cache = 0, failed = 0;
    for (const Thumbnail& thumbnail : thumbnails) {
        switch (thumbnail.source) {
        case Thumbnail::Source::Exif:
            ++exif;
            break;
        case Thumbnail::Source::Decoded:
            ++decoded;
            break;
        case Thumbnail::Source::Cache:
            ++cache;
            break;
        case Thumbnail::Source::None:
            ++failed;
            break;
        }
    }
    QStringList parts;
    if (exif)
        parts << u"exif %1"_s.arg(exif);
    if (decoded)
        parts << u"decoded %1"_s.arg(decoded);
    if (cache)
        parts << u"cache %1"_s.arg(cache);
    if (failed)
        parts << u"FAILED %1"_s.arg(failed);
    return parts.join(u", "_s);
}

struct Measure {
    double perSecond = 0;
    QString sources;
};

// The best of several trials: on a shared machine the fastest run is the one least disturbed, and every
// method is given the same chance.
Measure bestOf(int trials, const std::function<Measure(int trial)>& measure) {
    // `best` starts at zero per second, so only a positive result replaces it; if no trial beats
    // zero, an empty Measure comes back.
    Measure best;
    for (int trial = 0; trial < trials; ++trial) {
        const Measure result = measure(trial);
        if (result.perSecond > best.perSecond)
            best = result;
    }
    return best;
}

// Removes and recreates the folder, so the caller always starts from an empty one.
QString freshFolder(const QString& path) {
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// makeThumbnail on every core, `rounds` times over the files.
Measure parallelMake(const QStringList& files, const QSize& box, int rounds) {
    // A pool of its own, sized to the core count, so the run neither waits on nor shares Qt's
    // global pool.
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    QStringList work;
    // The list repeats once per round, e.g. 12 files and 20 rounds give 240 calls.
    for (int i = 0; i < rounds; ++i)
        work += files;
    QElapsedTimer timer;
    timer.start();
    // blockingMapped returns only when every call has finished, so the timer covers all of them.
    const QList<Thumbnail> thumbnails = QtConcurrent::blockingMapped(
        &pool, work, [box](const QString& file) { return makeThumbnail(file, box); });
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {work.size() / seconds, sourceSummary(thumbnails)};
}

// A new loader per round over the files, with the cache folder `cacheFolder(round)`; the timer runs
// from setWanted() to the last thumbnailReady().
Measure loaderRate(const QStringList& files, const QSize& box, int rounds,
                   const std::function<QString(int)>& cacheFolder) {
    qint64 nanoseconds = 0;
    QList<Thumbnail> thumbnails;
    // A new loader each round, so only the cache folder can carry results from one round into the
    // next.
    for (int round = 0; round < rounds; ++round) {
        ThumbnailLoader loader;
        loader.setCacheDirectory(cacheFolder(round));
        loader.setBoxSize(box);
        QEventLoop loop;
        qsizetype remaining = files.size();
        // Quits after as many thumbnailReady signals as there are files.
        QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, &loop, [&] {
            if (--remaining == 0)
                loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        loader.setWanted(files);
        loop.exec();
        nanoseconds += timer.nsecsElapsed();
        for (const QString& file : files)
            thumbnails << loader.cached(file).value_or(Thumbnail{});
    }
    // Files times rounds over the summed time, e.g. 12 files over 20 rounds in 0.5 s give 480 per
    // second.
    return {files.size() * rounds / (nanoseconds / 1e9), sourceSummary(thumbnails)};
}

// vipsthumbnail over all files, split between `processes` processes started together.
Measure vipsRate(const QStringList& files, const QString& outputFolder, int processes) {
    // Emptying the output folder makes the written count below cover this trial only.
    freshFolder(outputFolder);
    std::vector<std::unique_ptr<QProcess>> running;
    QElapsedTimer timer;
    timer.start();
    for (int p = 0; p < processes; ++p) {
        // In the -o pattern vipsthumbnail replaces %s with each input's base name; -s 256 is the
        // box size.
        QStringList arguments{u"-s"_s, u"256"_s, u"-o"_s, outputFolder + u"/%s.jpg"_s};
        // Round-robin split: with 12 files and 8 processes, process 0 gets files 0 and 8 and
        // process 4 only file 4.
        for (qsizetype i = p; i < files.size(); i += processes)
            arguments << files.at(i);
        auto process = std::make_unique<QProcess>();
        process->start(u"vipsthumbnail"_s, arguments);
        running.push_back(std::move(process));
    }
    bool ok = true;
    for (auto& process : running)
        ok = process->waitForFinished(-1) && process->exitCode() == 0 && ok;
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qsizetype written = QDir(outputFolder).entryList(QDir::Files).size();
    return {files.size() / seconds, ok ? u"%1 written"_s.arg(written) : u"FAILED"_s};
}

// The straightforward way: QImageReader at full size, then a smooth scale, on one thread.
Measure readerRate(const QStringList& files, const QSize& box) {
    QImageReader::setAllocationLimit(0); // a 45-MP picture passes Qt's default 128 MB
    int good = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        QImageReader reader(file);
        const QImage image = reader.read();
        // Scaling happens inside the timed loop, so its cost counts; `good` counts non-null
        // results.
        good += !image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation).isNull();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {files.size() / seconds, u"decoded %1"_s.arg(good)};
}

void printRow(const QString& set, const QString& method, const Measure& measure) {
    std::printf("| %-40s | %-46s | %9.1f | %-16s |\n", qPrintable(set), qPrintable(method), measure.perSecond,
                qPrintable(measure.sources));
}

void printHeader() {
    // Column widths 40, 46, 9 and 16 plus the surrounding spaces give the dash runs of 42, 48, 11
    // and 18.
    std::printf("| %-40s | %-46s | %9s | %-16s |\n", "files", "method", "thumbs/s", "path taken");
    std::printf("|%s|%s|%s|%s|\n", QByteArray(42, '-').constData(), QByteArray(48, '-').constData(),
                QByteArray(11, '-').constData(), QByteArray(18, '-').constData());
}

QString loadAverage() {
    QFile file(u"/proc/loadavg"_s);
    // The first three fields of /proc/loadavg are the 1, 5 and 15 minute averages.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : u"unknown"_s;
}

// Trials per method; bestOf keeps the fastest.
constexpr int Trials = 3;

void runDecodeSet(const PhotoSet& set, const QString& scratch) {
    // The grid's cell, 128x140 at a device pixel ratio of 1, takes the large (256) cache size.
    const QSize cell(128, 140);
    const QString label = u"%1 (%2 MB)"_s.arg(set.label).arg(set.megabytesPerFile, 0, 'f', 1);
    // One folder per set, keyed by the label's hash, so sets never share a cache.
    const QString folder = scratch + u"/runs/"_s + QString::number(qHash(set.label));
    const int cores = QThread::idealThreadCount();

    const Measure make = bestOf(Trials, [&](int) { return parallelMake(set.files, QSize(256, 256), 1); });
    const Measure first = bestOf(Trials, [&](int trial) {
        // A fresh, empty folder per trial (cache0, cache1, cache2), so each first opening writes
        // its cache from nothing.
        const QString cache = freshFolder(folder + u"/cache"_s + QString::number(trial));
        return loaderRate(set.files, cell, 1, [&](int) { return cache; });
    });
    const Measure second = bestOf(Trials, [&](int) {
        // Reads cache0, written by the first trial above; each of the 10 rounds gets a new loader
        // over the same folder.
        return loaderRate(set.files, cell, 10, [&](int) { return folder + u"/cache0"_s; });
    });
    const Measure vips = bestOf(Trials, [&](int) { return vipsRate(set.files, folder + u"/vips"_s, 1); });
    const Measure vipsAllCores =
        bestOf(Trials, [&](int) { return vipsRate(set.files, folder + u"/vips"_s, cores); });
    // Measured once rather than best of Trials.
    const Measure reader = readerRate(set.files, QSize(256, 256));

    printRow(label, u"makeThumbnail 256, %1 threads"_s.arg(cores), make);
    printRow(label, u"loader, first opening (writes the cache)"_s, first);
    printRow(label, u"loader, second opening (a new loader)"_s, second);
    printRow(label, u"vipsthumbnail -s 256, one process"_s, vips);
    printRow(label, u"vipsthumbnail -s 256, %1 processes at once"_s.arg(cores), vipsAllCores);
    printRow(label, u"QImageReader full decode + scale, 1 thread"_s, reader);
    // Ratios above 1 mean the loader or makeThumbnail is faster than the method named after the
    // slash.
    std::printf("|   loader first opening / vipsthumbnail = %.2fx (/ %d vipsthumbnail processes = %.2fx); "
                "makeThumbnail / vipsthumbnail = %.2fx; loader first opening / QImageReader = %.2fx\n",
                first.perSecond / vips.perSecond, cores, first.perSecond / vipsAllCores.perSecond,
                make.perSecond / vips.perSecond, first.perSecond / reader.perSecond);
}

void runExifSet(const PhotoSet& set, const QString& scratch) {
    // 128x128 device pixels take the normal (128) cache size, which a 160-pixel thumbnail covers.
    const QSize cell(128, 128);
    const QString label = u"%1 (%2 MB)"_s.arg(set.label).arg(set.megabytesPerFile, 0, 'f', 1);
    const QString folder = scratch + u"/runs/"_s + QString::number(qHash(set.label));
    // Rounds lengthen the quick runs to a measurable time; each first opening gets an empty cache.
    constexpr int Rounds = 20;
    const int cores = QThread::idealThreadCount();
    printRow(label, u"makeThumbnail 128, %1 threads"_s.arg(cores),
             bestOf(Trials, [&](int) { return parallelMake(set.files, cell, Rounds); }));
    // Each trial and round gets its own empty folder, cache-<trial>-<round>.
    printRow(label, u"loader, first opening (writes the cache)"_s, bestOf(Trials, [&](int trial) {
                 return loaderRate(set.files, cell, Rounds, [&](int round) {
                     return freshFolder(folder + u"/cache-%1-%2"_s.arg(trial).arg(round));
                 });
             }));
    printRow(label, u"loader, second opening (a new loader)"_s, bestOf(Trials, [&](int) {
                 return loaderRate(set.files, cell, Rounds,
                                   [&](int round) { return folder + u"/cache-0-%1"_s.arg(round); });
             }));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"files"_s, u"Files of each size (default 12)."_s, u"count"_s, u"12"_s});
    parser.addOption(
        {u"folder"_s,
         u"Where to generate the files and keep them for the next run (default: a temporary folder)."_s,
         u"dir"_s});
    parser.process(app);
    // At least 2 files per size, whatever --files says.
    const int count = std::max(2, parser.value(u"files"_s).toInt());

    QTemporaryDir temporary;
    // The temporary folder is removed when main returns; only a folder given with --folder keeps
    // the files for a later run.
    const QString folder = parser.isSet(u"folder"_s) ? parser.value(u"folder"_s) : temporary.path();
    // Checked before generating, so a missing tool stops the run before minutes of file writing.
    if (QStandardPaths::findExecutable(u"vipsthumbnail"_s).isEmpty())
        qFatal("vipsthumbnail not found (Debian package libvips-tools)");
    Exiv2::XmpParser::initialize();

    std::fprintf(stderr, "Generating %d files of each size in %s\n", count, qPrintable(folder));
    const Sets medium = generate(folder, 6000, 4000, count);
    // The 45-MP size follows the 24-MP one; both reuse files already present in the folder.
    const Sets large = generate(folder, 8256, 5504, count);

    std::printf("\nThumbnails on %d cores, warm page cache; JPEG quality %d, 4:2:2; best of %d trials.\n"
                "Load average before: %s\n\n",
                QThread::idealThreadCount(), JpegQuality, Trials, qPrintable(loadAverage()));
    printHeader();
    // Plain files are measured by decoding; the EXIF sets after them measure the
    // embedded-thumbnail path.
    runDecodeSet(medium.plain, folder);
    runDecodeSet(large.plain, folder);
    runExifSet(medium.withThumbnail, folder);
    runExifSet(medium.letterboxed, folder);
    runExifSet(large.withThumbnail, folder);
    std::printf("\nLoad average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
