// Turning 50 camera-sized photos (24 MP) a quarter: our rotation (lossless transform, metadata
// rewrite with a new EXIF thumbnail, flushed atomic save) against `jpegtran -rotate 90 -copy all`
// on the same files, and against decoding, turning and encoding again at quality 80.
//
//   rotate_bench [--folder=DIR] [--photos=N] [Google Benchmark options]
//
// DIR (default: a temporary folder) must be on the disk the photos would live on; it gets 50
// files of about 8 MB each.
#include "browse/PhotoFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTransform>
#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <random>
#include <turbojpeg.h>

using namespace Qt::StringLiterals;
using tarvolin::browse::QuarterTurn;

namespace {

int PhotoCount = 50;
constexpr QSize PhotoSize(6000, 4000);

QString g_folder;
QStringList g_photos;
qint64 g_photoBytes = 0;

// A picture with the smooth areas and fine detail of a photo, so the compressed size is a camera's.
QImage photoLikePicture() {
    QImage image(PhotoSize, QImage::Format_RGB32);
    std::mt19937 random(12345);
    // Sensor noise as a camera at ISO 400 leaves it: about 8 MB at quality 92, as camera files are.
    std::uniform_int_distribution<int> noise(-28, 28);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int texture = int(40 * std::sin(x * 0.05) * std::cos(y * 0.031));
            const int r = std::clamp(x * 200 / image.width() + texture + noise(random), 0, 255);
            const int g = std::clamp(y * 180 / image.height() + texture / 2 + noise(random), 0, 255);
            const int b = std::clamp(120 + texture + noise(random), 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

QByteArray encode(const QImage& image, int quality) {
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                TJPF_BGRX, &buffer, &size, TJSAMP_420, quality, 0);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    tjFree(buffer);
    tjDestroy(handle);
    return jpeg;
}

// A camera file: the picture with camera EXIF, orientation 1 and a 160x107 EXIF thumbnail.
QByteArray cameraPhoto() {
    const QImage picture = photoLikePicture();
    const QByteArray jpeg = encode(picture, 92);
    const QByteArray thumbnail =
        encode(picture.scaled(160, 107, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 85);
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 90D";
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:12:01 10:20:30";
    exif["Exif.Photo.PixelXDimension"] = uint32_t(PhotoSize.width());
    exif["Exif.Photo.PixelYDimension"] = uint32_t(PhotoSize.height());
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                            long(thumbnail.size()));
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

// Lays the same camera files out again, so every contender starts from the same photos.
void writePhotos() {
    static const QByteArray photo = cameraPhoto();
    g_photoBytes = photo.size();
    g_photos.clear();
    for (int i = 1; i <= PhotoCount; ++i) {
        const QString path = QDir(g_folder).filePath(u"IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(photo) != photo.size())
            qFatal("cannot write %s", qPrintable(path));
        g_photos << path;
    }
    // Every contender starts from files already in the page cache, as after the grid showed them.
    ::sync();
}

// Photos turned per second of wall time, and the size of the camera file; the time shown is that
// of all of them.
void reportPerPhoto(benchmark::State& state) {
    state.counters["photos_per_s"] =
        benchmark::Counter(double(PhotoCount) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB_per_photo"] = double(g_photoBytes) / 1e6;
}

void BM_Ours(benchmark::State& state) {
    writePhotos();
    for (auto _ : state) {
        for (const QString& path : g_photos)
            tarvolin::browse::rotatePhotoFile(path, QuarterTurn::Clockwise);
    }
    reportPerPhoto(state);
}

void BM_Jpegtran(benchmark::State& state) {
    writePhotos();
    for (auto _ : state) {
        for (const QString& path : g_photos) {
            // In place, as our rotation works: jpegtran reads the whole input before it writes.
            const int status = QProcess::execute(
                u"jpegtran"_s, {u"-rotate"_s, u"90"_s, u"-copy"_s, u"all"_s, u"-outfile"_s, path, path});
            if (status != 0) {
                state.SkipWithError("jpegtran failed (package libjpeg-turbo-progs)");
                return;
            }
        }
    }
    reportPerPhoto(state);
}

// Decode at full size, turn the pixels, encode at quality 80 and save flushed: what a rotation
// that is never lossless costs.
void BM_DecodeTurnReencode(benchmark::State& state) {
    writePhotos();
    tjhandle decoder = tjInitDecompress();
    for (auto _ : state) {
        for (const QString& path : g_photos) {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            const QByteArray jpeg = in.readAll();
            int width = 0, height = 0, subsampling = 0, colorspace = 0;
            tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                ulong(jpeg.size()), &width, &height, &subsampling, &colorspace);
            QImage image(width, height, QImage::Format_RGB32);
            tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                          ulong(jpeg.size()), image.bits(), width, int(image.bytesPerLine()), height,
                          TJPF_BGRX, 0);
            const QImage turned = image.transformed(QTransform().rotate(90));
            const QByteArray out = encode(turned, tarvolin::browse::PhotoFile::ReencodeQuality);
            QSaveFile save(path);
            if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
                qFatal("cannot save %s", qPrintable(path));
        }
    }
    tjDestroy(decoder);
    reportPerPhoto(state);
}

} // namespace

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Jpegtran)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DecodeTurnReencode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Exiv2::XmpParser::initialize();
    std::unique_ptr<QTemporaryDir> temporary;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--folder="))
            g_folder = QString::fromLocal8Bit(argument.mid(9));
        else if (argument.startsWith("--photos="))
            PhotoCount = argument.mid(9).toInt();
        else
            rest.push_back(argv[i]);
    }
    if (g_folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        g_folder = temporary->path();
    }
    QDir().mkpath(g_folder);
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
