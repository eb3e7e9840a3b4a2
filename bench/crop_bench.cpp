// Saving a crop of camera-sized photos (24 MP): our lossless crop (block transform, metadata
// rewrite with a new EXIF thumbnail, flushed atomic save) against `jpegtran -crop WxH+X+Y -copy all`
// on the same files and the same rectangle, and our crop off the block edges, which decodes, cuts
// and encodes again at quality 80.
//
//   crop_bench [--folder=DIR] [--photos=N] [Google Benchmark options]
//
// DIR (default: a temporary folder) must be on the disk the photos would live on; it gets N
// (default 20) files of about 8 MB each.
#include "browse/PhotoCrop.h"
#include "browse/PhotoFile.h"
#include "support/CameraPhoto.h"
#include "support/PhotoBenchMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>
#include <unistd.h>

using namespace Qt::StringLiterals;
using tarvolin::browse::PhotoFile;

namespace {

int PhotoCount = 20;
constexpr QSize PhotoSize(6000, 4000);
// A portrait cut from the middle of the landscape, its corner on 16-pixel block edges.
const QRect OnBlockEdges(1504, 400, 2667, 3400);
// The same, a few pixels off: no block transform can start there.
const QRect OffBlockEdges(1509, 405, 2667, 3400);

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
    // Every contender starts from files already in the page cache, as after the window showed them.
    ::sync();
}

void reportPerPhoto(benchmark::State& state) {
    state.counters["time_per_photo"] =
        benchmark::Counter(double(PhotoCount) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB_per_photo"] = double(g_photoBytes) / 1e6;
}

void cropAll(benchmark::State& state, const QRect& rect, bool lossless) {
    writePhotos();
    for (auto _ : state) {
        for (const QString& path : g_photos) {
            PhotoFile photo = PhotoFile::load(path);
            photo.crop(rect);
            if (photo.wasLossless() != lossless) {
                state.SkipWithError("the crop took the other path");
                return;
            }
            photo.save();
        }
    }
    reportPerPhoto(state);
}

void BM_OursLossless(benchmark::State& state) {
    cropAll(state, OnBlockEdges, true);
}

void BM_Jpegtran(benchmark::State& state) {
    writePhotos();
    const QString crop = u"%1x%2+%3+%4"_s.arg(OnBlockEdges.width())
                             .arg(OnBlockEdges.height())
                             .arg(OnBlockEdges.x())
                             .arg(OnBlockEdges.y());
    for (auto _ : state) {
        for (const QString& path : g_photos) {
            // In place, as our save works: jpegtran reads the whole input before it writes.
            const int status = QProcess::execute(
                u"jpegtran"_s, {u"-crop"_s, crop, u"-copy"_s, u"all"_s, u"-outfile"_s, path, path});
            if (status != 0) {
                state.SkipWithError("jpegtran failed (package libjpeg-turbo-progs)");
                return;
            }
        }
    }
    reportPerPhoto(state);
}

void BM_OursReencode(benchmark::State& state) {
    cropAll(state, OffBlockEdges, false);
}

} // namespace

BENCHMARK(BM_OursLossless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Jpegtran)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OursReencode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Exiv2::XmpParser::initialize();
    return tarvolin::bench::runPhotoBenchmarks(argc, argv, g_folder, PhotoCount);
}
