// Turning photo files: generated pictures with every orientation and size, and the shared real
// photos (camera metadata, damaged files). Every check reads the file back from the disk.
#include "FileSizeLimit.h"
#include "browse/JpegDecoder.h"
#include "browse/PhotoCrop.h"
#include "browse/PhotoFile.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <turbojpeg.h>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

namespace {

// The folder of shared real photos; initTestCase skips the whole test case when it is missing.
const QString SharedPhotos = QStringLiteral(TARVOLIN_SHARED_PHOTOS_DIR);

QByteArray readAll(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, so a missing file shows up as a failed comparison
    // rather than a crash.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed check here returns from this helper only; Qt Test has already marked the test
    // failed, but the calling slot goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The stored pixels, without any orientation applied.
QImage decodeStored(const QByteArray& jpeg) {
    JpegDecoder decoder;
    const auto header = decoder.readHeader(jpeg);
    if (!header)
        return {};
    // Decodes at the size the header reports, with exact precision, so comparisons see the stored
    // pixels; a file whose header cannot be read gives a null image.
    return decoder.decode(jpeg, *header, header->size, false, nullptr, JpegDecoder::Precision::Exact).image;
}

using ExivImage = std::unique_ptr<Exiv2::Image>;

ExivImage metadataOf(const QByteArray& jpeg) {
    // Exiv2 reads straight from the bytes in memory; the unique_ptr it returns is handed over
    // through release into the alias type.
    ExivImage image(
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()))
            .release());
    image->readMetadata();
    return image;
}

int orientationOf(const QByteArray& jpeg) {
    const ExivImage image = metadataOf(jpeg);
    const auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // A file without the Orientation tag counts as orientation 1.
    return it == image->exifData().end() ? 1 : int(it->toLong());
}

QImage exifThumbnailOf(const QByteArray& jpeg) {
    const ExivImage image = metadataOf(jpeg);
    const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(image->exifData()).copy();
    // The thumbnail bytes are copied out and decoded like a photo; a file without a thumbnail
    // gives an empty buffer, which the tests expect to decode to a null image.
    return decodeStored(QByteArray(reinterpret_cast<const char*>(thumb.pData_), thumb.size_));
}

// Every EXIF, XMP and IPTC entry as text, by key, without those a turn must change (orientation,
// thumbnail, pixel size) and the positions of the blocks inside the EXIF segment, which Exiv2
// lays out anew (the maker note's own entries are compared one by one instead).
std::map<std::string, std::string> keptMetadata(const QByteArray& jpeg) {
    static const std::set<std::string> Changing{
        "Exif.Image.Orientation", "Exif.Photo.PixelXDimension",     "Exif.Photo.PixelYDimension",
        "Exif.Image.ImageWidth",  "Exif.Image.ImageLength",         "Exif.Image.ExifTag",
        "Exif.Image.GPSTag",      "Exif.Photo.InteroperabilityTag", "Exif.Photo.MakerNote",
        "Exif.MakerNote.Offset",  "Exif.MakerNote.ByteOrder"};
    const ExivImage image = metadataOf(jpeg);
    std::map<std::string, std::string> entries;
    for (const auto& datum : image->exifData()) {
        const std::string key = datum.key();
        // rfind with a start of 0 is a starts-with test, so every Exif.Thumbnail entry is left out
        // by its prefix.
        if (key.rfind("Exif.Thumbnail.", 0) == 0 || Changing.count(key))
            continue;
        // A key met twice keeps its last value in the map.
        entries[key] = datum.toString();
    }
    // XMP and IPTC entries are all kept: none of them may change with an edit.
    for (const auto& datum : image->xmpData())
        entries[datum.key()] = datum.toString();
    for (const auto& datum : image->iptcData())
        entries[datum.key()] = datum.toString();
    return entries;
}

// Four quadrants of clearly different colours, so any wrong turn or mirror shows.
QImage quadrants(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // For odd sizes the right and bottom halves are the larger: height 45 gives 22 top
            // rows (0-21) and 23 bottom rows.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            // Top left is red, top right green, bottom left blue, bottom right white; rounded to 0
            // or 255 per channel these stay four different colours.
            const QRgb colour = !bottom ? (right ? qRgb(0, 200, 0) : qRgb(220, 0, 0))
                                        : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 220));
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

// The quadrant colours of a picture, sampled in their middles: TL, TR, BL, BR.
QList<QRgb> quadrantColours(const QImage& image) {
    const int w = image.width(), h = image.height();
    QList<QRgb> colours;
    // The samples sit in the middle of each quadrant, away from the borders where JPEG blocks
    // blend neighbouring colours.
    for (const QPoint& p : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                            QPoint(3 * w / 4, 3 * h / 4)}) {
        const QRgb c = image.pixel(p);
        // Each channel to 0 or 255, against the encoder's small errors.
        colours << qRgb(qRed(c) > 127 ? 255 : 0, qGreen(c) > 127 ? 255 : 0, qBlue(c) > 127 ? 255 : 0);
    }
    return colours;
}

// What turns the upright picture into the stored one for each orientation (the inverse of what
// a viewer applies).
QImage storedFor(const QImage& upright, int orientation) {
    // Example: orientation 6 tells a viewer to turn the stored picture clockwise, so the stored
    // picture is the upright one turned counter-clockwise, rotate(-90).
    switch (orientation) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return upright.transformed(QTransform().rotate(180));
    case 4:
        return upright.mirrored(false, true);
    case 5:
        // Orientations 5 and 7 pair a quarter turn with a mirror; the mirror acts on the already
        // turned picture, so the order of the two calls matters.
        return upright.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return upright.transformed(QTransform().rotate(-90));
    case 7:
        return upright.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

QImage turned(const QImage& upright, QuarterTurn turn) {
    // Clockwise is +90 because a positive QTransform angle turns clockwise on screen, where y
    // grows downward.
    return upright.transformed(QTransform().rotate(turn == QuarterTurn::Clockwise ? 90 : -90));
}

// A camera-like file: the stored picture, its orientation tag and an EXIF thumbnail of the
// stored picture.
QByteArray cameraFile(const QImage& stored, int orientation) {
    QByteArray jpeg;
    {
        // Each buffer lives in its own block, so it is closed before its bytes are used.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        stored.save(&buffer, "JPEG", 95);
    }
    QByteArray thumb;
    {
        QBuffer buffer(&thumb);
        buffer.open(QIODevice::WriteOnly);
        // At most 40 pixels on its long side with the stored aspect kept, 64x48 giving 40x30, so
        // tests can tell a landscape thumbnail from a portrait one.
        stored.scaled(40, 40, Qt::KeepAspectRatio).save(&buffer, "JPEG", 90);
    }
    ExivImage image = metadataOf(jpeg);
    // The Make entry is what later checks look for to see that camera metadata survived an edit.
    image->exifData()["Exif.Image.Make"] = "Tarvolin test";
    image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    Exiv2::ExifThumb(image->exifData())
        .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()), long(thumb.size()));
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    // Uninitialized skips filling bytes that io.read overwrites at once; the new file is read back
    // whole from Exiv2's io after writeMetadata.
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

// Mean absolute difference per channel of two pictures brought to one small size, 0-255.
double difference(const QImage& a, const QImage& b) {
    // Both pictures are scaled to 120x120 so pictures of slightly different sizes can still be
    // compared; the result is the mean over 3 × 14,400 channel values, 0 for equal pictures and
    // 255 for black against white.
    const QSize size(120, 120);
    const QImage x = a.scaled(size).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(size).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < size.height(); ++j) {
        for (int i = 0; i < size.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * size.width() * size.height());
}

QStringList filesIn(const QString& folder) {
    // Hidden files are listed too, so a leftover hidden save, named like those in
    // removesOnlyOldAbandonedSaves, would make a comparison fail.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Smooth waves of a period of about 20 pixels in each channel: a picture moved by a few pixels
// differs clearly from itself.
QImage waves(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Red follows x with a period of 2π/0.3 ≈ 21 pixels, green y with ≈ 17, blue the diagonal
        // with ≈ 31; every channel stays between 28 and 228.
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(int(128 + 100 * std::sin(x * 0.3)), int(128 + 100 * std::sin(y * 0.37)),
                                int(128 + 100 * std::sin((x + y) * 0.2))));
    }
    return image;
}

QByteArray encodedWith(const QImage& rgb32, int subsampling) {
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // TJPF_BGRX matches the byte order of Format_RGB32 on a little-endian machine; the subsampling
    // is the caller's, at quality 90.
    tjCompress2(handle, rgb32.constBits(), rgb32.width(), int(rgb32.bytesPerLine()), rgb32.height(),
                TJPF_BGRX, &buffer, &size, subsampling, 90, 0);
    const QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    // TurboJPEG allocates the output buffer, so it is copied into the array and then freed with
    // tjFree.
    tjFree(buffer);
    tjDestroy(handle);
    return jpeg;
}

// Chroma samples repeated rather than interpolated across block edges, so a picture cut on
// block edges decodes to exactly the pixels of the same region of the whole.
QImage decodeBlockwise(const QByteArray& jpeg) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    tjDecompressHeader3(handle, data, ulong(jpeg.size()), &width, &height, &subsampling, &colorspace);
    // The image takes its size from the header; a failed decode gives a null image rather than
    // partly filled pixels.
    QImage image(width, height, QImage::Format_RGB32);
    const int status =
        tjDecompress2(handle, data, ulong(jpeg.size()), image.bits(), width, int(image.bytesPerLine()),
                      height, TJPF_BGRX, TJFLAG_FASTUPSAMPLE | TJFLAG_ACCURATEDCT);
    tjDestroy(handle);
    return status == 0 ? image : QImage();
}

} // namespace

// Qt Test runs the slots in the order declared here, and turnsEveryOrientation relies on being the
// first to write into m_dir.
class TestPhotoFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void turnsEveryOrientation_data();
    void turnsEveryOrientation();
    void turnsRealOrientationPhotos_data();
    void turnsRealOrientationPhotos();
    void turningBackRestoresPixelsExactly();
    void keepsCameraMetadata_data();
    void keepsCameraMetadata();
    void damagedPhotoIsNeverWritten_data();
    void damagedPhotoIsNeverWritten();
    void readOnlyPhotoIsReported();
    void flipsEveryOrientation_data();
    void flipsEveryOrientation();
    void flipTwiceIsIdentity_data();
    void flipTwiceIsIdentity();
    void failedWriteLeavesThePhoto();
    void keepsPermissionBits();
    void removesOnlyOldAbandonedSaves();
    void cropsLosslesslyOnBlockEdges_data();
    void cropsLosslesslyOnBlockEdges();
    void cropsTheUprightRegion_data();
    void cropsTheUprightRegion();
    void cropOutsideThePictureIsRefused();
    void croppedSaveOverReadOnlyPhoto();

private:
    // Lives for the whole run and is shared by the slots, so files from earlier slots stay in it.
    QTemporaryDir m_dir;
};

void TestPhotoFile::initTestCase() {
    // Exiv2's XMP parser is set up once, before any slot reads metadata; a skip in initTestCase
    // skips every slot.
    Exiv2::XmpParser::initialize();
    QVERIFY(m_dir.isValid());
    if (!QFileInfo::exists(SharedPhotos))
        QSKIP("the shared test photos are not beside the project");
}

void TestPhotoFile::turnsEveryOrientation_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("turn");
    QTest::addColumn<QSize>("upright");
    // 64x48 is whole blocks of 16x16 (4:2:0); 70x45 is not, on either side.
    for (const QSize& size : {QSize(64, 48), QSize(70, 45)}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            for (const QuarterTurn turn : {QuarterTurn::Clockwise, QuarterTurn::CounterClockwise}) {
                const QString name = u"%1x%2 orientation %3 %4"_s.arg(size.width())
                                         .arg(size.height())
                                         .arg(orientation)
                                         .arg(turn == QuarterTurn::Clockwise ? u"cw"_s : u"ccw"_s);
                // Two sizes by eight orientations by two turns make 32 rows.
                QTest::newRow(qPrintable(name)) << orientation << int(turn) << size;
            }
        }
    }
}

void TestPhotoFile::turnsEveryOrientation() {
    QFETCH(int, orientation);
    QFETCH(int, turn);
    QFETCH(QSize, upright);
    const QImage picture = quadrants(upright);
    const QString path = m_dir.filePath(u"photo.jpg"_s);
    // The file stores the picture as a camera would for this orientation, so every row starts from
    // the same upright picture.
    writeAll(path, cameraFile(storedFor(picture, orientation), orientation));

    rotatePhotoFile(path, QuarterTurn(turn));

    const QByteArray result = readAll(path);
    // A turn folds the old orientation into the pixels: the stored result must equal the upright
    // picture turned, with the tag reset to 1.
    const QImage expected = turned(picture, QuarterTurn(turn));
    const QImage stored = decodeStored(result);
    QCOMPARE(stored.size(), expected.size());
    QCOMPARE(quadrantColours(stored), quadrantColours(expected));
    QCOMPARE(orientationOf(result), 1);
    // The grid's fast path reads the embedded thumbnail: it must show the new picture.
    const QImage thumbnail = exifThumbnailOf(result);
    QVERIFY(!thumbnail.isNull());
    // Comparing which side is longer catches a thumbnail that kept the old shape.
    QCOMPARE(thumbnail.width() > thumbnail.height(), expected.width() > expected.height());
    QCOMPARE(quadrantColours(thumbnail), quadrantColours(expected));
    QCOMPARE(QString::fromStdString(keptMetadata(result)["Exif.Image.Make"]), u"Tarvolin test"_s);
    // Any temporary file left behind by the save would show in this listing.
    QCOMPARE(filesIn(m_dir.path()), QStringList{u"photo.jpg"_s});
}

void TestPhotoFile::turnsRealOrientationPhotos_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("turn");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // One shared file per orientation, Landscape_1 to Landscape_8, each showing the same
        // upright scene.
        QTest::addRow("Landscape_%d cw", orientation) << orientation << int(QuarterTurn::Clockwise);
        QTest::addRow("Landscape_%d ccw", orientation) << orientation << int(QuarterTurn::CounterClockwise);
    }
}

void TestPhotoFile::turnsRealOrientationPhotos() {
    QFETCH(int, orientation);
    QFETCH(int, turn);
    const QString folder = SharedPhotos + u"/recurser-exif-orientation-examples/"_s;
    // Landscape_1 needs no orientation, so its stored pixels are the upright reference for every
    // row.
    const QImage upright = decodeStored(readAll(folder + u"Landscape_1.jpg"_s));
    const QString path = m_dir.filePath(u"real.jpg"_s);
    // QFile::copy does not overwrite, and this slot runs once per row into the same path.
    QFile::remove(path);
    QVERIFY(QFile::copy(folder + u"Landscape_%1.jpg"_s.arg(orientation), path));

    PhotoFile photo = PhotoFile::load(path);
    photo.turn(QuarterTurn(turn));
    photo.save();
    // 1200 rows are whole 16-row blocks, 1800 columns are not: the turns that move the right
    // edge to the top or left cannot be lossless.
    const QImage result = decodeStored(readAll(path));
    const QImage expected = turned(upright, QuarterTurn(turn));
    QCOMPARE(result.size(), expected.size());
    // About 2-5 for the right picture (the drawn number differs), about 60 for a wrong one.
    QVERIFY2(difference(result, expected) < 12, qPrintable(QString::number(difference(result, expected))));
    QCOMPARE(orientationOf(readAll(path)), 1);
}

void TestPhotoFile::turningBackRestoresPixelsExactly() {
    const QString path = m_dir.filePath(u"back.jpg"_s);
    QFile::remove(path);
    QVERIFY(QFile::copy(SharedPhotos + u"/recurser-exif-orientation-examples/Landscape_1.jpg"_s, path));
    const QImage before = decodeStored(readAll(path));
    PhotoFile photo = PhotoFile::load(path);
    // Clockwise moves the partial blocks of the right edge to the bottom, where they may stay, so
    // the turn is lossless; counter-clockwise then moves them back to the right.
    photo.turn(QuarterTurn::Clockwise);
    QVERIFY(photo.wasLossless());
    photo.save();
    PhotoFile again = PhotoFile::load(path);
    again.turn(QuarterTurn::CounterClockwise);
    QVERIFY(again.wasLossless());
    again.save();
    // QImage equality compares every pixel, so two lossless turns must give back the stored pixels
    // exactly.
    QCOMPARE(decodeStored(readAll(path)), before);
}

void TestPhotoFile::keepsCameraMetadata_data() {
    QTest::addColumn<QString>("file");
    // Whether the turned file must still carry an EXIF thumbnail.
    QTest::addColumn<bool>("hasThumbnail");
    QTest::newRow("Canon camera, EXIF thumbnail") << u"flower.jpg"_s << true;
    QTest::newRow("phone with IPTC") << u"iptc.jpg"_s << true;
    QTest::newRow("Lightroom XMP, IPTC, ICC") << u"xmp_test.jpg"_s << true;
    QTest::newRow("phone turned by its tag") << u"empty_gps_ifd.jpg"_s << false;
    QTest::newRow("CMYK, not whole blocks") << u"pil_sample_cmyk.jpg"_s << true;
}

void TestPhotoFile::keepsCameraMetadata() {
    QFETCH(QString, file);
    QFETCH(bool, hasThumbnail);
    const QString path = m_dir.filePath(file);
    QFile::remove(path);
    QVERIFY(QFile::copy(SharedPhotos + u"/pillow-test-images/"_s + file, path));
    const QByteArray before = readAll(path);
    // The untouched file's metadata is kept for the colour profile check below.
    const ExivImage old = metadataOf(before);

    rotatePhotoFile(path, QuarterTurn::Clockwise);

    const QByteArray after = readAll(path);
    QCOMPARE(keptMetadata(after), keptMetadata(before));
    QCOMPARE(orientationOf(after), 1);
    const ExivImage now = metadataOf(after);
    // The colour profile must be kept when there was one, except for the CMYK file, whose turned
    // copy must have none.
    QCOMPARE(now->iccProfileDefined(), old->iccProfileDefined() && !file.contains(u"cmyk"_s));
    const QImage thumbnail = exifThumbnailOf(after);
    QCOMPARE(!thumbnail.isNull(), hasThumbnail);
    const QImage picture = decodeStored(after);
    QVERIFY(!picture.isNull());
    // Where a thumbnail exists, it must have the same shape as the turned picture.
    if (hasThumbnail)
        QCOMPARE(thumbnail.width() >= thumbnail.height(), picture.width() >= picture.height());
}

void TestPhotoFile::damagedPhotoIsNeverWritten_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("progressive, cut short") << u"truncated_jpeg.jpg"_s;
    QTest::newRow("phone file without its picture data") << u"ultrahdr.jpg"_s;
}

void TestPhotoFile::damagedPhotoIsNeverWritten() {
    QFETCH(QString, file);
    // A folder of its own, so the listing at the end holds only this file.
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(QFile::copy(SharedPhotos + u"/pillow-test-images/"_s + file, path));
    const QByteArray before = readAll(path);
    // Both directions must be refused with an Error naming the file; afterwards the bytes are
    // unchanged and no temporary file is left.
    for (const QuarterTurn turn : {QuarterTurn::Clockwise, QuarterTurn::CounterClockwise}) {
        try {
            rotatePhotoFile(path, turn);
            QFAIL("a damaged photo was turned");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(file), qPrintable(error.message()));
        }
    }
    QCOMPARE(readAll(path), before);
    QCOMPARE(filesIn(dir.path()), QStringList{file});
}

void TestPhotoFile::readOnlyPhotoIsReported() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"locked.jpg"_s);
    writeAll(path, cameraFile(quadrants(QSize(64, 48)), 1));
    const QByteArray before = readAll(path);
    // With only read permissions left, rotatePhotoFile must refuse rather than replace the file;
    // saveCroppedPhoto, below, must not.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    try {
        rotatePhotoFile(path, QuarterTurn::Clockwise);
        QFAIL("a read-only photo was replaced");
    } catch (const Error& error) {
        // The message must name the file and carry the read-only wording, so the user learns the
        // reason.
        QVERIFY2(error.message().contains(u"locked.jpg"_s) && error.message().contains(u"只读"_s),
                 qPrintable(error.message()));
    }
    QCOMPARE(readAll(path), before);
    QCOMPARE(filesIn(dir.path()), QStringList{u"locked.jpg"_s});
}

void TestPhotoFile::flipsEveryOrientation_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("flip");
    QTest::addColumn<QSize>("upright");
    for (const QSize& size : {QSize(64, 48), QSize(70, 45)}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            for (const Flip flip : {Flip::Horizontal, Flip::Vertical}) {
                QTest::addRow("%dx%d orientation %d %s", size.width(), size.height(), orientation,
                              flip == Flip::Horizontal ? "horizontal" : "vertical")
                    << orientation << int(flip) << size;
            }
        }
    }
}

void TestPhotoFile::flipsEveryOrientation() {
    QFETCH(int, orientation);
    QFETCH(int, flip);
    QFETCH(QSize, upright);
    const QImage picture = quadrants(upright);
    const QString path = m_dir.filePath(u"flipped.jpg"_s);
    writeAll(path, cameraFile(storedFor(picture, orientation), orientation));

    PhotoFile photo = PhotoFile::load(path);
    // The flip acts on the picture as seen upright, whatever its stored orientation, so the
    // expectation mirrors the upright picture.
    photo.flip(Flip(flip));
    photo.save();

    const QByteArray result = readAll(path);
    const QImage expected = picture.mirrored(Flip(flip) == Flip::Horizontal, Flip(flip) == Flip::Vertical);
    const QImage stored = decodeStored(result);
    QCOMPARE(stored.size(), expected.size());
    QCOMPARE(quadrantColours(stored), quadrantColours(expected));
    QCOMPARE(orientationOf(result), 1);
    // The thumbnail must show the flipped picture as well.
    QCOMPARE(quadrantColours(exifThumbnailOf(result)), quadrantColours(expected));
    QCOMPARE(QString::fromStdString(keptMetadata(result)["Exif.Image.Make"]), u"Tarvolin test"_s);
}

void TestPhotoFile::flipTwiceIsIdentity_data() {
    QTest::addColumn<QString>("source"); // a shared photo, or empty for a generated one
    QTest::addColumn<int>("flip");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("whole blocks, horizontal") << QString() << int(Flip::Horizontal) << true;
    QTest::newRow("whole blocks, vertical") << QString() << int(Flip::Vertical) << true;
    // 1800 columns are not whole 16-pixel blocks, 1200 rows are.
    QTest::newRow("camera photo, vertical") << u"Landscape_1.jpg"_s << int(Flip::Vertical) << true;
    // A horizontal flip would move the partial blocks of the 1800 columns to the left edge, so the
    // picture is encoded again and two flips only come close to the start.
    QTest::newRow("camera photo, horizontal") << u"Landscape_1.jpg"_s << int(Flip::Horizontal) << false;
}

void TestPhotoFile::flipTwiceIsIdentity() {
    QFETCH(QString, source);
    QFETCH(int, flip);
    QFETCH(bool, lossless);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"twice.jpg"_s);
    if (source.isEmpty())
        writeAll(path, cameraFile(quadrants(QSize(64, 48)), 1));
    else
        QVERIFY(QFile::copy(SharedPhotos + u"/recurser-exif-orientation-examples/"_s + source, path));
    const QImage before = decodeStored(readAll(path));
    for (int i = 0; i < 2; ++i) {
        // Each round loads from the disk, so the second flip starts from the file the first one
        // saved.
        PhotoFile photo = PhotoFile::load(path);
        photo.flip(Flip(flip));
        QCOMPARE(photo.wasLossless(), lossless);
        photo.save();
    }
    const QImage after = decodeStored(readAll(path));
    if (lossless)
        QCOMPARE(after, before);
    else
        QVERIFY2(difference(after, before) < 3, qPrintable(QString::number(difference(after, before))));
}

void TestPhotoFile::failedWriteLeavesThePhoto() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"full.jpg"_s);
    QVERIFY(QFile::copy(SharedPhotos + u"/recurser-exif-orientation-examples/Landscape_1.jpg"_s, path));
    const QByteArray before = readAll(path);
    PhotoFile photo = PhotoFile::load(path);
    // A vertical flip of this photo is lossless, since its 1200 rows are whole blocks, which lets
    // the final check require a difference under 1.
    photo.flip(Flip::Vertical);
    {
        // The disk fills up half way through the new file.
        const test::FileSizeLimit full(rlim_t(before.size() / 2));
        // The limit, half the photo's size, must really apply here; the save must then fail part
        // way and throw an Error naming the file.
        QVERIFY(full.isEffective());
        try {
            photo.save();
            QFAIL("a save onto a full disk was reported as done");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(u"full.jpg"_s), qPrintable(error.message()));
        }
    }
    // After the failed save the file is unchanged and no partial file is left beside it.
    QCOMPARE(readAll(path), before);
    QCOMPARE(filesIn(dir.path()), QStringList{u"full.jpg"_s});
    // The PhotoFile still holds its flipped state, so a second save, with the limit lifted at the
    // end of the block, succeeds.
    photo.save();
    QVERIFY(difference(decodeStored(readAll(path)), decodeStored(before).mirrored(false, true)) < 1);
}

void TestPhotoFile::keepsPermissionBits() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"shared.jpg"_s);
    writeAll(path, cameraFile(quadrants(QSize(64, 48)), 6));
    // 0640 is set so the check after the turn can tell the original mode from any other.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    rotatePhotoFile(path, QuarterTurn::Clockwise);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the permission bits are compared, masked with 07777; the file type bits in st_mode are
    // left out.
    QCOMPARE(int(info.st_mode & 07777), 0640);
}

void TestPhotoFile::removesOnlyOldAbandonedSaves() {
    QTemporaryDir dir;
    // Two hours back counts as old; a file written just now counts as a save that may be under way
    // and must stay.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-2 * 3600);
    const auto make = [&](const QString& name, bool isOld) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("part of a photo");
        // Flushing before setting the time keeps a later write on close from moving the time
        // forward again.
        file.flush();
        if (isOld)
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    };
    make(u".IMG_0001.jpg.tarvolin-a1B2c3"_s, true);  // left by a crash: goes
    make(u".IMG_0002.jpg.tarvolin-x9Y8z7"_s, false); // another counter saving now: stays
    make(u"IMG_0003.jpg.tarvolin-a1B2c3"_s, true);   // not hidden, so not one of ours
    make(u".IMG_0004.jpg.tarvolin-a1B2"_s, true);    // not mkstemp's six characters
    make(u".IMG_0005.jpg"_s, true);                  // someone's hidden photo
    // A directory and a link with a matching name must stay too: only regular files are removed.
    QVERIFY(QDir(dir.path()).mkdir(u".IMG_0006.jpg.tarvolin-q1w2e3"_s));
    QVERIFY(QFile::link(dir.filePath(u".IMG_0005.jpg"_s), dir.filePath(u".IMG_0007.jpg.tarvolin-r4t5y6"_s)));

    // The return value counts removed files; only .IMG_0001 meets every rule.
    QCOMPARE(PhotoFile::removeAbandonedSaves(dir.path()), 1);
    // Hidden and System widen the listing so every kind of entry left behind appears, sorted by
    // name.
    const QStringList left =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    QCOMPARE(left, (QStringList{u".IMG_0002.jpg.tarvolin-x9Y8z7"_s, u".IMG_0004.jpg.tarvolin-a1B2"_s,
                                u".IMG_0005.jpg"_s, u".IMG_0006.jpg.tarvolin-q1w2e3"_s,
                                u".IMG_0007.jpg.tarvolin-r4t5y6"_s, u"IMG_0003.jpg.tarvolin-a1B2c3"_s}));
}

void TestPhotoFile::cropsLosslesslyOnBlockEdges_data() {
    QTest::addColumn<int>("subsampling");
    QTest::addColumn<QRect>("rect");
    // 200x120 is not whole blocks of 16 on either side; the cut's size need not be either.
    QTest::newRow("4:2:0 inside") << int(TJSAMP_420) << QRect(32, 48, 101, 37);
    // A cut that reaches the picture's right and bottom edges, 176 + 24 = 200 and 96 + 24 = 120,
    // where the last blocks are partial.
    QTest::newRow("4:2:0 to the right and bottom edges") << int(TJSAMP_420) << QRect(176, 96, 24, 24);
    // Without subsampling the blocks are 8 pixels, so 8 and 40 are block edges though not
    // multiples of 16; 4:2:2 blocks are 16 wide and 8 high.
    QTest::newRow("4:4:4 on 8-pixel edges") << int(TJSAMP_444) << QRect(8, 40, 57, 80);
    QTest::newRow("4:2:2 16 wide, 8 high") << int(TJSAMP_422) << QRect(16, 8, 33, 33);
    // Grey pictures also have 8-pixel blocks: 72 is 9 × 8.
    QTest::newRow("grey") << int(TJSAMP_GRAY) << QRect(72, 0, 128, 119);
}

void TestPhotoFile::cropsLosslesslyOnBlockEdges() {
    QFETCH(int, subsampling);
    QFETCH(QRect, rect);
    const QString path = m_dir.filePath(u"blocks.jpg"_s);
    QImage picture = waves(QSize(200, 120));
    if (subsampling == TJSAMP_GRAY)
        picture = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    writeAll(path, encodedWith(picture, subsampling));
    // The reference is decoded from the same file in the same way, so a lossless cut must equal
    // its region exactly.
    const QImage whole = decodeBlockwise(readAll(path));

    PhotoFile photo = PhotoFile::load(path);
    photo.crop(rect);
    QVERIFY(photo.wasLossless());
    photo.save();

    QCOMPARE(decodeBlockwise(readAll(path)), whole.copy(rect));
}

void TestPhotoFile::cropsTheUprightRegion_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QRect>("rect");
    // lossless is what wasLossless must report; the region itself must be right either way.
    QTest::addColumn<bool>("lossless");
    // Upright 101x75, 4:2:0: along an axis the orientation reverses, the block edges lie
    // 101 % 16 = 5 or 75 % 16 = 11 pixels in from the start.
    QTest::newRow("1 on edges") << 1 << QRect(16, 32, 40, 30) << true;
    QTest::newRow("1 off edges") << 1 << QRect(5, 5, 40, 30) << false;
    QTest::newRow("3 on edges") << 3 << QRect(5, 11, 40, 30) << true;
    QTest::newRow("3 on unturned edges") << 3 << QRect(16, 16, 40, 30) << false;
    QTest::newRow("5 on edges") << 5 << QRect(16, 16, 60, 50) << true;
    QTest::newRow("6 on edges") << 6 << QRect(21, 16, 40, 30) << true;
    QTest::newRow("6 on unturned edges") << 6 << QRect(16, 16, 40, 30) << false;
    QTest::newRow("6 whole picture") << 6 << QRect(0, 0, 101, 75) << false;
    QTest::newRow("7 on edges") << 7 << QRect(37, 27, 64, 48) << true;
    QTest::newRow("8 on edges") << 8 << QRect(16, 27, 40, 30) << true;
    QTest::newRow("8 off edges") << 8 << QRect(3, 7, 90, 60) << false;
}

void TestPhotoFile::cropsTheUprightRegion() {
    QFETCH(int, orientation);
    QFETCH(QRect, rect);
    QFETCH(bool, lossless);
    const QImage upright = waves(QSize(101, 75));
    const QString path = m_dir.filePath(u"turned.jpg"_s);
    writeAll(path, cameraFile(storedFor(upright, orientation), orientation));

    PhotoFile photo = PhotoFile::load(path);
    // uprightSize is the size as seen, 101x75, for every row, though orientations 5 to 8 store
    // 75x101.
    QCOMPARE(photo.uprightSize(), upright.size());
    photo.crop(rect);
    QCOMPARE(photo.wasLossless(), lossless);
    photo.save();

    const QByteArray result = readAll(path);
    const QImage stored = decodeStored(result);
    // The result is stored upright with orientation 1, so its stored size is the cut's size.
    QCOMPARE(stored.size(), rect.size());
    // About 3 for the right region cut losslessly, 7 encoded again; over 11 for one a pixel off.
    const double off = difference(stored, upright.copy(rect));
    QVERIFY2(off < 9, qPrintable(QString::number(off)));
    QCOMPARE(orientationOf(result), 1);
    QCOMPARE(QString::fromStdString(keptMetadata(result)["Exif.Image.Make"]), u"Tarvolin test"_s);
    const QImage thumbnail = exifThumbnailOf(result);
    // The thumbnail must show the cut picture, within the same loose bound used for the real
    // turned photos.
    QVERIFY(difference(thumbnail, stored.scaled(thumbnail.size())) < 12);
}

void TestPhotoFile::cropOutsideThePictureIsRefused() {
    const QString path = m_dir.filePath(u"outside.jpg"_s);
    // Stored 75x101 with orientation 6, upright 101x75.
    writeAll(path, cameraFile(storedFor(waves(QSize(101, 75)), 6), 6));
    const QByteArray before = readAll(path);
    // The first rect fits the stored size but is taller than the upright 75 rows, so it shows that
    // cuts are read in upright coordinates; the others start left of the picture or are empty.
    for (const QRect& rect : {QRect(0, 0, 75, 101), QRect(-1, 0, 10, 10), QRect(10, 10, 0, 5)}) {
        PhotoFile photo = PhotoFile::load(path);
        QVERIFY_THROWS_EXCEPTION(Error, photo.crop(rect));
        // A refused crop leaves the loaded bytes as they were.
        QCOMPARE(photo.bytes(), before);
    }
}

void TestPhotoFile::croppedSaveOverReadOnlyPhoto() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"locked.jpg"_s);
    writeAll(path, cameraFile(quadrants(QSize(64, 48)), 1));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    // Unlike rotatePhotoFile, saving a crop over a read-only photo must succeed.
    saveCroppedPhoto(PhotoFile::load(path), QRect(32, 0, 32, 24));

    const QImage result = decodeStored(readAll(path));
    QCOMPARE(result.size(), QSize(32, 24));
    // (32, 0, 32, 24) is exactly the top-right quadrant of 64x48, so all four samples of the
    // result are its green, 200 rounded to 255.
    QCOMPARE(quadrantColours(result), QList<QRgb>(4, qRgb(0, 255, 0)));
    // The photo ends up writable, and no other file is left in the folder.
    QVERIFY(QFileInfo(path).isWritable());
    QCOMPARE(filesIn(dir.path()), QStringList{u"locked.jpg"_s});
}

QTEST_GUILESS_MAIN(TestPhotoFile)
#include "tst_photofile.moc"
