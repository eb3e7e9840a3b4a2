// Turning 50 camera-sized photos (24 MP) a quarter: our rotation (lossless transform, metadata
// rewrite with a new EXIF thumbnail, flushed atomic save) against `jpegtran -rotate 90 -copy all`
// on the same files, and against decoding, turning and encoding again at quality 80.
//
//   rotate_bench [--folder=DIR] [--photos=N] [Google Benchmark options]
//
// DIR (default: a temporary folder) must be on the disk the photos would live on; it gets 50
// files of about 8 MB each.
#include "browse/PhotoFile.h"
#include "support/CameraPhoto.h"
#include "support/PhotoBenchMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QTransform>
#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

using namespace Qt::StringLiterals;
using tarvolin::browse::QuarterTurn;

namespace {

int PhotoCount = 50;
constexpr QSize PhotoSize(6000, 4000);

QString g_folder;
QStringList g_photos;
qint64 g_photoBytes = 0;

// Lays the same camera files out again, so every contender starts from the same photos.
void writePhotos() {
    static const QByteArray photo = tarvolin::bench::cameraPhoto(PhotoSize);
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
            const QByteArray out =
                tarvolin::bench::encodeJpeg(turned, tarvolin::browse::PhotoFile::ReencodeQuality);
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
    return tarvolin::bench::runPhotoBenchmarks(argc, argv, g_folder, PhotoCount);
}
