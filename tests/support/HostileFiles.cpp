/*
 * Builds hostile inputs for tests: a tiny JPEG whose header claims a huge picture, a forked child
 * that runs work under memory caps and pipes its result back, and a runner that frees a reader
 * stuck on a named pipe. Parent and child meet only through one pipe and the exit status.
 */
#include "HostileFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TARVOLIN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLIN_UNDER_ASAN 1
#endif
#endif

namespace tarvolin::test {

QByteArray progressiveJpegClaiming(const QSize& claimed) {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 4));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        qFatal("cannot write a progressive JPEG");
    // SOF2: marker, length, precision, then height and width, big-endian.
    const qsizetype frame = bytes.indexOf("\xFF\xC2");
    if (frame < 0)
        qFatal("the JPEG writer made no progressive frame");
    // Each dimension is stored as two bytes, so only its low 16 bits reach the header; for 70000
    // the header reads 4464.
    bytes[frame + 5] = char(claimed.height() >> 8);
    bytes[frame + 6] = char(claimed.height() & 0xFF);
    bytes[frame + 7] = char(claimed.width() >> 8);
    bytes[frame + 8] = char(claimed.width() & 0xFF);
    return bytes;
}

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

[[noreturn]] void runChild(qint64 bytes, const std::function<QByteArray()>& work, int output) {
    // The default action of SIGALRM ends the child after a minute, which the parent sees as an
    // abnormal exit.
    alarm(60);
    // JPEGMEM is given in whole megabytes, at least one: 200000000 bytes gives 200M, and 500000
    // gives 1M.
    setenv("JPEGMEM", QByteArray::number(std::max<qint64>(1, bytes / 1000000)).append('M').constData(), 1);
#ifndef TARVOLIN_UNDER_ASAN
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // The first field of statm is the current virtual size in pages; the cap adds bytes to it.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(bytes);
    const rlimit cap{limit, limit};
    if (pages <= 0 || setrlimit(RLIMIT_AS, &cap) != 0)
        _exit(3);
#endif
    QByteArray result;
    std::thread([&] { result = work(); }).join();
    // _exit skips the atexit handlers and stdio flushing inherited from the parent; exit code 4
    // means the result could not be written.
    _exit(writeAll(output, result) ? 0 : 4);
}

} // namespace

std::optional<QByteArray> runWithMemoryCap(qint64 bytes, const std::function<QByteArray()>& work) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(fds[0]);
        runChild(bytes, work, fds[1]);
    }
    // Closing the parent's write end lets read see end of file once the child exits.
    close(fds[1]);
    QByteArray result;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, got);
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

void makePipe(const QString& path) {
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make a pipe at %s", qPrintable(path));
}

std::optional<QByteArray> runUnlessBlocked(const std::function<QByteArray()>& work, const QString& pipe) {
    using namespace std::chrono_literals;
    // Shared ownership keeps the promise alive for a detached worker that outlives this call.
    auto result = std::make_shared<std::promise<QByteArray>>();
    std::future<QByteArray> done = result->get_future();
    std::thread worker([work, result] { result->set_value(work()); });
    if (done.wait_for(5s) == std::future_status::ready) {
        worker.join();
        return done.get();
    }
    for (int attempt = 0; attempt < 100 && done.wait_for(50ms) != std::future_status::ready; ++attempt) {
        // A non-blocking open for writing succeeds only while a reader has the FIFO open, and
        // closing it at once gives that reader end of file.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    if (done.wait_for(0s) == std::future_status::ready)
        worker.join();
    else
        worker.detach();
    // Past the first five seconds the result is nullopt, even if work ended during the release
    // attempts.
    return std::nullopt;
}

} // namespace tarvolin::test
