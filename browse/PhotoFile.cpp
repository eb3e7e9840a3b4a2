#include "browse/PhotoFile.h"

#include "browse/JpegDecoder.h"
#include "browse/JpegHead.h"
#include "browse/PhotoRewrite.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTransform>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

// Shared with the crop, which lives in a file of its own.
namespace rewrite {

// Ends the hidden name of a save in progress, before mkstemp's six characters.
const QString TemporarySuffix = QStringLiteral(".tarvolin-");

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int Rgb32Format = TJPF_BGRX;
#else
constexpr int Rgb32Format = TJPF_XRGB;
#endif

struct Transform {
    int op;
    Placement placement;
};

constexpr Transform Transforms[] = {
    {TJXOP_NONE, {1, 0, 0, 1}},      {TJXOP_HFLIP, {-1, 0, 0, 1}},       {TJXOP_VFLIP, {1, 0, 0, -1}},
    {TJXOP_TRANSPOSE, {0, 1, 1, 0}}, {TJXOP_TRANSVERSE, {0, -1, -1, 0}}, {TJXOP_ROT90, {0, -1, 1, 0}},
    {TJXOP_ROT180, {-1, 0, 0, -1}},  {TJXOP_ROT270, {0, 1, -1, 0}},
};

Placement placementOf(int op) {
    for (const Transform& transform : Transforms) {
        if (transform.op == op)
            return transform.placement;
    }
    return Transforms[0].placement;
}

int opOf(const Placement& placement) {
    for (const Transform& transform : Transforms) {
        if (transform.placement == placement)
            return transform.op;
    }
    return TJXOP_NONE;
}

// What turns a stored picture upright, by its EXIF orientation.
int uprightOp(int orientation) {
    switch (orientation) {
    case 2:
        return TJXOP_HFLIP;
    case 3:
        return TJXOP_ROT180;
    case 4:
        return TJXOP_VFLIP;
    case 5:
        return TJXOP_TRANSPOSE;
    case 6:
        return TJXOP_ROT90;
    case 7:
        return TJXOP_TRANSVERSE;
    case 8:
        return TJXOP_ROT270;
    default:
        return TJXOP_NONE;
    }
}

// A transform moves whole blocks of the compressed picture; a partial block on an edge cannot
// move to the top or left.
bool isExact(int op, const QSize& size, int subsampling) {
    if (subsampling < 0 || subsampling >= TJ_NUMSAMP)
        return false;
    const bool widthWhole = size.width() % tjMCUWidth[subsampling] == 0;
    const bool heightWhole = size.height() % tjMCUHeight[subsampling] == 0;
    switch (op) {
    case TJXOP_HFLIP:
    case TJXOP_ROT270:
        return widthWhole;
    case TJXOP_VFLIP:
    case TJXOP_ROT90:
        return heightWhole;
    case TJXOP_TRANSVERSE:
    case TJXOP_ROT180:
        return widthWhole && heightWhole;
    default:
        return true;
    }
}

// Stray bytes between segments are common in camera files and cost no picture.
bool isHarmless(const char* warning) {
    return QByteArrayView(warning).contains("extraneous bytes");
}

void initialiseExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit must be set up once before threads use it.
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// Exiv2 reads the bytes where they are: they must outlive the image.
ExivImage openMetadata(const QByteArray& jpeg) {
    ExivImage image(
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()))
            .release());
    image->readMetadata();
    return image;
}

QByteArray writtenBytes(Exiv2::Image& image) {
    Exiv2::BasicIo& io = image.io();
    if (io.open() != 0)
        throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    if (read != long(out.size()))
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    return out;
}

template <typename Data, typename Key>
bool setIfPresent(Data& data, const char* key, const std::string& value) {
    auto it = data.findKey(Key(key));
    if (it == data.end())
        return false;
    it->setValue(value);
    return true;
}

QByteArray encodeJpeg(const QImage& rgb32, int subsampling, int quality) {
    TurboPointer encoder(tjInitCompress());
    if (!encoder)
        throw Error(QString::fromUtf8(tjGetErrorStr2(nullptr)));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(encoder.get(), rgb32.constBits(), rgb32.width(), int(rgb32.bytesPerLine()),
                                   rgb32.height(), Rgb32Format, &buffer, &size, subsampling, quality, 0);
    TurboBufferPointer owned(buffer);
    if (status != 0)
        throw Error(QString::fromUtf8(tjGetErrorStr2(encoder.get())));
    return QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
}

// The longest side of a new embedded thumbnail: the old one's where it was of a usual size; 0 when
// the photo has none.
int thumbnailSide(const QByteArray& oldThumbnail) {
    if (oldThumbnail.isEmpty())
        return 0;
    JpegDecoder decoder;
    if (const auto header = decoder.readHeader(oldThumbnail)) {
        const int side = qMax(header->size.width(), header->size.height());
        if (side >= 64 && side <= 512)
            return side;
    }
    return PhotoFile::ExifThumbnailSide;
}

QByteArray thumbnailJpeg(const QImage& picture, int side) {
    QImage small = picture.scaled(QSize(side, side), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (small.format() != QImage::Format_RGB32)
        small = small.convertToFormat(QImage::Format_RGB32);
    return encodeJpeg(small, TJSAMP_420, 85);
}

// Sets the orientation to upright, the stated pixel size to the new one, and makes the embedded
// thumbnail anew. Metadata is written only where there is some.
// Where the header of the first scan ends: the segments before it hold all the metadata, the rest
// is picture data. -1 when the file has no scan.
qsizetype endOfFirstScanHeader(const QByteArray& jpeg) {
    const auto byteAt = [&jpeg](qsizetype i) { return uchar(jpeg[i]); };
    qsizetype position = 2;
    while (position + 4 <= jpeg.size()) {
        if (byteAt(position) != 0xFF)
            return -1;
        const uchar marker = byteAt(position + 1);
        if (marker == 0xFF) { // fill byte
            ++position;
            continue;
        }
        const qsizetype length = qsizetype(byteAt(position + 2)) << 8 | byteAt(position + 3);
        if (length < 2 || position + 2 + length > jpeg.size())
            return -1;
        position += 2 + length;
        if (marker == 0xDA)
            return position;
    }
    return -1;
}

QByteArray rewriteMetadata(Rewrite& rewrite) {
    // Exiv2 is given the segments before the picture data only: copying megabytes of picture data
    // through its memory I/O costs more than the whole metadata rewrite.
    const qsizetype pictureData = endOfFirstScanHeader(rewrite.jpeg);
    static const QByteArray EndOfImage("\xFF\xD9", 2);
    // Exiv2 reads from this buffer without a copy: it lives as long as the image.
    const QByteArray head = pictureData > 0 ? rewrite.jpeg.left(pictureData) + EndOfImage : rewrite.jpeg;
    ExivImage image = openMetadata(head);
    if (rewrite.source) {
        image->setMetadata(*rewrite.source);
        // A profile of inks does not describe the RGB picture that was decoded from them.
        if (rewrite.inkPicture)
            image->clearIccProfile();
    }
    Exiv2::ExifData& exif = image->exifData();
    Exiv2::XmpData& xmp = image->xmpData();
    if (exif.empty() && xmp.empty() && !rewrite.source)
        return rewrite.jpeg;

    const std::string width = std::to_string(rewrite.size.width());
    const std::string height = std::to_string(rewrite.size.height());
    for (const char* key : {"Exif.Image.Orientation", "Exif.Thumbnail.Orientation"})
        setIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, key, "1");
    setIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelXDimension", width);
    setIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelYDimension", height);
    setIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageWidth", width);
    setIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageLength", height);
    setIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.Orientation", "1");
    setIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelXDimension", width);
    setIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelYDimension", height);

    if (Exiv2::ExifThumbC(exif).copy().size_ > 0) {
        const int side = rewrite.thumbnailSide > 0 ? rewrite.thumbnailSide : PhotoFile::ExifThumbnailSide;
        QByteArray thumbnail;
        if (rewrite.pixels) {
            thumbnail = thumbnailJpeg(*rewrite.pixels, side);
        } else {
            JpegDecoder decoder;
            const auto header = decoder.readHeader(rewrite.jpeg);
            if (!header)
                throw Error(PhotoFile::tr("转好的图片读不出来"));
            const QSize box = rewrite.size.scaled(side, side, Qt::KeepAspectRatio);
            const auto small = decoder.decode(rewrite.jpeg, *header, box, rewrite.invertedCmyk);
            if (small.outcome != JpegDecoder::Outcome::Complete)
                throw Error(PhotoFile::tr("转好的图片读不出来：%1").arg(small.message));
            thumbnail = thumbnailJpeg(small.image, side);
        }
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                                long(thumbnail.size()));
    }
    image->writeMetadata();
    QByteArray out = writtenBytes(*image);
    if (pictureData > 0) {
        if (!out.endsWith(EndOfImage))
            throw Error(PhotoFile::tr("拍摄信息写回后图片的结尾不对"));
        out.chop(EndOfImage.size());
        out.append(QByteArrayView(rewrite.jpeg).sliced(pictureData));
    }
    return out;
}

// The picture placed as `placement` says: a mirror first where it mirrors, then a turn.
QImage placed(const QImage& image, const Placement& placement) {
    QImage source = image;
    Placement turn = placement;
    if (placement.mirrors()) {
        source = image.mirrored(true, false);
        turn = placement * placementOf(TJXOP_HFLIP);
    }
    // QTransform maps (x, y) to (m11 x + m21 y, m12 x + m22 y); quarter turns are exact in Qt.
    const QTransform transform(turn.a, turn.c, turn.b, turn.d, 0, 0);
    if (transform.isIdentity())
        return source;
    return source.transformed(transform);
}

int subsamplingAfter(int subsampling, const Placement& placement, int colorspace) {
    if (colorspace == TJCS_GRAY)
        return TJSAMP_GRAY;
    switch (subsampling) {
    case TJSAMP_420:
    case TJSAMP_444:
        return subsampling;
    case TJSAMP_422:
        return placement.swapsAxes() ? TJSAMP_440 : TJSAMP_422;
    case TJSAMP_440:
        return placement.swapsAxes() ? TJSAMP_422 : TJSAMP_440;
    default:
        return TJSAMP_420;
    }
}

QString systemReason(int error) {
    return qt_error_string(error);
}

} // namespace rewrite

using namespace rewrite;

PhotoFile PhotoFile::load(const QString& filePath) {
    PhotoFile photo;
    photo.m_filePath = filePath;
    const QString name = QDir::toNativeSeparators(filePath);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(tr("无法读取照片“%1”：%2").arg(name, file.errorString()));
    photo.m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(tr("无法读取照片“%1”：%2").arg(name, file.errorString()));
    photo.readHead();
    return photo;
}

void PhotoFile::readHead() {
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto head = readJpegHead(buffer);
    if (!head || !head->storedSize.isValid() || head->endsEarly)
        throw Error(tr("照片“%1”不是完整的 JPEG 图片，没有改动。").arg(QDir::toNativeSeparators(m_filePath)));
    m_storedSize = head->storedSize;
    m_orientation = head->orientation;
    m_invertedCmyk = head->adobeMarker;
    m_thumbnailSide = thumbnailSide(head->exifThumbnail);
}

void PhotoFile::turn(QuarterTurn turn) {
    place(turn == QuarterTurn::Clockwise ? PhotoPlacement::clockwise() : PhotoPlacement::counterClockwise());
}

void PhotoFile::flip(Flip flip) {
    place(flip == Flip::Horizontal ? PhotoPlacement::horizontalFlip() : PhotoPlacement::verticalFlip());
}

void PhotoFile::place(const PhotoPlacement& change) {
    initialiseExiv2();
    const QString name = QDir::toNativeSeparators(m_filePath);
    const auto damaged = [&name](const QString& reason) {
        return Error(tr("照片“%1”无法解码（%2），没有改动。").arg(name, reason));
    };
    if (!JpegDecoder::fitsInMemory(m_storedSize))
        throw damaged(tr("图片太大"));

    const Placement placement =
        Placement{change.a(), change.b(), change.c(), change.d()} * placementOf(uprightOp(m_orientation));
    const int op = opOf(placement);

    TurboPointer handle(tjInitTransform());
    if (!handle)
        throw damaged(QString::fromUtf8(tjGetErrorStr2(nullptr)));
    const auto* source = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    int width = 0, height = 0, subsampling = -1, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), source, ulong(m_bytes.size()), &width, &height, &subsampling,
                            &colorspace) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        throw damaged(QString::fromUtf8(tjGetErrorStr2(handle.get())));
    const QSize size(width, height);
    const QSize newSize = placement.swapsAxes() ? size.transposed() : size;

    const bool invertedCmyk = m_invertedCmyk;

    QByteArray result;
    try {
        if (isExact(op, size, subsampling)) {
            // The new thumbnail's pixels are the old picture's at 1/8 scale or so, placed as the
            // transform places the blocks: made on another core while the transform runs.
            std::future<QImage> small;
            if (m_thumbnailSide > 0) {
                small = std::async(std::launch::async, [this, &placement, &newSize, invertedCmyk] {
                    const QSize box = newSize.scaled(m_thumbnailSide, m_thumbnailSide, Qt::KeepAspectRatio);
                    JpegDecoder decoder;
                    const auto header = decoder.readHeader(m_bytes);
                    if (!header)
                        return QImage();
                    const auto decoded = decoder.decode(
                        m_bytes, *header, placement.swapsAxes() ? box.transposed() : box, invertedCmyk);
                    return decoded.outcome == JpegDecoder::Outcome::Complete
                               ? placed(decoded.image, placement)
                               : QImage();
                });
            }
            tjtransform transform{};
            transform.op = op;
            transform.options = TJXOPT_PERFECT;
            unsigned char* out = nullptr;
            unsigned long outSize = 0;
            const int status =
                tjTransform(handle.get(), source, ulong(m_bytes.size()), 1, &out, &outSize, &transform, 0);
            TurboBufferPointer owned(out);
            // A warning other than stray bytes means the picture data is damaged or cut short.
            if (status != 0 &&
                (tjGetErrorCode(handle.get()) != TJERR_WARNING || !isHarmless(tjGetErrorStr2(handle.get()))))
                throw damaged(QString::fromUtf8(tjGetErrorStr2(handle.get())));
            const QImage smallPicture = small.valid() ? small.get() : QImage();
            Rewrite rewrite{QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize)),
                            newSize,
                            smallPicture.isNull() ? nullptr : &smallPicture,
                            m_thumbnailSide,
                            nullptr,
                            invertedCmyk,
                            false};
            owned.reset();
            result = rewriteMetadata(rewrite);
            m_lossless = true;
        } else {
            JpegDecoder decoder;
            const auto header = decoder.readHeader(m_bytes);
            if (!header)
                throw damaged(tr("文件头无效"));
            const auto decoded = decoder.decode(m_bytes, *header, header->size, invertedCmyk, nullptr,
                                                JpegDecoder::Precision::Exact);
            if (decoded.outcome != JpegDecoder::Outcome::Complete)
                throw damaged(decoded.message);
            const QImage turned = placed(decoded.image, placement);
            Rewrite rewrite{
                encodeJpeg(turned, subsamplingAfter(subsampling, placement, colorspace), ReencodeQuality),
                newSize,
                &turned,
                m_thumbnailSide,
                openMetadata(m_bytes),
                false,
                colorspace == TJCS_CMYK || colorspace == TJCS_YCCK};
            result = rewriteMetadata(rewrite);
            m_lossless = false;
        }
    } catch (const Exiv2::AnyError& error) {
        throw Error(tr("照片“%1”的拍摄信息无法写回（%2），没有改动。")
                        .arg(name, QString::fromStdString(error.what())));
    }
    m_bytes = std::move(result);
    m_storedSize = newSize;
    m_orientation = 1;
}

void PhotoFile::save() const {
    const QString name = QDir::toNativeSeparators(m_filePath);
    const QByteArray path = QFile::encodeName(m_filePath);
    const auto failed = [&name](int error) {
        return Error(tr("无法保存照片“%1”：%2").arg(name, systemReason(error)));
    };
    struct stat original {};
    if (::stat(path.constData(), &original) != 0)
        throw failed(errno);
    // The write bits are checked too, since the superuser may write a read-only file.
    if ((original.st_mode & 0222) == 0 || ::access(path.constData(), W_OK) != 0)
        throw Error(tr("无法保存照片“%1”：文件是只读的。").arg(name));

    // Hidden and without the photo suffix, so an interrupted save is never listed as a photo.
    const QFileInfo info(m_filePath);
    QByteArray temporary = QFile::encodeName(
        info.absoluteDir().filePath(u"."_s + info.fileName() + TemporarySuffix + u"XXXXXX"_s));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw failed(errno);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(error);
    };
    for (qsizetype written = 0; written < m_bytes.size();) {
        const ssize_t n = ::write(fd, m_bytes.constData() + written, size_t(m_bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw abandon(n < 0 ? errno : ENOSPC);
        written += n;
    }
    // The owner stays where we may keep it (as the superuser); the bits always.
    if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
        // Not ours to give away: the file becomes ours, as any rewrite by this user would.
    }
    if (::fchmod(fd, original.st_mode & 07777) != 0 && errno != EPERM)
        throw abandon(errno);
    // On the disk before the rename: after a power cut the name must never point to a part.
    if (::fsync(fd) != 0)
        throw abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw failed(error);
    }
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw failed(error);
    }
    if (const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

int PhotoFile::removeAbandonedSaves(const QString& folder, std::chrono::seconds age) {
    static const QRegularExpression ours(u"^\\..+"_s + QRegularExpression::escape(TemporarySuffix) +
                                         u"[A-Za-z0-9]{6}$"_s);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-age.count());
    int removed = 0;
    QDirIterator it(folder, {u".*"_s + TemporarySuffix + u"*"_s},
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (ours.match(info.fileName()).hasMatch() && info.lastModified().toUTC() < before &&
            ::unlink(QFile::encodeName(info.filePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

void rotatePhotoFile(const QString& filePath, QuarterTurn turn) {
    PhotoFile photo = PhotoFile::load(filePath);
    photo.turn(turn);
    photo.save();
}

} // namespace tarvolin::browse
