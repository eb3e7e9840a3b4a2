/*
 * Wraps one TurboJPEG decompress handle. readHeader gets a picture's size and colour space.
 * scaledSize picks the smallest DCT reduction that still covers a minimum size. decode checks both
 * the claimed and the decoded size, decodes into a 32-bit RGB image (in the caller's buffer when
 * one is given) and converts CMYK afterwards. A library warning still yields an image, marked
 * Complete or Damaged.
 */
#include "browse/JpegDecoder.h"

#include <turbojpeg.h>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

namespace {

// Refuses pictures whose reduced decode alone would take hundreds of megabytes.
constexpr qint64 MaxDecodedPixels = 64LL * 1024 * 1024;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// QImage RGB32 stores each pixel as a 0xAARRGGBB word, which lies in memory as B, G, R, A on
// little-endian machines and A, R, G, B on big-endian ones.
constexpr int Rgb32Format = TJPF_BGRA;
#else
constexpr int Rgb32Format = TJPF_ARGB;
#endif

// Skips enlarging factors, and factors whose scaled size falls below the minimum (TJSCALED rounds
// up). Of the rest it keeps the smallest. For a 6000x4000 picture and a minimum of 800x600, 1/8
// gives 750x500 and is skipped, while 1/4 gives 1500x1000.
std::optional<tjscalingfactor> reductionFor(const QSize& size, const QSize& minimumSize) {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    if (!factors)
        return std::nullopt;
    std::optional<tjscalingfactor> best;
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor factor = factors[i];
        if (factor.num > factor.denom)
            continue;
        if (TJSCALED(size.width(), factor) < minimumSize.width() ||
            TJSCALED(size.height(), factor) < minimumSize.height())
            continue;
        // Cross-multiplying compares the fractions num/denom without division; the 64-bit products
        // cannot overflow.
        if (!best || qint64(factor.num) * best->denom < qint64(best->num) * factor.denom)
            best = factor;
    }
    // Empty when no reduction covers the minimum, for example a minimum larger than the picture;
    // scaledSize then keeps the full size.
    return best;
}

// CMYK to RGB without a colour profile, in place: the decoder wrote four bytes C, M, Y, K per pixel.
void convertCmyk(QImage& image, bool inverted) {
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        auto* out = reinterpret_cast<QRgb*>(line);
        for (int x = 0; x < image.width(); ++x) {
            const uchar* cmyk = line + x * 4;
            // Bytes are read before out[x] is written, and both cover the same four bytes, so
            // converting in place loses nothing.
            int c = cmyk[0], m = cmyk[1], yellow = cmyk[2], k = cmyk[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yellow = 255 - yellow;
                k = 255 - k;
            }
            // After the flip, 255 means no ink: for samples C=0, K=0 that are not inverted, c and
            // k become 255 and the pixel is white.
            out[x] = qRgb(c * k / 255, m * k / 255, yellow * k / 255);
        }
    }
}

// Stray bytes between segments are common in camera files and cost no picture.
bool isHarmless(const QString& warning) {
    return warning.contains(u"extraneous bytes"_s);
}

} // namespace

JpegDecoder::JpegDecoder()
    : m_handle(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
    if (m_handle)
        tjDestroy(m_handle);
}

std::optional<JpegDecoder::Header> JpegDecoder::readHeader(QByteArrayView jpeg) {
    // A null handle means tjInitDecompress failed.
    if (!m_handle || jpeg.isEmpty())
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // A warning (stray bytes, say) still leaves a usable header.
    if (tjDecompressHeader3(m_handle, reinterpret_cast<const uchar*>(jpeg.data()), ulong(jpeg.size()), &width,
                            &height, &subsampling, &colorspace) != 0 &&
        tjGetErrorCode(m_handle) != TJERR_WARNING)
        return std::nullopt;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return Header{QSize(width, height), colorspace};
}

bool JpegDecoder::fitsInMemory(const QSize& claimed) {
    return qint64(claimed.width()) * claimed.height() <= MaxPhotoPixels;
}

QSize JpegDecoder::scaledSize(const QSize& size, const QSize& minimumSize) {
    const auto reduction = reductionFor(size, minimumSize);
    if (!reduction)
        return size;
    const tjscalingfactor factor = *reduction;
    return QSize(TJSCALED(size.width(), factor), TJSCALED(size.height(), factor));
}

JpegDecoder::Result JpegDecoder::decode(QByteArrayView jpeg, const Header& header, const QSize& minimumSize,
                                        bool invertedCmyk, std::vector<uchar>* pixels, Precision precision) {
    Result result;
    if (!m_handle) {
        // With no handle, the library's global error string is the only message available.
        result.message = QString::fromUtf8(tjGetErrorStr2(nullptr));
        return result;
    }
    const QSize size = scaledSize(header.size, minimumSize);
    // The claimed size is checked as well as the reduced one, since a progressive file buffers the
    // whole claimed picture at any scale.
    if (!fitsInMemory(header.size) || qint64(size.width()) * size.height() > MaxDecodedPixels) {
        result.outcome = Outcome::TooLarge;
        result.message = u"picture too large"_s;
        return result;
    }
    QImage image;
    if (pixels) {
        const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
        // resize never gives back capacity, so a reused buffer grows only for a larger picture.
        pixels->resize(size_t(bytesPerLine) * size.height());
        // This QImage wraps the vector's memory without owning it.
        image = QImage(pixels->data(), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32);
    } else {
        image = QImage(size, QImage::Format_RGB32);
    }
    if (image.isNull()) {
        result.message = u"out of memory"_s;
        return result;
    }
    const bool cmyk = header.colorspace == TJCS_CMYK || header.colorspace == TJCS_YCCK;
    // At thumbnail scale the fast IDCT and upsampling differ by less than the final downscale hides.
    const int flags = precision == Precision::Exact ? 0 : TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;
    const int status = tjDecompress2(
        m_handle, reinterpret_cast<const uchar*>(jpeg.data()), ulong(jpeg.size()), image.bits(), size.width(),
        int(image.bytesPerLine()), size.height(), cmyk ? TJPF_CMYK : Rgb32Format, flags);
    if (status != 0) {
        result.message = QString::fromUtf8(tjGetErrorStr2(m_handle));
        // A fatal error leaves the default outcome, Failed, and a null image.
        if (tjGetErrorCode(m_handle) != TJERR_WARNING)
            return result; // the buffer may hold anything
        result.outcome = isHarmless(result.message) ? Outcome::Complete : Outcome::Damaged;
    } else {
        result.outcome = Outcome::Complete;
    }
    if (cmyk)
        convertCmyk(image, invertedCmyk);
    result.image = std::move(image);
    return result;
}

} // namespace tarvolin::browse
