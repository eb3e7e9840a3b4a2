// The order sheet of 200 chosen 24-MP photos: the print rows (a 150x150 JPEG of each, written to
// the print database) against the grid loader's time for the thumbnails of the same files; the sheet
// prepared from the shipped template; its PDF written; a page turn in the preview, from a click on
// the next-page button to the page painted.
//
//   print_bench [--folder=DIR] [--photos=N] [Google Benchmark options]
//   print_bench --make-folder=DIR [--photos=N]
//
// DIR (default: a temporary folder) must be on the disk the photos would live on. --make-folder
// writes the photos there and stops, e.g. to run later on a share with --folder.
// The photos carry a camera's 160x107 EXIF thumbnail: it covers the print rows' 150x150 box, but not
// the 256-pixel box the loader makes for its disk cache, so the loader decodes the photos.
#include "browse/ThumbnailLoader.h"
#include "data/Connection.h"
#include "data/DatabaseFiles.h"
#include "data/ProgramFolder.h"
#include "data/SelectionDatabase.h"
#include "data/SelectionStore.h"
#include "export/OrderSheet.h"
#include "export/OrderSheetTemplate.h"
#include "export/PreviewWindow.h"
#include "export/PrintRows.h"
#include "export/ReportRenderer.h"
#include "export/ReportTemplateFile.h"
#include "support/CameraPhoto.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using tarvolin::exporting::PrintRows;

namespace {

int PhotoCount = 200;
constexpr QSize PhotoSize(6000, 4000);
constexpr QSize GridBox(150, 150);

QString g_folder;
QString g_programFolder;
QStringList g_files;

void writePhotos(const QString& folder) {
    const QByteArray photo = tarvolin::bench::cameraPhoto(PhotoSize);
    QDir().mkpath(folder);
    for (int i = 1; i <= PhotoCount; ++i) {
        QFile file(QDir(folder).filePath(u"IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'))));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(photo) != photo.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    ::sync();
}

// Every photo of the folder chosen once, as the counter leaves an order.
void chooseAll() {
    g_files = QDir(g_folder).entryList({u"*.jpg"_s}, QDir::Files, QDir::Name);
    tarvolin::data::DatabaseFiles::createProgramFolder(g_programFolder);
    tarvolin::data::SelectionDatabase::ensureIn(
        g_folder, QDir(g_programFolder).filePath(tarvolin::data::ProgramFolder::SelectionTemplate));
    tarvolin::data::Connection selection(tarvolin::data::SelectionDatabase::fileIn(g_folder));
    tarvolin::data::SelectionStore store(selection);
    for (const QString& file : g_files)
        store.choose(file);
}

void reportPerPhoto(benchmark::State& state) {
    state.counters["photos_per_s"] =
        benchmark::Counter(double(g_files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PrintRows(benchmark::State& state) {
    tarvolin::data::Connection selection(tarvolin::data::SelectionDatabase::fileIn(g_folder));
    tarvolin::data::Connection print(
        QDir(g_programFolder).filePath(tarvolin::data::ProgramFolder::PrintDatabase));
    for (auto _ : state) {
        const auto rows = PrintRows::collect(selection, g_files);
        PrintRows::write(print, g_folder, rows);
    }
    reportPerPhoto(state);
}

// The grid's loader over the same files, its disk cache in a fresh folder each round.
void BM_GridLoader(benchmark::State& state) {
    QStringList paths;
    for (const QString& file : g_files)
        paths << QDir(g_folder).filePath(file);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir cache;
        tarvolin::browse::ThumbnailLoader loader;
        loader.setCacheDirectory(cache.path());
        loader.setBoxSize(GridBox);
        QEventLoop loop;
        qsizetype remaining = paths.size();
        QObject::connect(&loader, &tarvolin::browse::ThumbnailLoader::thumbnailReady, &loop, [&] {
            if (--remaining == 0)
                loop.quit();
        });
        state.ResumeTiming();
        loader.setWanted(paths);
        loop.exec();
    }
    reportPerPhoto(state);
}

tarvolin::exporting::ReportDocument prepareSheet() {
    tarvolin::data::Connection selection(tarvolin::data::SelectionDatabase::fileIn(g_folder));
    tarvolin::data::Connection print(
        QDir(g_programFolder).filePath(tarvolin::data::ProgramFolder::PrintDatabase));
    tarvolin::data::Connection settings(
        QDir(g_programFolder).filePath(tarvolin::data::ProgramFolder::SettingsDatabase));
    return tarvolin::exporting::OrderSheet::build(
        QDir(g_programFolder).filePath(tarvolin::exporting::OrderSheet::TemplateFile),
        tarvolin::exporting::OrderSheet::loadDatasets(selection, print, settings), u"王丽"_s,
        u"13800138000"_s);
}

// Reads the print rows written by BM_PrintRows, so it runs after it.
void BM_PrepareSheet(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(prepareSheet());
    state.counters["pages"] = double(prepareSheet().pageCount());
}

void BM_WritePdf(benchmark::State& state) {
    const auto sheet = prepareSheet();
    QTemporaryDir folder;
    for (auto _ : state)
        tarvolin::exporting::ReportRenderer::writePdf(sheet, folder.filePath(u"sheet.pdf"_s));
    state.counters["MB"] = double(QFileInfo(folder.filePath(u"sheet.pdf"_s)).size()) / 1e6;
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(folder.filePath(u"sheet.pdf"_s), qEnvironmentVariable("KEEP_PDF"));
}

// Every page seen for the first time: the costly turn, since a page once painted is kept.
void BM_PageTurn(benchmark::State& state) {
    const auto sheet = prepareSheet();
    std::unique_ptr<tarvolin::exporting::PreviewWindow> window;
    QPushButton* next = nullptr;
    const auto open = [&] {
        window = std::make_unique<tarvolin::exporting::PreviewWindow>(sheet);
        window->resize(1600, 900);
        window->show();
        window->repaint();
        next = window->findChild<QPushButton*>(u"BitBtn5"_s);
    };
    open();
    for (auto _ : state) {
        if (window->currentPage() + 1 >= sheet.pageCount()) {
            state.PauseTiming();
            open();
            state.ResumeTiming();
        }
        next->click();
        // Rendering the window paints the new page, as the screen would.
        benchmark::DoNotOptimize(window->findChild<QScrollArea*>()->viewport()->grab());
    }
}

} // namespace

BENCHMARK(BM_PrintRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GridLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PrepareSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the placeholder picture draws text; the preview is a window
    Exiv2::XmpParser::initialize();
    QString makeFolder;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--folder="))
            g_folder = QString::fromLocal8Bit(argument.mid(9));
        else if (argument.startsWith("--make-folder="))
            makeFolder = QString::fromLocal8Bit(argument.mid(14));
        else if (argument.startsWith("--photos="))
            PhotoCount = argument.mid(9).toInt();
        else
            rest.push_back(argv[i]);
    }
    if (!makeFolder.isEmpty()) {
        writePhotos(makeFolder);
        return 0;
    }
    QTemporaryDir temporary;
    QTemporaryDir program;
    g_programFolder = program.path();
    if (g_folder.isEmpty()) {
        g_folder = temporary.path();
        writePhotos(g_folder);
    }
    chooseAll();
    tarvolin::exporting::ReportTemplateFile::write(
        tarvolin::exporting::OrderSheetTemplate::design(),
        QDir(g_programFolder).filePath(tarvolin::exporting::OrderSheet::TemplateFile));
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
