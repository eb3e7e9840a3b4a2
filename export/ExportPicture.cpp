/*
 * Encodes sheet pictures once per image, keyed by QImage::cacheKey, and hands back the stored
 * entry for every later placement of that image.
 */
#include "export/ExportPicture.h"

#include <QBuffer>

namespace tarvolin::exporting {

namespace {

constexpr int JpegQuality = 90;
constexpr int DotsPerMeter96Dpi = 3780; // spreadsheets size a picture by its resolution

} // namespace

const ExportPicture& ExportPictures::encode(const QImage& image) {
    auto found = m_pictures.constFind(image.cacheKey());
    if (found != m_pictures.constEnd())
        return *found;
    ExportPicture picture;
    picture.png = image.hasAlphaChannel();
    // Numbers follow first encoding: the first distinct image gets 1, the third gets 3.
    picture.index = int(m_pictures.size()) + 1;
    QImage copy = image;
    // The resolution is set on a copy, so the caller's image stays unchanged.
    copy.setDotsPerMeterX(DotsPerMeter96Dpi);
    copy.setDotsPerMeterY(DotsPerMeter96Dpi);
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::WriteOnly);
    copy.save(&buffer, picture.png ? "PNG" : "JPG", picture.png ? -1 : JpegQuality);
    return *m_pictures.insert(image.cacheKey(), std::move(picture));
}

} // namespace tarvolin::exporting
