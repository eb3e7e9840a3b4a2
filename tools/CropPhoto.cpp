/*
 * Reads a photo file and decodes it into an upright, full-resolution image. Failures of type Error
 * or std::exception become a user message in the result. The JPEG head is read for the Adobe
 * marker, and the header size is checked against memory before the exact decode. The image is then
 * rotated by the file's orientation.
 */
#include "tools/CropPhoto.h"

#include "browse/JpegDecoder.h"
#include "browse/JpegHead.h"
#include "browse/ThumbnailGeometry.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QDir>

namespace tarvolin::tools {

namespace {

QImage decodeUpright(const browse::PhotoFile& file) {
    QByteArray bytes = file.bytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto head = browse::readJpegHead(buffer);
    browse::JpegDecoder decoder;
    const auto header = decoder.readHeader(bytes);
    const auto tooLarge = [&file] {
        return Error(
            CropPhoto::tr("照片“%1”太大，无法裁剪。").arg(QDir::toNativeSeparators(file.filePath())));
    };
    // A missing header and a picture too big for memory give the same too-large message, before
    // any decoding.
    if (!header || !browse::JpegDecoder::fitsInMemory(header->size))
        throw tooLarge();
    const auto decoded = decoder.decode(bytes, *header, header->size, head && head->adobeMarker, nullptr,
                                        browse::JpegDecoder::Precision::Exact);
    if (decoded.outcome == browse::JpegDecoder::Outcome::TooLarge)
        throw tooLarge();
    if (decoded.outcome != browse::JpegDecoder::Outcome::Complete)
        throw Error(CropPhoto::tr("照片“%1”无法解码：%2")
                        .arg(QDir::toNativeSeparators(file.filePath()), decoded.message));
    return browse::orientedImage(decoded.image, file.orientation());
}

} // namespace

CropPhoto CropPhoto::load(const QString& filePath) {
    CropPhoto photo;
    try {
        browse::PhotoFile file = browse::PhotoFile::load(filePath);
        photo.picture = decodeUpright(file);
        // The file is moved in only after decoding succeeds, so isLoaded stays false whenever an
        // exception left the picture or the file unset.
        photo.file = std::move(file);
    } catch (const Error& error) {
        photo.error = error.message();
    } catch (const std::exception& error) {
        photo.error = QString::fromLocal8Bit(error.what());
    }
    return photo;
}

} // namespace tarvolin::tools
