#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace tarvolin::test {

// A small valid progressive JPEG whose frame header claims `claimed`: a few kilobytes that would make
// a decoder allocate for the whole claimed picture.
QByteArray progressiveJpegClaiming(const QSize& claimed);

// Runs `work` on a fresh thread of a forked child whose memory is capped to about `bytes` more than
// it uses already, and returns what `work` returned; nullopt when the child died or took over a
// minute. libjpeg-turbo's own cap (JPEGMEM) makes an oversized decode fail instead of allocating;
// outside ASan, whose shadow memory takes terabytes of address space, the address space is capped too.
std::optional<QByteArray> runWithMemoryCap(qint64 bytes, const std::function<QByteArray()>& work);

// Makes a pipe at `path`, for reads that would wait for a writer.
void makePipe(const QString& path);

// Runs `work` on a thread of its own and returns what it returned, or nullopt when it has not ended
// within five seconds. A reader then blocked on the pipe `pipe` is released by a writer that opens and
// closes it, so that the test still ends.
std::optional<QByteArray> runUnlessBlocked(const std::function<QByteArray()>& work, const QString& pipe);

} // namespace tarvolin::test
