/*
 * Splits this program's --folder= and --photos= options from the arguments passed to Google
 * Benchmark, supplies a temporary folder when none is given, and runs every registered benchmark;
 * folder and count reach the benchmarks through the references.
 */
#include "PhotoBenchMain.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace tarvolin::bench {

int runPhotoBenchmarks(int argc, char** argv, QString& folder, int& photoCount) {
    std::unique_ptr<QTemporaryDir> temporary;
    std::vector<char*> rest;
    // Starting at 0 keeps argv[0] first in `rest`, where benchmark::Initialize expects the program
    // name.
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--folder="))
            folder = QString::fromLocal8Bit(argument.mid(9));
        else if (argument.startsWith("--photos="))
            photoCount = argument.mid(9).toInt();
        else
            rest.push_back(argv[i]);
    }
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    QDir().mkpath(folder);
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tarvolin::bench
