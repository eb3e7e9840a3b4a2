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

    enum class Outcome { Complete, Damaged, Failed };

    struct Result {
        QImage image; // Format_RGB32; null when Failed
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
