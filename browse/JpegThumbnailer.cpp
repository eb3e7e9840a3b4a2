#include "browse/JpegThumbnailer.h"

#include "browse/JpegDecoder.h"
#include "browse/JpegHead.h"
#include "browse/ThumbnailGeometry.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

namespace {

// Embedded thumbnails are rounded to whole pixels; 160x107 for 3:2 is already 0.3% off.
constexpr double AspectTolerance = 0.02;
constexpr qint64 MaxFileSize = 256LL << 20;
// A letterbox band after JPEG compression: near black, with some ringing next to the picture.
constexpr int DarkMean = 20;
constexpr int DarkPeak = 80;

Thumbnail failure(const QString& reason) {
    Thumbnail thumbnail;
    thumbnail.error = reason;
    return thumbnail;
}

// `stored` may live in a reused buffer: what is returned never shares it.
Thumbnail finished(const QImage& stored, const QSize& storedTarget, int orientation, Thumbnail::Source source,
                   bool partial) {
    const QImage scaled = stored.size() == storedTarget
                              ? stored.copy()
                              : stored.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Thumbnail thumbnail;
    thumbnail.image = orientedImage(scaled, orientation);
    thumbnail.partial = partial;
    thumbnail.source = source;
    return thumbnail;
}

double aspectOf(const QSize& size) {
    return double(size.width()) / size.height();
}

bool sameAspect(const QSize& a, const QSize& b) {
    return !a.isEmpty() && !b.isEmpty() && std::abs(aspectOf(a) / aspectOf(b) - 1.0) <= AspectTolerance;
}

// Where a thumbnail of `thumbnail` size would show a photo of `photo` size when the camera put it
// between black bands (a 4:3 thumbnail of a 3:2 photo), or whole when the aspects agree.
QSize expectedPictureSize(const QSize& thumbnail, const QSize& photo) {
    if (sameAspect(thumbnail, photo))
        return thumbnail;
    if (aspectOf(photo) > aspectOf(thumbnail))
        return QSize(thumbnail.width(), int(std::lround(thumbnail.width() / aspectOf(photo))));
    return QSize(int(std::lround(thumbnail.height() * aspectOf(photo))), thumbnail.height());
}

bool isDarkLine(const QImage& image, int index, bool row) {
    const int count = row ? image.width() : image.height();
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        const QRgb pixel = row ? image.pixel(i, index) : image.pixel(index, i);
        const int peak = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
        if (peak > DarkPeak)
            return false;
        sum += qGray(pixel);
    }
    return sum <= DarkMean * count;
}

// The part of a decoded embedded thumbnail that shows the photo: all of it, or the part between
// black bands whose width fits the photo's aspect. nullopt when it is neither (another crop, a
// stretched picture, or a photo that merely has dark edges).
std::optional<QRect> pictureArea(const QImage& thumbnail, const QSize& photo) {
    if (sameAspect(thumbnail.size(), photo))
        return thumbnail.rect();
    const bool bandsAboveAndBelow = aspectOf(photo) > aspectOf(thumbnail.size());
    const int length = bandsAboveAndBelow ? thumbnail.height() : thumbnail.width();
    const int across = bandsAboveAndBelow ? thumbnail.width() : thumbnail.height();
    const double pictureLength = bandsAboveAndBelow ? across / aspectOf(photo) : across * aspectOf(photo);
    const double bands = length - pictureLength;
    if (bands < 1.0)
        return std::nullopt;
    const int limit = int(std::ceil(bands)) + 2;
    int before = 0;
    while (before < limit && before < length && isDarkLine(thumbnail, before, bandsAboveAndBelow))
        ++before;
    int after = 0;
    while (after < limit && after < length && isDarkLine(thumbnail, length - 1 - after, bandsAboveAndBelow))
        ++after;
    if (before == 0 || after == 0 || std::abs(before + after - bands) > 2.5)
        return std::nullopt;
    const int inside = length - before - after;
    const QRect area =
        bandsAboveAndBelow ? QRect(0, before, across, inside) : QRect(before, 0, inside, across);
    if (!sameAspect(area.size(), photo))
        return std::nullopt;
    return area;
}

// The photo as the embedded thumbnail shows it, in stored orientation. Unless `anySize`, only when
// it covers `needed` without enlarging.
std::optional<QImage> embeddedPicture(JpegDecoder& decoder, const QByteArray& jpeg, const QSize& photo,
                                      const QSize& needed, bool anySize) {
    const auto header = decoder.readHeader(jpeg);
    if (!header)
        return std::nullopt;
    const QSize expected = expectedPictureSize(header->size, photo);
    if (expected.isEmpty())
        return std::nullopt;
    if (!anySize && (expected.width() < needed.width() || expected.height() < needed.height()))
        return std::nullopt;
    // Phones embed thumbnails a few times larger than a grid cell: the DCT scale takes the excess.
    const QSize minimum =
        anySize ? header->size
                : QSize(int(std::ceil(double(needed.width()) * header->size.width() / expected.width())),
                        int(std::ceil(double(needed.height()) * header->size.height() / expected.height())));
    const JpegDecoder::Result decoded = decoder.decode(jpeg, *header, minimum, false);
    if (decoded.outcome != JpegDecoder::Outcome::Complete)
        return std::nullopt;
    const auto area = pictureArea(decoded.image, photo);
    if (!area)
        return std::nullopt;
    return *area == decoded.image.rect() ? decoded.image : decoded.image.copy(*area);
}

} // namespace

Thumbnail makeThumbnail(const QString& filePath, const QSize& requestedBox) {
    const QSize box = requestedBox.expandedTo(QSize(1, 1));
    QFile file(filePath);
    switch (platform::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    case platform::OpenFailure::None:
        break;
    case platform::OpenFailure::Missing:
        return failure(u"无法读取：文件不存在"_s);
    case platform::OpenFailure::NotRegular:
        return failure(u"无法读取："_s + platform::notRegularFileText());
    case platform::OpenFailure::CannotOpen:
        return failure(u"无法读取：无法打开文件"_s);
    }
    const qint64 fileSize = file.size();
    if (fileSize == 0)
        return failure(u"无法读取：文件是空的"_s);
    if (fileSize > MaxFileSize)
        return failure(u"无法读取：文件太大"_s);
    const auto head = readJpegHead(file);
    if (!head)
        return failure(u"无法读取：不是 JPEG 文件"_s);
    const QString tooLarge = u"无法读取：图片太大"_s;
    if (head->storedSize.isValid() && !JpegDecoder::fitsInMemory(head->storedSize))
        return failure(tooLarge);

    const int orientation = head->orientation;
    const QSize storedBox = swapsAxes(orientation) ? box.transposed() : box;
    JpegDecoder decoder;
    if (head->storedSize.isValid() && !head->exifThumbnail.isEmpty()) {
        const QSize target = fittedSize(head->storedSize, storedBox);
        if (const auto picture =
                embeddedPicture(decoder, head->exifThumbnail, head->storedSize, target, false))
            return finished(*picture, target, orientation, Thumbnail::Source::Exif, false);
    }

    const QString unreadable = head->endsEarly ? u"无法读取：文件不完整"_s : u"无法读取：文件已损坏"_s;
    // Kept per thread: on a fresh allocation the page faults of a 10-MB file cost a fifth of its decode.
    thread_local std::vector<char> fileBuffer;
    thread_local std::vector<uchar> pixelBuffer;
    fileBuffer.resize(size_t(fileSize));
    if (!file.seek(0))
        return failure(unreadable);
    const qint64 read = file.read(fileBuffer.data(), fileSize);
    if (read <= 0)
        return failure(unreadable);
    const QByteArrayView data(fileBuffer.data(), read);
    const auto header = decoder.readHeader(data);
    const QSize photo = header ? header->size : head->storedSize;
    const QSize target = fittedSize(photo, storedBox);
    JpegDecoder::Result decoded;
    if (header)
        decoded = decoder.decode(data, *header, target, head->adobeMarker, &pixelBuffer);
    if (decoded.outcome == JpegDecoder::Outcome::Complete)
        return finished(decoded.image, target, orientation, Thumbnail::Source::Decoded, false);

    // A damaged file's embedded thumbnail still shows the whole picture, so it beats a grey half.
    if (photo.isValid() && !head->exifThumbnail.isEmpty()) {
        if (const auto picture = embeddedPicture(decoder, head->exifThumbnail, photo, target, true))
            return finished(*picture, target, orientation, Thumbnail::Source::Exif, true);
    }
    if (decoded.outcome == JpegDecoder::Outcome::Damaged)
        return finished(decoded.image, target, orientation, Thumbnail::Source::Decoded, true);
    return failure(decoded.outcome == JpegDecoder::Outcome::TooLarge ? tooLarge : unreadable);
}

} // namespace tarvolin::browse
