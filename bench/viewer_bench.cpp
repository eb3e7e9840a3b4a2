// Latency of the full-screen viewer on camera-sized JPEGs: a "next" key to the new photo painted
// (look-ahead warm and cold), a button press to the actual-size view painted, and the resident
// memory while stepping through a long folder of 45-MP photos, and a quarter turn to the turned
// photo painted (the file written in the background meanwhile).
//
//   viewer_bench [--files N] [--steps N] [--folder DIR]
//
// Without QT_QPA_PLATFORM it paints offscreen on a 1920x1080 screen; under X (xcb) it uses the
// real screen.
#include "browse/CustomerSession.h"
#include "browse/JpegThumbnailer.h"
#include "data/Connection.h"
#include "data/DatabaseFiles.h"
#include "data/ProgramFolder.h"
#include "data/SelectionStore.h"
#include "viewer/ActualSizeView.h"
#include "viewer/FittedView.h"
#include "viewer/PhotoWriteQueue.h"
#include "viewer/ShowViewer.h"
#include "viewer/ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::viewer;

namespace {

constexpr int Quality = 92;

quint32 xorshift(quint32& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A photo-like picture, so that entropy decoding costs what it costs on a camera file: soft
// lighting across the frame, objects with hard edges, fine fabric-like texture on some of them,
// and sensor grain everywhere.
QByteArray cameraLikeJpeg(int width, int height, quint32 seed) {
    struct Blob {
        int x, y, radius, r, g, b, texture;
    };
    quint32 state = seed * 747796405u + 2891336453u;
    std::vector<Blob> blobs(90);
    for (Blob& blob : blobs) {
        blob = {int(xorshift(state) % width),
                int(xorshift(state) % height),
                int(height / 30 + xorshift(state) % (height / 5)),
                int(xorshift(state) % 220),
                int(xorshift(state) % 220),
                int(xorshift(state) % 220),
                int(xorshift(state) % 3)};
    }
    std::vector<uchar> rgb(size_t(width) * height * 3);
    std::vector<std::array<int, 4>> row(
        static_cast<size_t>(width)); // r, g, b, texture of each pixel of a line
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = {120 + 60 * x / width, 150, 200 - 80 * y / height, 0};
        // Later objects in front of earlier ones.
        for (const Blob& blob : blobs) {
            const int dy = y - blob.y;
            if (std::abs(dy) >= blob.radius)
                continue;
            const int half = int(std::sqrt(double(blob.radius) * blob.radius - double(dy) * dy));
            for (int x = std::max(0, blob.x - half); x <= std::min(width - 1, blob.x + half); ++x)
                row[size_t(x)] = {blob.r, blob.g, blob.b, blob.texture};
        }
        uchar* line = rgb.data() + size_t(y) * width * 3;
        const double light = 0.75 + 0.25 * std::sin(y * 3.1 / height + seed);
        for (int x = 0; x < width; ++x) {
            const auto& [r, g, b, texture] = row[size_t(x)];
            int detail = 0;
            if (texture == 1)
                detail = ((x / 3 + y / 3) & 1) ? 14 : -14;
            else if (texture == 2)
                detail = int(12 * std::sin(x * 0.9) * std::cos(y * 0.7));
            const quint32 grain = xorshift(state);
            line[x * 3] = uchar(std::clamp(int(r * light) + detail + int(grain & 15) - 7, 0, 255));
            line[x * 3 + 1] = uchar(std::clamp(int(g * light) + detail + int((grain >> 8) & 15) - 7, 0, 255));
            line[x * 3 + 2] =
                uchar(std::clamp(int(b * light) + detail + int((grain >> 16) & 15) - 7, 0, 255));
        }
    }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor, rgb.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size, TJSAMP_422,
                    Quality, 0) != 0)
        qFatal("tjCompress2: %s", tjGetErrorStr2(compressor));
    QByteArray bytes(reinterpret_cast<const char*>(jpeg), qsizetype(size));
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
}

// `count` distinct photos, hard-linked under `names` names (the folder a long shoot gives).
QStringList makeFolder(const QString& folder, int width, int height, int count, int names) {
    QDir().mkpath(folder);
    QStringList distinct;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + u"/src_%1.jpg"_s.arg(i, 3, 10, QChar(u'0'));
        distinct << path;
        if (QFileInfo::exists(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(cameraLikeJpeg(width, height, quint32(i + 1))) < 0)
            qFatal("cannot write %s", qPrintable(path));
        std::fprintf(stderr, "\r  %dx%d: %d/%d", width, height, i + 1, count);
    }
    std::fprintf(stderr, "\n");
    QStringList keys;
    for (int i = 0; i < names; ++i) {
        const QString key = u"IMG_%1.JPG"_s.arg(i + 1, 4, 10, QChar(u'0'));
        const QString path = folder + u'/' + key;
        if (!QFileInfo::exists(path) && ::link(QFile::encodeName(distinct[i % count]).constData(),
                                               QFile::encodeName(path).constData()) != 0)
            qFatal("cannot link %s", qPrintable(path));
        keys << key;
    }
    return keys;
}

qint64 procStatusKb(const char* field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeakMemory() {
    malloc_trim(0);
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the event loop until a paint of `view` ends with `done` holding; returns the milliseconds
// from `timer`'s start to the end of that paint, or -1 after 20 s.
template <typename View>
double waitFor(View* view, const QElapsedTimer& timer, const std::function<bool()>& done) {
    QEventLoop loop;
    double at = -1;
    const auto connection = QObject::connect(view, &View::painted, &loop, [&] {
        if (at < 0 && done()) {
            at = timer.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return at;
}

void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Stats {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double median() const {
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

class Bench {
public:
    Bench(const QString& folder, const QStringList& keys, const QString& programFolder, int lookAhead,
          const QHash<QString, QImage>& thumbnails)
        : m_session(QDir(programFolder).filePath(data::ProgramFolder::SelectionTemplate))
        , m_options{{},
                    [thumbnails](const QString& path) { return thumbnails.value(path); },
                    programFolder,
                    lookAhead} {
        m_session.load(folder, false);
        m_session.setGridOrder(keys);
        m_options.photoWrites = &m_writes;
    }

    ViewerWindow* open(int row, double* openMs) {
        QElapsedTimer timer;
        timer.start();
        m_window = std::make_unique<ViewerWindow>(m_session, m_options, row);
        m_window->show();
        *openMs = waitFor(fitted(), timer, [this] { return fitted()->isSharp(); });
        return m_window.get();
    }

    FittedView* fitted() const { return m_window->findChild<FittedView*>(u"en2"_s); }
    ActualSizeView* actual() const { return m_window->findChild<ActualSizeView*>(u"en1"_s); }

    // A "next" key; the time until the new photo is painted sharp.
    double next() {
        const int target = m_window->currentIndex() + 1;
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QApplication::sendEvent(fitted(), &press);
        return waitFor(fitted(), timer,
                       [this, target] { return m_window->currentIndex() == target && fitted()->isSharp(); });
    }

    // A "next" key only, as a held key sends them; the time until something of the photo is painted.
    double nextShown() {
        const int target = m_window->currentIndex() + 1;
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
        QApplication::sendEvent(fitted(), &press);
        return waitFor(fitted(), timer, [this, target] {
            return m_window->currentIndex() == target && !fitted()->picture().isNull();
        });
    }

    // A press in the middle of the photo; the time until the actual-size view is painted at full resolution.
    double press() {
        QElapsedTimer timer;
        timer.start();
        const QPointF centre(fitted()->width() / 2.0, fitted()->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, centre, fitted()->mapToGlobal(centre), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(fitted(), &down);
        const double ms =
            waitFor(actual(), timer, [this] { return actual()->isVisible() && actual()->isActualSize(); });
        QMouseEvent up(QEvent::MouseButtonRelease, centre, fitted()->mapToGlobal(centre), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(actual(), &up);
        return ms;
    }

    // "顺时针旋转" from the menu; the time until the turned photo is painted.
    double turn() {
        QAction* clockwise = m_window->findChild<QAction*>(u"N901"_s);
        const QSize before = fitted()->picture().size();
        QElapsedTimer timer;
        timer.start();
        clockwise->trigger();
        return waitFor(fitted(), timer, [this, before] {
            return fitted()->isSharp() && fitted()->picture().size() != before;
        });
    }

    // The time until the file of the photo on screen holds every turn given.
    double written(const QElapsedTimer& since) {
        const QString path =
            QDir(m_session.folder()).filePath(m_session.gridOrder().value(m_window->currentIndex()));
        while (m_writes.isBusy(path))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return since.nsecsElapsed() / 1e6;
    }

    void close() { m_window.reset(); }

private:
    browse::CustomerSession m_session;
    PhotoWriteQueue m_writes;
    ViewerOptions m_options;
    std::unique_ptr<ViewerWindow> m_window;
};

void printRow(const char* what, const QString& size, const Stats& stats, double limit) {
    std::printf("| %-58s | %-6s | %8.1f | %8.1f | %6.0f | %-4s |\n", what, qPrintable(size), stats.median(),
                stats.max(), limit,
                limit <= 0            ? ""
                : stats.max() < limit ? "ok"
                                      : "OVER");
}

// The thumbnails the grid would hold: the viewer shows them scaled up while it decodes.
QHash<QString, QImage> gridThumbnails(const QString& folder, const QStringList& keys) {
    QHash<quint64, QImage> byFile; // the names are hard links to a few files
    QHash<QString, QImage> thumbnails;
    for (const QString& key : keys) {
        const QString path = QDir(folder).filePath(key);
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        const quint64 inode = quint64(status.st_ino);
        if (!byFile.contains(inode))
            byFile.insert(inode, browse::makeThumbnail(path, QSize(128, 128)).image);
        thumbnails.insert(path, byFile.value(inode));
    }
    return thumbnails;
}

void measure(const QString& label, const QString& folder, const QStringList& keys, const QString& program) {
    const QHash<QString, QImage> thumbnails = gridThumbnails(folder, keys);
    const int rounds = std::min<int>(8, int(keys.size()) / 4);
    const bool large = label.startsWith(u"45"_s);

    Stats open, warm, cold, press, held, turn, write;
    {
        Bench bench(folder, keys, program, 1, thumbnails);
        double opened = 0;
        bench.open(0, &opened);
        open.add(opened);
        // A customer looks at each photo a moment: the neighbours and the full resolution are ready.
        for (int i = 0; i < rounds; ++i) {
            idle(1000);
            press.add(bench.press());
            idle(200);
            warm.add(bench.next());
        }
        // Quarter turns, each 300 ms after the last while the file is still being written; four,
        // so that the photo ends as it began.
        for (int i = 0; i < rounds / 2; ++i) {
            idle(1000);
            QElapsedTimer sinceFirst;
            sinceFirst.start();
            for (int quarter = 0; quarter < 4; ++quarter) {
                turn.add(bench.turn());
                idle(300);
            }
            write.add(bench.written(sinceFirst));
            warm.add(bench.next());
        }
        // A held key (30 a second): each key shows something at once; the photo sharpens later.
        for (int i = 0; i < rounds * 2; ++i) {
            held.add(bench.nextShown());
            idle(33);
        }
        bench.close();
    }
    {
        Bench bench(folder, keys, program, 0, thumbnails); // no look-ahead: every step decodes anew
        double opened = 0;
        bench.open(keys.size() / 2, &opened);
        open.add(opened);
        idle(1500); // the opening photo's full resolution is decoded at once; let it finish
        // A step every fifth of a second: before the full resolution of the photo is asked for.
        for (int i = 0; i < rounds; ++i) {
            idle(100);
            cold.add(bench.next());
        }
        bench.close();
    }
    printRow("open the viewer, cold", label, open, 0);
    printRow("next key -> painted sharp, look-ahead warm", label, warm, 30);
    printRow("next key -> painted sharp, look-ahead cold", label, cold, large ? 300 : 200);
    printRow("held key -> thumbnail or photo painted", label, held, 30);
    printRow("press after 1 s on screen -> actual size painted", label, press, 50);
    printRow("clockwise turn -> turned photo painted", label, turn, 50);
    printRow("four turns 300 ms apart -> file written (background)", label, write, 0);
}

void measureMemory(const QString& folder, const QStringList& keys, const QString& program) {
    const QHash<QString, QImage> thumbnails = gridThumbnails(folder, keys);
    resetPeakMemory();
    const qint64 before = procStatusKb("VmRSS:");
    Bench bench(folder, keys, program, 1, thumbnails);
    double opened = 0;
    bench.open(0, &opened);
    QElapsedTimer total;
    total.start();
    for (int i = 1; i < keys.size(); ++i) {
        // Every fifth photo is looked at long enough for its full resolution, and pressed.
        if (i % 5 == 0) {
            idle(900);
            bench.press();
        }
        bench.next();
    }
    const qint64 peak = procStatusKb("VmHWM:");
    const qint64 after = procStatusKb("VmRSS:");
    bench.close();
    std::printf("\nStepping through %lld photos of 45 MP (every fifth pressed for actual size), %.0f s:\n",
                qlonglong(keys.size()), total.elapsed() / 1000.0);
    std::printf("  resident before %.0f MB, at the end %.0f MB, peak %.0f MB (limit 1024 MB): %s\n",
                before / 1024.0, after / 1024.0, peak / 1024.0, peak < 1024 * 1024 ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir screenConfig;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = screenConfig.filePath(u"screen.json"_s);
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"files"_s, u"Distinct photos of each size (default 10)."_s, u"count"_s, u"10"_s});
    parser.addOption({u"steps"_s, u"Photos in the memory run (default 200)."_s, u"count"_s, u"200"_s});
    parser.addOption({u"folder"_s, u"Where to keep the generated photos for the next run."_s, u"dir"_s});
    parser.process(app);
    const int files = std::max(4, parser.value(u"files"_s).toInt());
    const int steps = std::max(10, parser.value(u"steps"_s).toInt());

    QTemporaryDir temporary;
    const QString root = parser.isSet(u"folder"_s) ? parser.value(u"folder"_s) : temporary.path();
    const QString program = root + u"/program"_s;
    if (!QFileInfo::exists(program + u'/' + data::ProgramFolder::SelectionTemplate)) {
        QDir().mkpath(program);
        data::DatabaseFiles::createProgramFolder(program);
    }
    std::fprintf(stderr, "Photos in %s\n", qPrintable(root));
    struct Set {
        QString label;
        QString folder;
        QStringList keys;
    };
    std::vector<Set> sets;
    for (const auto& [label, width, height] :
         {std::tuple{u"24 MP"_s, 6000, 4000}, std::tuple{u"45 MP"_s, 8256, 5504}}) {
        const QString folder = root + u'/' + QString(label).remove(u' ');
        const QStringList keys = makeFolder(folder, width, height, files, std::max(files * 2, steps));
        const QString database = folder + u'/' + data::ProgramFolder::SelectionTemplate;
        if (!QFileInfo::exists(database))
            QFile::copy(program + u'/' + data::ProgramFolder::SelectionTemplate, database);
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        sets.push_back({label, folder, keys});
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    std::printf(
        "\nViewer latency, %s platform, screen %dx%d, %d cores, JPEG quality %d 4:2:2, warm page cache.\n"
        "Milliseconds from the event to the end of the paint that shows the result.\n\n",
        qPrintable(QGuiApplication::platformName()), screen->geometry().width(), screen->geometry().height(),
        QThread::idealThreadCount(), Quality);
    std::printf("| %-58s | %-6s | %8s | %8s | %6s | %-4s |\n", "what", "photo", "median", "max", "limit", "");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(60, '-').constData(), QByteArray(8, '-').constData(),
                QByteArray(10, '-').constData(), QByteArray(10, '-').constData(),
                QByteArray(8, '-').constData(), QByteArray(6, '-').constData());
    for (const Set& set : sets)
        measure(set.label, set.folder, set.keys.mid(0, files * 2), program);
    measureMemory(sets.back().folder, sets.back().keys.mid(0, steps), program);
    return 0;
}
