#pragma once

#include <QString>

namespace tarvolin::bench {

// Runs the registered benchmarks over photos in one folder, taking `--folder=DIR` (default: a
// temporary folder, removed after) and `--photos=N` off the command line and passing the rest to
// Google Benchmark. DIR must be on the disk the photos would live on.
int runPhotoBenchmarks(int argc, char** argv, QString& folder, int& photoCount);

} // namespace tarvolin::bench
