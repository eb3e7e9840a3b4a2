/*
 * Produces synthetic camera-like JPEG files for benchmarks. photoLikePicture paints a
 * deterministic gradient with wavy texture and noise, encodeJpeg compresses it with libjpeg-turbo,
 * and cameraPhoto joins both with Exiv2, adding camera EXIF fields and an embedded thumbnail
 * before returning the finished file bytes.
 */
#include "CameraPhoto.h"

#include <algorithm>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <random>
#include <turbojpeg.h>

namespace tarvolin::bench {

QImage photoLikePicture(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed makes every call with the same size produce the same pixels, so repeated runs
    // compare like with like.
    std::mt19937 random(12345);
    // Sensor noise as a camera at ISO 400 leaves it: about 8 MB at quality 92, as camera files are.
    std::uniform_int_distribution<int> noise(-28, 28);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int texture = int(40 * std::sin(x * 0.05) * std::cos(y * 0.031));
            // Red rises across the width and green down the height; texture and noise can push
            // values past 0..255, which clamp folds back. At x 3000 of 6000, red starts from
            // 3000*200/6000 = 100.
            const int r = std::clamp(x * 200 / image.width() + texture + noise(random), 0, 255);
            const int g = std::clamp(y * 180 / image.height() + texture / 2 + noise(random), 0, 255);
            const int b = std::clamp(120 + texture + noise(random), 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // TJPF_BGRX matches Format_RGB32's in-memory byte order on little-endian machines, and
    // bytesPerLine as the pitch covers padded scan lines.
    tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                TJPF_BGRX, &buffer, &size, TJSAMP_420, quality, 0);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    // The buffer libjpeg-turbo allocated is freed only after its bytes were copied into the
    // QByteArray.
    tjFree(buffer);
    tjDestroy(handle);
    return jpeg;
}

QByteArray cameraPhoto(const QSize& size) {
    const QImage picture = photoLikePicture(size);
    const QByteArray jpeg = encodeJpeg(picture, 92);
    // IgnoreAspectRatio forces exactly 160x107, so a size that is not 3:2 gets a stretched
    // thumbnail.
    const QByteArray thumbnail =
        encodeJpeg(picture.scaled(160, 107, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 85);
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 90D";
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:12:01 10:20:30";
    exif["Exif.Photo.PixelXDimension"] = uint32_t(size.width());
    exif["Exif.Photo.PixelYDimension"] = uint32_t(size.height());
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                            long(thumbnail.size()));
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    // After writeMetadata, io.size() is the length of the rewritten file, new EXIF block and
    // thumbnail included.
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

} // namespace tarvolin::bench
