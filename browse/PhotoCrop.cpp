/*
 * Crops a held JPEG photo to a rectangle given in upright pixels and leaves it upright with
 * orientation 1. The rectangle is mapped onto the stored picture's axes through the placement that
 * the EXIF orientation implies. When its top and left edges fall on MCU block edges, libjpeg-turbo
 * transforms and crops the compressed blocks. Otherwise the whole picture is decoded, the stored
 * rectangle is cut, turned upright and encoded again. Both paths end in rewriteMetadata, and the
 * held bytes, size and orientation change only after all of it succeeds.
 */
#include "browse/PhotoCrop.h"

#include "browse/JpegDecoder.h"
#include "browse/PhotoFile.h"
#include "browse/PhotoRewrite.h"
#include "platform/Error.h"
#include "platform/FileAttributes.h"

#include <QDir>
#include <optional>

namespace tarvolin::browse {

namespace {

using namespace rewrite;

// How one axis of the upright picture runs through the stored picture.
struct Axis {
    bool fromStoredY; // the stored picture's other axis, where the orientation swaps them
    int length;       // stored pixels along it
    int block;        // the MCU's size along it
    bool reversed;    // runs against the stored axis

    // A reversing transform moves whole blocks only and leaves the partial one at the far end,
    // so along a reversed axis the block edges lie `length % block` in from the start.
    int shift() const { return reversed ? length % block : 0; }
    // On a reversed axis of length 100 with 16-pixel blocks, shift is 4, so 4, 20 and 36 are edges
    // and 0 is not; positions before the shift lie in the partial block.
    bool onBlockEdge(int position) const { return position >= shift() && (position - shift()) % block == 0; }
    // Where the upright span [start, start + size) lies along the stored axis.
    int storedStart(int start, int size) const { return reversed ? length - start - size : start; }
};

struct Axes {
    Axis x, y;
};

// Each placement in the transform table has exactly one nonzero entry per row, ±1. Upright x
// therefore comes from stored x where a is nonzero, else from stored y, and that entry's sign says
// whether it runs reversed; for example, ROT90 {0,-1,1,0} gives x from stored y, reversed.
Axes axesOf(const Placement& placement, const QSize& stored, int subsampling) {
    const int blockWidth = tjMCUWidth[subsampling], blockHeight = tjMCUHeight[subsampling];
    const Axis fromX{false, stored.width(), blockWidth, false};
    const Axis fromY{true, stored.height(), blockHeight, false};
    // Upright x = a * stored x + b * stored y, upright y = c * stored x + d * stored y.
    Axis x = placement.a != 0 ? fromX : fromY;
    x.reversed = (placement.a != 0 ? placement.a : placement.b) < 0;
    Axis y = placement.d != 0 ? fromY : fromX;
    y.reversed = (placement.d != 0 ? placement.d : placement.c) < 0;
    return {x, y};
}

// For a reversed axis of length 100, the upright span starting at 10 with size 30 starts at 60 in
// stored pixels; where the axes swap, width and height trade places too.
QRect storedRect(const QRect& rect, const Axes& axes) {
    const int xStart = axes.x.storedStart(rect.x(), rect.width());
    const int yStart = axes.y.storedStart(rect.y(), rect.height());
    return axes.x.fromStoredY ? QRect(yStart, xStart, rect.height(), rect.width())
                              : QRect(xStart, yStart, rect.width(), rect.height());
}

struct Source {
    QByteArray jpeg;
    int orientation;
    int subsampling;
    int colorspace;
    bool invertedCmyk;
    int thumbnailSide;
};

// The picture data is damaged or cut short: never written.
Error damaged(const QString& name, const QString& reason) {
    return Error(PhotoFile::tr("照片“%1”无法解码（%2），没有改动。").arg(name, reason));
}

// The crop as a transform of the compressed blocks; nullopt where libjpeg-turbo refuses it.
std::optional<QByteArray> cropBlocks(const Source& source, const QRect& rect, const Axes& axes,
                                     const QString& name) {
    TurboPointer handle(tjInitTransform());
    if (!handle)
        return std::nullopt;
    tjtransform transform{};
    transform.op = uprightOp(source.orientation);
    transform.options = TJXOPT_CROP;
    // The caller checked both origins with onBlockEdge, so subtracting the shift leaves each a
    // whole multiple of the block size.
    transform.r = {rect.x() - axes.x.shift(), rect.y() - axes.y.shift(), rect.width(), rect.height()};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int status =
        tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(source.jpeg.constData()),
                    ulong(source.jpeg.size()), 1, &out, &outSize, &transform, 0);
    // Owns the output buffer from here on, so it is freed on every return or throw below.
    TurboBufferPointer owned(out);
    // A hard failure yields nullopt and the caller falls back to re-encoding; a warning other than
    // stray bytes means damaged data and is thrown rather than saved.
    if (status != 0 && tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return std::nullopt;
    if (status != 0 && !isHarmless(tjGetErrorStr2(handle.get())))
        throw damaged(name, QString::fromUtf8(tjGetErrorStr2(handle.get())));
    return QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
}

// No pixels are passed, so rewriteMetadata decodes the cropped blocks to make the thumbnail; the
// metadata is read from the cropped bytes themselves.
QByteArray cropLosslessly(const Source& source, QByteArray blocks, const QSize& size) {
    Rewrite rewrite{std::move(blocks),   size, nullptr, source.thumbnailSide, nullptr,
                    source.invertedCmyk, false};
    return rewriteMetadata(rewrite);
}

// The stored rectangle is cut before placing so only the cut is turned. Subsampling follows the
// axis swap, and CMYK or YCCK sources mark the result as an ink picture so their ICC profile is
// dropped.
QByteArray cropAndEncode(const Source& source, const QRect& rect, const Axes& axes, const QString& name) {
    JpegDecoder decoder;
    const auto header = decoder.readHeader(source.jpeg);
    if (!header)
        throw damaged(name, PhotoFile::tr("文件头无效"));
    const auto decoded = decoder.decode(source.jpeg, *header, header->size, source.invertedCmyk, nullptr,
                                        JpegDecoder::Precision::Exact);
    if (decoded.outcome != JpegDecoder::Outcome::Complete)
        throw damaged(name, decoded.message);
    const Placement placement = placementOf(uprightOp(source.orientation));
    const QImage cut = placed(decoded.image.copy(storedRect(rect, axes)), placement);
    const int subsampling = subsamplingAfter(source.subsampling, placement, source.colorspace);
    Rewrite rewrite{encodeJpeg(cut, subsampling, PhotoFile::ReencodeQuality),
                    cut.size(),
                    &cut,
                    source.thumbnailSide,
                    openMetadata(source.jpeg),
                    false,
                    source.colorspace == TJCS_CMYK || source.colorspace == TJCS_YCCK};
    return rewriteMetadata(rewrite);
}

} // namespace

QSize PhotoFile::uprightSize() const {
    return placementOf(uprightOp(m_orientation)).swapsAxes() ? m_storedSize.transposed() : m_storedSize;
}

void PhotoFile::crop(const QRect& rect) {
    initialiseExiv2();
    const QString name = QDir::toNativeSeparators(m_filePath);
    if (rect.isEmpty() || !QRect(QPoint(0, 0), uprightSize()).contains(rect))
        throw Error(tr("裁剪区域不在照片“%1”之内，没有改动。").arg(name));
    if (!JpegDecoder::fitsInMemory(m_storedSize))
        throw damaged(name, tr("图片太大"));

    // Subsampling stays -1 unless the header read sets it.
    Source source{m_bytes, m_orientation, -1, 0, m_invertedCmyk, m_thumbnailSide};
    TurboPointer handle(tjInitTransform());
    int width = 0, height = 0;
    if (!handle ||
        (tjDecompressHeader3(handle.get(), reinterpret_cast<const unsigned char*>(m_bytes.constData()),
                             ulong(m_bytes.size()), &width, &height, &source.subsampling,
                             &source.colorspace) != 0 &&
         tjGetErrorCode(handle.get()) != TJERR_WARNING))
        throw damaged(name, QString::fromUtf8(tjGetErrorStr2(handle.get())));
    // An unknown subsampling forces the re-encode path; 4:4:4 only fills block sizes, which that
    // path never reads.
    const bool knownBlocks = source.subsampling >= 0 && source.subsampling < TJ_NUMSAMP;
    const Axes axes = axesOf(placementOf(uprightOp(m_orientation)), m_storedSize,
                             knownBlocks ? source.subsampling : TJSAMP_444);

    QByteArray result;
    try {
        std::optional<QByteArray> blocks;
        if (knownBlocks && axes.x.onBlockEdge(rect.x()) && axes.y.onBlockEdge(rect.y()))
            blocks = cropBlocks(source, rect, axes, name);
        // cropBlocks returning nullopt also falls back to re-encoding.
        result = blocks ? cropLosslessly(source, std::move(*blocks), rect.size())
                        : cropAndEncode(source, rect, axes, name);
        m_lossless = blocks.has_value();
    } catch (const Exiv2::AnyError& error) {
        throw Error(tr("照片“%1”的拍摄信息无法写回（%2），没有改动。")
                        .arg(name, QString::fromStdString(error.what())));
    }
    // Orientation becomes 1 because both paths produce an upright picture.
    m_bytes = std::move(result);
    m_storedSize = rect.size();
    m_orientation = 1;
}

void saveCroppedPhoto(PhotoFile photo, const QRect& rect) {
    // The crop runs on a copy and before the read-only flag is cleared, so a failed crop leaves
    // both the caller's photo and the file's attributes as they were.
    photo.crop(rect);
    platform::clearReadOnly(photo.filePath());
    photo.save();
}

} // namespace tarvolin::browse
