#pragma once

#include <QByteArray>
#include <QSize>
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

} // namespace tarvolin::test
