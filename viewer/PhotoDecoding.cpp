/*
 * Turns a photo file into an image for the viewer, either fitted to a box of device pixels or at
 * full stored resolution, and reports problems as a PhotoImage failure. Both entry points start
 * with readJpeg, which opens only regular files, checks limits and reads the whole file into a
 * per-thread buffer. A file whose head is not a JPEG goes to Qt's image readers instead. JPEG
 * pixels go into a buffer taken from the caller's pool: the fitted path copies out and gives the
 * buffer back, and the full path passes it to adopt.
 */
#include "viewer/PhotoDecoding.h"

#include "browse/JpegDecoder.h"
#include "browse/JpegHead.h"
#include "browse/ThumbnailGeometry.h"
#include "platform/RegularFile.h"
#include "viewer/PixelBufferPool.h"

#include <QFile>
#include <QImageReader>
#include <optional>
#include <variant>
#include <vector>

namespace tarvolin::viewer {

namespace {

using Failure = PhotoImage::Failure;

// Larger files are refused as TooLarge before any read.
constexpr qint64 MaxFileSize = 256LL << 20;
// What JpegDecoder agrees to decode in one piece.
constexpr qint64 MaxPixels = 64LL * 1024 * 1024;

PhotoImage failed(Failure failure) {
    PhotoImage photo;
    photo.failure = failure;
    return photo;
}

// A pipe or a device under a photo's name could block the reader for ever, or never end.
Failure openPhoto(QFile& file, QIODevice::OpenMode mode) {
    // CannotOpen, and any value not listed, ends at the return below.
    switch (platform::openRegularFile(file, mode)) {
    case platform::OpenFailure::None:
        return Failure::None;
    case platform::OpenFailure::Missing:
        return Failure::Missing;
    case platform::OpenFailure::NotRegular:
        return Failure::NotAPhoto;
    case platform::OpenFailure::CannotOpen:
        break;
    }
    return Failure::CannotOpen;
}

struct JpegFile {
    browse::JpegHead head;
    QByteArrayView data;
    browse::JpegDecoder::Header header;
};

// Reads the whole file into this thread's buffer, which the next photo reuses.
std::variant<JpegFile, Failure, std::nullptr_t> readJpeg(const QString& path, browse::JpegDecoder& decoder) {
    QFile file(path);
    if (const Failure failure = openPhoto(file, QIODevice::ReadOnly | QIODevice::Unbuffered);
        failure != Failure::None)
        return failure;
    const qint64 size = file.size();
    // An empty file counts as damaged rather than as not a photo.
    if (size == 0)
        return Failure::Damaged;
    if (size > MaxFileSize)
        return Failure::TooLarge;
    const auto head = browse::readJpegHead(file);
    if (!head)
        return nullptr; // not a JPEG: another reader may know it
    // Refused before the file is read, whatever scale is asked for.
    if (head->storedSize.isValid() && !browse::JpegDecoder::fitsInMemory(head->storedSize))
        return Failure::TooLarge;
    // The buffer keeps its capacity between photos on the same worker. The returned data view
    // points into it, so the view holds only until this thread reads its next file.
    thread_local std::vector<char> buffer;
    buffer.resize(size_t(size));
    // Reading the head moved the file position, so it must go back to the start before the whole
    // file is read.
    if (!file.seek(0))
        return Failure::CannotOpen;
    const qint64 read = file.read(buffer.data(), size);
    // A short read is accepted, and the view covers only the bytes that came; the header check
    // below then judges them.
    if (read <= 0)
        return Failure::CannotOpen;
    const QByteArrayView data(buffer.data(), read);
    const auto header = decoder.readHeader(data);
    if (!header)
        return Failure::Damaged;
    // Checked again with the decoder's size, because the head's stored size may have been invalid.
    if (!browse::JpegDecoder::fitsInMemory(header->size))
        return Failure::TooLarge;
    return JpegFile{*head, data, *header};
}

// Swaps width and height only for orientations that swap axes, so the same call maps stored to
// shown and shown to stored.
QSize storedSizeOf(const QSize& shown, int orientation) {
    return browse::swapsAxes(orientation) ? shown.transposed() : shown;
}

// A photo file that is not a JPEG (a PNG named .jpg, say), through Qt's readers.
PhotoImage readOther(const QString& path, const std::optional<QSize>& box) {
    QFile file(path);
    if (const Failure failure = openPhoto(file, QIODevice::ReadOnly); failure != Failure::None)
        return failed(failure);
    QImageReader reader(&file);
    // The reader turns the image upright, so shownSize below is already the shown size.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return failed(Failure::NotAPhoto);
    // The 64-bit product cannot overflow for large dimensions.
    if (qint64(size.width()) * size.height() > MaxPixels)
        return failed(Failure::TooLarge);
    QImage image = reader.read();
    if (image.isNull())
        return failed(Failure::NotAPhoto);
    PhotoImage photo;
    photo.shownSize = image.size();
    image = image.convertToFormat(QImage::Format_RGB32);
    // Fitted inside the box. For example, 3000×2000 in 800×800 becomes 800×533.
    photo.image = box ? image.scaled(image.size().scaled(*box, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation)
                      : image;
    return photo;
}

browse::JpegDecoder& threadDecoder() {
    // One decoder per worker thread, reused for each photo it decodes.
    thread_local browse::JpegDecoder decoder;
    return decoder;
}

qsizetype bytesFor(const QSize& size) {
    // Four bytes per pixel, multiplied in qsizetype so large photos do not overflow int.
    return qsizetype(size.width()) * 4 * size.height();
}

} // namespace

PhotoImage decodeFitted(const QString& filePath, const QSize& box, PixelBufferPool& pool) {
    browse::JpegDecoder& decoder = threadDecoder();
    auto read = readJpeg(filePath, decoder);
    if (const auto* failure = std::get_if<Failure>(&read))
        return failed(*failure);
    if (std::holds_alternative<std::nullptr_t>(read))
        return readOther(filePath, box.expandedTo(QSize(1, 1)));
    const JpegFile& jpeg = std::get<JpegFile>(read);

    const int orientation = jpeg.head.orientation;
    const QSize shown = storedSizeOf(jpeg.header.size, orientation);
    // Worked example: stored 6000×4000 with axes swapped is shown as 4000×6000. In a 1000×1000 box
    // the target is 666×1000, and the stored target is 1000×666.
    const QSize target =
        shown.scaled(box.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QSize storedTarget = storedSizeOf(target, orientation);
    // The decoder's own reduced size can differ from storedTarget; in that case the result is
    // scaled to storedTarget below.
    const QSize decodedSize = browse::JpegDecoder::scaledSize(jpeg.header.size, storedTarget);
    if (qint64(decodedSize.width()) * decodedSize.height() > MaxPixels)
        return failed(Failure::TooLarge);

    std::vector<uchar> pixels = pool.take(bytesFor(decodedSize));
    const auto decoded = decoder.decode(jpeg.data, jpeg.header, storedTarget, jpeg.head.adobeMarker, &pixels);
    PhotoImage photo;
    // A damaged JPEG still yields an image, marked partial.
    if (decoded.outcome == browse::JpegDecoder::Outcome::Complete ||
        decoded.outcome == browse::JpegDecoder::Outcome::Damaged) {
        // The scaled copy leaves the pooled buffer free for the next photo.
        const QImage scaled =
            decoded.image.size() == storedTarget
                ? decoded.image.copy()
                : decoded.image.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        photo.image = browse::orientedImage(scaled, orientation);
        photo.shownSize = shown;
        photo.partial = decoded.outcome == browse::JpegDecoder::Outcome::Damaged;
    } else {
        photo.failure =
            decoded.outcome == browse::JpegDecoder::Outcome::TooLarge ? Failure::TooLarge : Failure::Damaged;
    }
    // The buffer goes back to the pool in every outcome of the fitted path.
    pool.give(std::move(pixels));
    return photo;
}

PhotoImage decodeFull(const QString& filePath, PixelBufferPool& pool) {
    browse::JpegDecoder& decoder = threadDecoder();
    auto read = readJpeg(filePath, decoder);
    if (const auto* failure = std::get_if<Failure>(&read))
        return failed(*failure);
    if (std::holds_alternative<std::nullptr_t>(read))
        return readOther(filePath, std::nullopt);
    const JpegFile& jpeg = std::get<JpegFile>(read);

    const QSize size = jpeg.header.size;
    if (qint64(size.width()) * size.height() > MaxPixels)
        return failed(Failure::TooLarge);
    std::vector<uchar> pixels = pool.take(bytesFor(size));
    // Seen pixel for pixel: no fast IDCT, and chroma edges without steps.
    const auto decoded = decoder.decode(jpeg.data, jpeg.header, size, jpeg.head.adobeMarker, &pixels,
                                        browse::JpegDecoder::Precision::Exact);
    if (decoded.outcome == browse::JpegDecoder::Outcome::Failed ||
        decoded.outcome == browse::JpegDecoder::Outcome::TooLarge) {
        pool.give(std::move(pixels));
        return failed(decoded.outcome == browse::JpegDecoder::Outcome::TooLarge ? Failure::TooLarge
                                                                                : Failure::Damaged);
    }
    PhotoImage photo;
    photo.image = pool.adopt(std::move(pixels), decoded.image);
    // Unlike the fitted path, the full image stays in stored orientation. The orientation is
    // recorded for the caller, and only shownSize is swapped.
    photo.orientation = jpeg.head.orientation;
    photo.shownSize = storedSizeOf(size, jpeg.head.orientation);
    photo.partial = decoded.outcome == browse::JpegDecoder::Outcome::Damaged;
    return photo;
}

// Maps stored pixel coordinates to shown ones; the translation keeps the result in positive
// coordinates. For case 6, x' = h − y and y' = x, so stored (0,0) goes to (h,0) and (w,h) goes to
// (0,w).
QTransform shownTransform(int orientation, const QSize& storedSize) {
    const qreal w = storedSize.width();
    const qreal h = storedSize.height();
    switch (orientation) {
    case 2:
        return QTransform(-1, 0, 0, 1, w, 0);
    case 3:
        return QTransform(-1, 0, 0, -1, w, h);
    case 4:
        return QTransform(1, 0, 0, -1, 0, h);
    case 5:
        return QTransform(0, 1, 1, 0, 0, 0);
    case 6:
        return QTransform(0, 1, -1, 0, h, 0);
    case 7:
        return QTransform(0, -1, -1, 0, h, w);
    case 8:
        return QTransform(0, -1, 1, 0, 0, w);
    // Any other orientation value, including 1, leaves the coordinates unchanged.
    default:
        return QTransform();
    }
}

} // namespace tarvolin::viewer
