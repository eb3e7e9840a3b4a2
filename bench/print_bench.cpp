// The print rows of an order sheet of 200 chosen 24-MP photos (a 150x150 JPEG of each, written to
// the print database) against the grid loader's time for the thumbnails of the same files; the sheet
// of those rows prepared from the shipped template; a page turn in the preview, from a click on the
// next-page button to the page painted; the sheet written as PDF beside each of the preview's other
// exports (web page, RTF, workbook, plain text), so that every export's time reads against the PDF's.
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
#include "export/HtmlExport.h"
#include "export/OrderSheet.h"
#include "export/OrderSheetTemplate.h"
#include "export/PlainTextExport.h"
#include "export/PreviewWindow.h"
#include "export/PrintRows.h"
#include "export/ReportRenderer.h"
#include "export/ReportTemplateFile.h"
#include "export/RtfExport.h"
#include "export/SpreadsheetExport.h"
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
using tarvolin::exporting::ReportDocument;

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

// The order sheet of the print rows from the shipped template.
ReportDocument prepareSheet() {
    namespace data = tarvolin::data;
    namespace exporting = tarvolin::exporting;
    data::Connection selection(data::SelectionDatabase::fileIn(g_folder));
    data::Connection print(QDir(g_programFolder).filePath(data::ProgramFolder::PrintDatabase));
    data::Connection settings(QDir(g_programFolder).filePath(data::ProgramFolder::SettingsDatabase));
    return exporting::OrderSheet::build(QDir(g_programFolder).filePath(exporting::OrderSheet::TemplateFile),
                                        exporting::OrderSheet::loadDatasets(selection, print, settings),
                                        u"张三"_s, u"13800138000"_s);
}

// The order sheet of every chosen photo, prepared once.
const ReportDocument& sheet() {
    static const ReportDocument document = [] {
        namespace data = tarvolin::data;
        namespace exporting = tarvolin::exporting;
        data::Connection selection(data::SelectionDatabase::fileIn(g_folder));
        data::Connection print(QDir(g_programFolder).filePath(data::ProgramFolder::PrintDatabase));
        data::Connection settings(QDir(g_programFolder).filePath(data::ProgramFolder::SettingsDatabase));
        PrintRows::write(print, g_folder, PrintRows::collect(selection, g_files));
        ReportDocument built = prepareSheet();
        // The photos here are copies of one file, but a studio's differ: every placed picture is
        // made its own, so that no export can write one picture for all.
        int distinct = 0;
        for (tarvolin::exporting::LaidOutPage& page : built.pages)
            for (tarvolin::exporting::PlacedObject& placed : page.objects)
                if (!placed.picture.isNull()) {
                    placed.picture = placed.picture.copy();
                    placed.picture.setPixel(0, 0, qRgb(distinct % 256, distinct / 256, 0));
                    ++distinct;
                }
        return built;
    }();
    return document;
}

void BM_PrepareSheet(benchmark::State& state) {
    state.counters["pages"] = sheet().pageCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(prepareSheet());
}

// Every page seen for the first time: the costly turn, since a page once painted is kept.
void BM_PageTurn(benchmark::State& state) {
    std::unique_ptr<tarvolin::exporting::PreviewWindow> window;
    QPushButton* next = nullptr;
    const auto open = [&] {
        window = std::make_unique<tarvolin::exporting::PreviewWindow>(sheet());
        window->resize(1600, 900);
        window->show();
        window->repaint();
        next = window->findChild<QPushButton*>(u"BitBtn5"_s);
    };
    open();
    for (auto _ : state) {
        if (window->currentPage() + 1 >= sheet().pageCount()) {
            state.PauseTiming();
            open();
            state.ResumeTiming();
        }
        next->click();
        // Rendering the view paints the new page, as the screen would.
        benchmark::DoNotOptimize(window->findChild<QScrollArea*>()->viewport()->grab());
    }
}

// One export of the sheet per round, into a fresh folder on the photos' disk.
template <typename Write> void exportSheet(benchmark::State& state, const QString& fileName, Write write) {
    const ReportDocument& document = sheet();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out(QDir(g_folder).filePath(u"export-XXXXXX"_s));
        const QString path = out.filePath(fileName);
        state.ResumeTiming();
        write(document, path);
    }
    state.counters["pages"] = document.pageCount();
}

void BM_ExportPdf(benchmark::State& state) {
    exportSheet(state, u"sheet.pdf"_s, [](const ReportDocument& document, const QString& path) {
        tarvolin::exporting::ReportRenderer::writePdf(document, path);
    });
}

void BM_ExportHtml(benchmark::State& state) {
    exportSheet(state, u"sheet.html"_s, [](const ReportDocument& document, const QString& path) {
        tarvolin::exporting::HtmlExport::write(document, path);
    });
}

void BM_ExportRtf(benchmark::State& state) {
    exportSheet(state, u"sheet.rtf"_s, [](const ReportDocument& document, const QString& path) {
        tarvolin::exporting::RtfExport::write(document, path);
    });
}

void BM_ExportSpreadsheet(benchmark::State& state) {
    exportSheet(state, u"sheet.xlsx"_s, [](const ReportDocument& document, const QString& path) {
        tarvolin::exporting::SpreadsheetExport::write(document, path);
    });
}

void BM_ExportText(benchmark::State& state) {
    exportSheet(state, u"sheet.txt"_s, [](const ReportDocument& document, const QString& path) {
        tarvolin::exporting::PlainTextExport::write(document, path);
    });
}

} // namespace

BENCHMARK(BM_PrintRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GridLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PrepareSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportRtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportSpreadsheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
