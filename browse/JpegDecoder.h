#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace tarvolin::browse {

// One TurboJPEG decompressor, owned for its lifetime. Not shared between threads.
class JpegDecoder {
public:
    struct Header {
        QSize size;
        int colorspace = 0; // TJCS_*
    };

    enum class Outcome { Complete, Damaged, Failed, TooLarge };

    // A header may claim up to 65535x65535 from a few kilobytes, and for a progressive file
    // libjpeg-turbo buffers the coefficients of the whole claimed picture (2 bytes a sample, about
    // 13 GB for 65500x65500) before giving a single pixel, at any DCT scale. The largest camera
    // files (150-MP medium format, 240-MP pixel-shift composites) stay under this; a progressive
    // file at the bound already buffers 0.75-1.5 GB, and thumbnails decode several at once.
    static constexpr qint64 MaxPhotoPixels = 250'000'000;
    // Whether a picture of `claimed` size may be decoded at all.
    static bool fitsInMemory(const QSize& claimed);

    struct Result {
        QImage image; // Format_RGB32; null when Failed or TooLarge
        Outcome outcome = Outcome::Failed;
        QString message; // the decoder's own words, for logs
    };

    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    std::optional<Header> readHeader(QByteArrayView jpeg);

    // Decodes at the smallest DCT scale (down to 1/8) whose result still covers `minimumSize`.
    // `invertedCmyk` is for Adobe files, whose CMYK samples mean 255 = no ink. With `pixels`, the
    // image lives in that buffer (grown as needed) and is valid only until the buffer is reused.
    // `Exact` spends the accurate IDCT and smooth chroma upsampling on pictures seen pixel for pixel.
    enum class Precision { Fast, Exact };
    Result decode(QByteArrayView jpeg, const Header& header, const QSize& minimumSize, bool invertedCmyk,
                  std::vector<uchar>* pixels = nullptr, Precision precision = Precision::Fast);

    // The size decode() gives for `minimumSize`.
    static QSize scaledSize(const QSize& size, const QSize& minimumSize);

private:
    void* m_handle;
};

} // namespace tarvolin::browse
