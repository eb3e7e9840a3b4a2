// Building an effect movie: 6 photos of 24 MP fitted to the slots of a 6-slot template and spliced
// into "OK.swf", as one drop on the effect panel does (work folder, work table, fitting, splice,
// atomic write). The slot size is the argument: 640x480 and 1280x960.
//
//   effects_assembly_bench [Google Benchmark options]
#include "data/Connection.h"
#include "data/DatabaseFiles.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "tools/SwfAssembler.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <turbojpeg.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize PhotoSize(6000, 4000);
constexpr int Slots = 6;

QTemporaryDir* g_dir = nullptr;
QStringList g_photos;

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

// A 24-MP picture with texture and sensor-like noise, so that it is as costly to decode as a photo.
QByteArray cameraPhoto(int seed) {
    QImage picture(PhotoSize, QImage::Format_RGB32);
    std::mt19937 random{unsigned(seed)};
    std::uniform_int_distribution<int> noise(-28, 28);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int texture = int(40 * std::sin(x * 0.05) * std::cos(y * 0.031));
            line[x] = qRgb(std::clamp(x * 200 / picture.width() + texture + noise(random), 0, 255),
                           std::clamp(y * 180 / picture.height() + texture / 2 + noise(random), 0, 255),
                           std::clamp(120 + seed * 20 + texture + noise(random), 0, 255));
        }
    }
    return encode(picture, 92);
}

void appendU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A template database of `Slots` DefineBitsJPEG2 slots of `slot` pixels, cut after each slot's
// character id, as the shipped templates are.
void writeTemplate(const QString& path, const QSize& slot) {
    QImage placeholder(slot, QImage::Format_RGB32);
    placeholder.fill(Qt::gray);
    const QByteArray jpeg = encode(placeholder, 80);
    QByteArray movie("FWS\x08", 4);
    appendU32(movie, 0);
    movie.append("\x78\x00\x05\xDC\x00\x00\x0F\xA0\x00", 9); // RECT 0..12000 x 0..8000 twips, 15-bit fields
    appendU16(movie, 24 << 8);
    appendU16(movie, 1);
    std::vector<qsizetype> ids;
    for (int k = 0; k < Slots; ++k) {
        appendU16(movie, (21 << 6) | 0x3F);
        appendU32(movie, quint32(jpeg.size() + 2));
        ids.push_back(movie.size());
        appendU16(movie, quint16(k + 1));
        movie.append(jpeg);
    }
    appendU16(movie, 1 << 6);
    appendU16(movie, 0);
    qToLittleEndian(quint32(movie.size()), movie.data() + 4);

    tarvolin::data::DatabaseFiles::create(tarvolin::data::Schema::effectTemplate(), path);
    tarvolin::data::Connection db(path);
    tarvolin::data::Query rows(db, u"select * from a2"_s);
    rows.open();
    qsizetype start = 0;
    for (int k = 0; k <= Slots; ++k) {
        rows.append();
        if (k < Slots) {
            rows.setValue(u"a"_s, qint64(ids[size_t(k)] + 1));
            rows.setInteger(u"b"_s, jpeg.size());
            rows.setText(u"c"_s, u"%1x%2"_s.arg(slot.width()).arg(slot.height()));
            rows.setBytes(u"d"_s, movie.mid(start, ids[size_t(k)] + 2 - start));
            start = ids[size_t(k)] + 2 + jpeg.size();
        } else {
            rows.setBytes(u"d"_s, movie.mid(start));
        }
        rows.post();
    }
}

void BM_AssembleSixPhotos(benchmark::State& state) {
    const QSize slot(int(state.range(0)), int(state.range(0)) * 3 / 4);
    const QString program = g_dir->filePath(u"program"_s);
    const QString name = u"six_%1.dll"_s.arg(slot.width());
    const QString templatePath = program + u"/xiaoguotu/"_s + name;
    if (!QFile::exists(templatePath))
        writeTemplate(templatePath, slot);
    tarvolin::tools::SwfAssembler assembler(program);
    qint64 movieBytes = 0;
    for (auto _ : state) {
        const QString movie = assembler.assemble(name, g_photos, nullptr);
        movieBytes = QFileInfo(movie).size();
    }
    state.counters["movie_kB"] = double(movieBytes) / 1024.0;
}
BENCHMARK(BM_AssembleSixPhotos)
    ->Arg(640)
    ->Arg(1280)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Fitting draws nothing on a screen; the bench runs where there is none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    tarvolin::data::DatabaseFiles::createProgramFolder(dir.filePath(u"program"_s));
    QDir().mkpath(dir.filePath(u"photos"_s));
    for (int i = 0; i < Slots; ++i) {
        const QString path = dir.filePath(u"photos/IMG_%1.jpg"_s.arg(i));
        QFile file(path);
        const QByteArray photo = cameraPhoto(i);
        if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size())
            qFatal("cannot write %s", qPrintable(path));
        g_photos << path;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
