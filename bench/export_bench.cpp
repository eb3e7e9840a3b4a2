// Export speed on 1 GB of camera-sized JPEGs: this program's export (each photo flushed to the
// disk before it counts as copied) against `cp -r` followed by `sync`, on the same files to the
// same disk, in one run.
//
//   export_bench [--megabytes N] [--folder DIR] [--rounds N]
#include "export/ExportPlan.h"
#include "export/Exporter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <turbojpeg.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarvolin::exporting;

namespace {

// A 24-megapixel photo with fine detail compresses to what a camera writes (about 8 MB).
QByteArray cameraJpeg(quint32 seed) {
    // Each pixel is a byte-masked gradient plus noise from 0 to 11: red follows x, green follows
    // y, blue steps every 32 pixels along x + y. For example, x = 3000 with noise 5 gives red 3000
    // * 255 / 6000 + 5 = 132. The seed fixes the noise, so equal seeds give equal files.
    constexpr int Width = 6000;
    constexpr int Height = 4000;
    std::vector<unsigned char> rgb(std::size_t(Width) * Height * 3);
    QRandomGenerator random(seed);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            unsigned char* pixel = &rgb[(std::size_t(y) * Width + x) * 3];
            const int noise = int(random.bounded(12));
            pixel[0] = uchar((x * 255 / Width + noise) & 0xff);
            pixel[1] = uchar((y * 255 / Height + noise) & 0xff);
            pixel[2] = uchar(((x + y) / 32 + noise) & 0xff);
        }
    }
    // The output pointer starts null and the size zero, so turbojpeg allocates the buffer itself.
    // Any failure aborts the whole program through qFatal.
    tjhandle handle = tjInitCompress();
    unsigned char* output = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, rgb.data(), Width, Width * 3, Height, TJPF_RGB, &output, &size, TJSAMP_422, 92,
                    0) != 0)
        qFatal("tjCompress2: %s", tjGetErrorStr2(handle));
    // The bytes are copied out before tjFree, because the buffer belongs to turbojpeg.
    QByteArray jpeg(reinterpret_cast<const char*>(output), qsizetype(size));
    tjFree(output);
    tjDestroy(handle);
    return jpeg;
}

// Every file different: a comment segment with the file's number follows the start marker.
QByteArray numbered(const QByteArray& jpeg, int number) {
    // The segment length is big-endian and counts its own two length bytes plus the text. For
    // example, "photo 7" has 7 bytes, so the length is 9, written 0x00 0x09. The result is that no
    // two files share their bytes.
    const QByteArray text = "photo " + QByteArray::number(number);
    QByteArray segment("\xFF\xFE");
    segment.append(char((text.size() + 2) >> 8)).append(char((text.size() + 2) & 0xff)).append(text);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Any nonzero result from QProcess::execute aborts the benchmark: a failed exit, a crash, or a
// program that could not start.
void run(const QString& program, const QStringList& arguments) {
    if (QProcess::execute(program, arguments) != 0)
        qFatal("%s failed", qPrintable(program));
}

// Progress is ignored, so the timed export does no reporting work.
class Quiet : public ExportObserver {
public:
    void photoStarted(const ExportGroup&, const QString&, qint64, int) override {}
    void bytesCopied(qint64, qint64) override {}
};

// The vector is taken by value, so sorting leaves the caller's copy alone. For an even count this
// picks the upper middle: {3, 1, 4, 2} sorts to index 2, giving 3. An empty vector must not be
// passed; rounds of at least 1 prevent that.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"megabytes"_s, u"How much to export."_s, u"N"_s, u"1024"_s});
    parser.addOption({u"folder"_s, u"Where the files go (a folder on the disk to measure)."_s, u"DIR"_s});
    parser.addOption({u"rounds"_s, u"Runs of each; the median is reported."_s, u"N"_s, u"3"_s});
    parser.process(app);

    // With the default of 1024, this gives 1073741824 bytes.
    const qint64 wanted = parser.value(u"megabytes"_s).toLongLong() * 1024 * 1024;
    // A zero, negative or non-numeric value becomes 1, so each list always gets a median.
    const int rounds = std::max(1, parser.value(u"rounds"_s).toInt());
    // The work folder sits on the chosen disk and is removed with everything in it when the
    // program ends.
    QTemporaryDir work(parser.isSet(u"folder"_s) ? parser.value(u"folder"_s) + u"/export-bench-XXXXXX"_s
                                                 : QDir::tempPath() + u"/export-bench-XXXXXX"_s);
    if (!work.isValid())
        qFatal("cannot make a work folder");
    const QString source = work.filePath(u"photos"_s);
    QDir().mkpath(source);

    std::printf("generating %lld MB of photos in %s ...\n", wanted / (1024 * 1024), qPrintable(work.path()));
    std::vector<QByteArray> originals;
    for (quint32 seed = 1; seed <= 4; ++seed)
        originals.push_back(cameraJpeg(seed));
    // Files alternate between the two groups: even numbers go to the first group, odd numbers to
    // the second.
    ExportPlan plan{u"13800138000"_s, u"张三"_s, {}, {}};
    plan.groups.push_back({u"放大  数量：1  尺寸：24寸"_s, u"放大  数量：1  尺寸：24寸"_s, {}});
    plan.groups.push_back({u"相册  数量：1  尺寸：10寸"_s, u"相册  数量：1  尺寸：10寸"_s, {}});
    qint64 total = 0;
    // Files are added until the total reaches the target, so the last one may overshoot. For
    // example, a 10 MB target with 4 MB files gives three files and 12 MB.
    for (int n = 0; total < wanted; ++n) {
        const QString name = u"IMG_%1.jpg"_s.arg(n, 4, 10, QChar(u'0'));
        const QByteArray bytes = numbered(originals[std::size_t(n) % originals.size()], n);
        QFile file(QDir(source).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        plan.groups[std::size_t(n) % 2].rows.push_back(
            {name, plan.groups[std::size_t(n) % 2].name, u"调色"_s});
        total += bytes.size();
    }
    // This flushes the generated files, so the first timed run does not also write them out.
    run(u"sync"_s, {});
    const qsizetype files = plan.groups[0].rows.size() + plan.groups[1].rows.size();
    std::printf("%lld files, %.1f MB each on average\n", qlonglong(files), double(total) / files / 1e6);

    // Right after a gigabyte was written the disk is slower for a while (the host's cache
    // drains), so each run starts on a settled disk, and the two take turns at going first.
    const auto settle = [] {
        run(u"sync"_s, {});
        QThread::sleep(3);
    };
    // The sync is inside the timing so that cp's cached writes reach the disk, as the export's
    // per-photo flushes do. The removal afterwards is not timed.
    const auto timeCopy = [&](const QString& target) {
        settle();
        QElapsedTimer timer;
        timer.start();
        run(u"cp"_s, {u"-r"_s, source, target});
        run(u"sync"_s, {});
        const double seconds = timer.nsecsElapsed() / 1e9;
        QDir(target).removeRecursively();
        return seconds;
    };
    // The exporter is built before the clock starts, but both prepare and run are timed.
    const auto timeExport = [&](const QString& target) {
        settle();
        Exporter exporter(plan, source, target);
        Quiet quiet;
        QElapsedTimer timer;
        timer.start();
        exporter.prepare();
        exporter.run(quiet);
        const double seconds = timer.nsecsElapsed() / 1e9;
        QDir(target).removeRecursively();
        return seconds;
    };
    std::vector<double> copySeconds, exportSeconds;
    for (int round = 0; round < rounds; ++round) {
        const QString copied = work.filePath(u"cp-%1"_s.arg(round));
        const QString exported = work.filePath(u"export-%1"_s.arg(round));
        if (round % 2 == 0) {
            copySeconds.push_back(timeCopy(copied));
            exportSeconds.push_back(timeExport(exported));
        } else {
            exportSeconds.push_back(timeExport(exported));
            copySeconds.push_back(timeCopy(copied));
        }
        std::printf("round %d: cp -r + sync %.2f s, export %.2f s\n", round + 1, copySeconds.back(),
                    exportSeconds.back());
    }

    // For example, cp at 10 s and export at 12 s give a ratio of 1.2 and print "(<= 1.3)". GB/s
    // divides by 1e9, while the size option counts binary megabytes.
    const double copy = median(copySeconds);
    const double ours = median(exportSeconds);
    std::printf("\n%-28s %10s %10s\n", "", "seconds", "GB/s");
    std::printf("%-28s %10.2f %10.2f\n", "cp -r + sync", copy, total / copy / 1e9);
    std::printf("%-28s %10.2f %10.2f\n", "export (flushed per photo)", ours, total / ours / 1e9);
    std::printf("%-28s %10.2f %10s\n", "export / cp", ours / copy,
                ours / copy <= 1.3 ? "(<= 1.3)" : "(> 1.3!)");
    std::printf("median of %d rounds; %lld bytes in %lld files\n", rounds, qlonglong(total),
                qlonglong(files));
    return 0;
}
