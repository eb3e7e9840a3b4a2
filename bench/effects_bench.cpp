// The effect player on every shipped template at 1920 x 1080: the time from the movie file to its
// first painted frame, the frames per second it paints, and the resident memory meanwhile.
#include "tools/EffectTemplateDesigns.h"
#include "tools/SwfParser.h"
#include "tools/SwfRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarvolin::tools;

namespace {

const QSize Screen(1920, 1080);

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// What the player does when it opens: read and decode the file, prepare the shapes, paint frame 1.
void firstFrame(benchmark::State& state, const QString& path) {
    QImage screen(Screen, QImage::Format_RGB32);
    double movieRate = 0;
    for (auto _ : state) {
        const SwfMovie movie = SwfParser::parseFile(path);
        SwfRenderer renderer(movie);
        SwfTimeline timeline(movie);
        timeline.advance();
        QPainter painter(&screen);
        renderer.render(painter, screen.rect(), timeline);
        painter.end();
        movieRate = movie.frameRate;
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["movie_fps"] = movieRate;
    state.counters["rss_MB"] = residentMegabytes();
}

// Painting the movie through one whole loop, frame after frame, as the player does while it plays.
void playing(benchmark::State& state, const QString& path) {
    const SwfMovie movie = SwfParser::parseFile(path);
    SwfRenderer renderer(movie);
    SwfTimeline timeline(movie);
    QImage screen(Screen, QImage::Format_RGB32);
    for (auto _ : state) {
        timeline.advance();
        QPainter painter(&screen);
        renderer.render(painter, screen.rect(), timeline);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["movie_fps"] = movie.frameRate;
    state.counters["rss_MB"] = residentMegabytes();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    for (const EffectTemplateMovie& effect : EffectTemplateDesigns::all()) {
        const QString path = dir.filePath(effect.fileName + QStringLiteral(".swf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(effect.movie) != effect.movie.size())
            return 1;
        file.close();
        const std::string name = effect.fileName.toStdString();
        benchmark::RegisterBenchmark(("FirstFrame/" + name).c_str(), firstFrame, path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // One loop's worth of frames per run, so that every frame of the movie is timed.
        const SwfMovie movie = SwfParser::parse(effect.movie);
        benchmark::RegisterBenchmark(("Playing/" + name).c_str(), playing, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(std::int64_t(movie.frames.size()))
            ->UseRealTime(); // QPainter spreads large fills over threads: the clock is what counts
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
