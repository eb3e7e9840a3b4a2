/*
 * Fits a photo to a template slot. fitFile reads the file and decodeUpright decodes it upright,
 * through the JPEG decoder at a reduced scale when it can and through QImageReader otherwise.
 * fit() then scales and cuts by plan(), which is always worked out on the full upright photo size,
 * and the result is encoded as JPEG at Quality. plan() takes the larger of the two axis factors so
 * the photo covers the slot, trims that factor to 15 significant digits and rounds half to even.
 * It centres the cut on the axis that overflows.
 */
#include "tools/PhotoFitting.h"

#include "browse/JpegDecoder.h"
#include "browse/JpegHead.h"
#include "browse/ThumbnailGeometry.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

namespace {

QString photoName(const QString& filePath) {
    return QFileInfo(filePath).fileName();
}

struct Upright {
    QImage image;
    QSize photoSize; // the full photo upright; the image may be a DCT-scaled decode of it
};

// Decodes the photo upright, at least as large as its fitting to `slot` needs.
Upright decodeUpright(const QByteArray& bytes, const QString& filePath, const QSize& slot) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Yields the orientation and stored size for a JPEG; for anything else the fast path is
    // skipped and the Qt reader below is used.
    const auto head = browse::readJpegHead(buffer);
    if (head && head->storedSize.isValid()) {
        browse::JpegDecoder decoder;
        if (const auto header = decoder.readHeader(bytes)) {
            const int orientation = head->orientation;
            // Planning is done in upright axes; the needed size is transposed back to the stored
            // axes for the decoder.
            const QSize shown = browse::swapsAxes(orientation) ? header->size.transposed() : header->size;
            const PhotoFitting::Plan plan = PhotoFitting::plan(shown, slot);
            QSize needed = plan.unchanged ? shown : plan.scaledSize;
            if (browse::swapsAxes(orientation))
                needed.transpose();
            const auto decoded = decoder.decode(bytes, *header, needed, head->adobeMarker, nullptr,
                                                browse::JpegDecoder::Precision::Exact);
            if (!decoded.image.isNull())
                return {browse::orientedImage(decoded.image, orientation), shown};
            // Only TooLarge is fatal here; any other failed decode falls through to the Qt reader.
            if (decoded.outcome == browse::JpegDecoder::Outcome::TooLarge)
                throw Error(PhotoFitting::tr("照片“%1”太大，无法处理。").arg(photoName(filePath)));
        }
    }
    // Not a JPEG the fast path reads: any format Qt knows, turned upright by its own metadata.
    QBuffer other;
    other.setData(bytes);
    other.open(QIODevice::ReadOnly);
    QImageReader reader(&other);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw Error(PhotoFitting::tr("无法读取照片“%1”：%2").arg(photoName(filePath), reader.errorString()));
    // The Qt path decodes at full size, so the photo size is the image size.
    return {image, image.size()};
}

} // namespace

qint64 PhotoFitting::roundHalfEven(double value) {
    // The caller's rounding mode is saved and restored; under FE_TONEAREST nearbyint sends 2.5 to
    // 2 and 3.5 to 4.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    return qint64(rounded);
}

double PhotoFitting::toFifteenDigits(double value) {
    char text[40];
    // Printing with %.15g and reading the text back drops the trailing binary noise, e.g. 0.1 +
    // 0.2 (0.30000000000000004) becomes 0.3.
    std::snprintf(text, sizeof text, "%.15g", value);
    return std::strtod(text, nullptr);
}

PhotoFitting::Plan PhotoFitting::plan(const QSize& photo, const QSize& slot) {
    if (photo.isEmpty() || slot.isEmpty())
        throw Error(tr("照片或效果模板的图片尺寸无效。"));
    Plan plan;
    if (photo == slot) {
        plan.unchanged = true;
        plan.scaledSize = photo;
        return plan;
    }
    const double byHeight = double(slot.height()) / photo.height();
    const double byWidth = double(slot.width()) / photo.width();
    // The larger factor covers the slot. For example, a 4000x3000 photo into 800x400 gives 0.133
    // by height and 0.2 by width, so the else branch scales to 800x600 and cuts from y = 100.
    if (byHeight > byWidth) {
        const double factor = toFifteenDigits(byHeight);
        const int width = int(roundHalfEven(factor * photo.width()));
        // max keeps rounding from leaving the scaled width below the slot's.
        plan.scaledSize = QSize(std::max(width, slot.width()), slot.height());
        // Half-pixel overflows round to even, e.g. a width of 801 in an 800 slot gives 0.5, so the
        // cut starts at 0.
        plan.cutOrigin = QPoint(int(roundHalfEven((width - slot.width()) / 2.0)), 0);
    } else {
        const double factor = toFifteenDigits(byWidth);
        const int height = int(roundHalfEven(factor * photo.height()));
        plan.scaledSize = QSize(slot.width(), std::max(height, slot.height()));
        plan.cutOrigin = QPoint(0, int(roundHalfEven((height - slot.height()) / 2.0)));
    }
    // Rounding can never push the cut past the scaled picture; keep it inside all the same.
    plan.cutOrigin.setX(std::clamp(plan.cutOrigin.x(), 0, plan.scaledSize.width() - slot.width()));
    plan.cutOrigin.setY(std::clamp(plan.cutOrigin.y(), 0, plan.scaledSize.height() - slot.height()));
    return plan;
}

QImage PhotoFitting::fit(const QImage& image, const QSize& slot) {
    return fit(image, image.size(), slot);
}

QImage PhotoFitting::fit(const QImage& image, const QSize& photoSize, const QSize& slot) {
    const Plan how = plan(photoSize, slot);
    // The image is returned as is only when both the planned photo and the decoded image already
    // equal the slot.
    if (how.unchanged && image.size() == slot)
        return image;
    // IgnoreAspectRatio so the result has exactly the planned size that the cut rectangle was
    // computed against.
    const QImage scaled = image.scaled(how.scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.copy(QRect(how.cutOrigin, slot));
}

QByteArray PhotoFitting::fitFile(const QString& filePath, const QSize& slot) {
    QFile file(filePath);
    // A path that is not a regular file gets its own message; every other open failure reports the
    // file's error text.
    const platform::OpenFailure failure = platform::openRegularFile(file);
    if (failure == platform::OpenFailure::NotRegular)
        throw Error(tr("无法读取照片“%1”：%2").arg(photoName(filePath), platform::notRegularFileText()));
    if (failure != platform::OpenFailure::None)
        throw Error(tr("无法读取照片“%1”：%2").arg(photoName(filePath), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(tr("无法读取照片“%1”：%2").arg(photoName(filePath), file.errorString()));

    const Upright upright = decodeUpright(bytes, filePath, slot);
    // Converted to RGB32 so the image has no alpha channel before JPEG encoding.
    QImage fitted = fit(upright.image, upright.photoSize, slot).convertToFormat(QImage::Format_RGB32);

    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(Quality);
    if (!writer.write(fitted))
        throw Error(tr("无法保存照片“%1”：%2").arg(photoName(filePath), writer.errorString()));
    return jpeg;
}

} // namespace tarvolin::tools
