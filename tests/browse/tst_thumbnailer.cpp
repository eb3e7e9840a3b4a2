// The thumbnail of one JPEG file: orientation, embedded EXIF thumbnails, colour spaces, damaged files.
#include "HostileFiles.h"
#include "browse/JpegThumbnailer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <exiv2/exiv2.hpp>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

namespace {

// Builds the path of a photo fixture under the fixtures directory; the file is not checked here,
// so a missing fixture shows up at the later read.
QString fixture(const QString& name) {
    return QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s + name;
}

// Reads a whole file or aborts the test binary with qFatal, so a data function never builds rows
// from a half-read fixture.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Writes the bytes and returns the same path, so a data row can create a damaged file and name it
// in one expression; a short write aborts like a failed open.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Mean absolute difference per channel, 0-255; 255 when the sizes differ.
double meanDifference(const QImage& a, const QImage& b) {
    // The null check also guards the division below: two null images both have size 0x0, and
    // without it the mean would be 0 divided by 0.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // Both sides go to RGB32 so the loop can read each row as a QRgb array, whatever format the
    // decoder returned.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            sum += std::abs(qRed(p[column]) - qRed(q[column])) +
                   std::abs(qGreen(p[column]) - qGreen(q[column])) +
                   std::abs(qBlue(p[column]) - qBlue(q[column]));
    }
    // Divides by three channels times the pixel count; e.g. two 2x1 images that differ by 30 in
    // red at one pixel give 30 / 6 = 5.
    return sum / (3.0 * x.width() * x.height());
}

// Average qGray luminance of one row, used to check that a top or bottom row is not a black band.
double rowBrightness(const QImage& image, int row) {
    double sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += qGray(image.pixel(x, row));
    return sum / image.width();
}

// The spread between the darkest and brightest grey level; a blank or single-colour decode gives
// 0.
int contrastOf(const QImage& image) {
    int darkest = 255;
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
        }
    }
    return brightest - darkest;
}

// The pixels as stored, without applying the EXIF orientation.
QImage storedPixels(const QString& path) {
    QImageReader reader(path);
    // Without this the reader would apply the orientation itself, and the tests could not tell the
    // thumbnailer's turning from the reader's.
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Encodes into an in-memory JPEG at quality 90, the form in which the bytes are embedded as an
// EXIF thumbnail.
QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Reads the existing metadata before returning, so a later writeMetadata keeps the other tags and
// only the thumbnail changes.
std::unique_ptr<Exiv2::Image> openMetadata(const QString& path) {
    std::unique_ptr<Exiv2::Image> image(
        Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    image->readMetadata();
    return image;
}

void embedThumbnail(const QString& path, const QByteArray& jpeg) {
    const auto image = openMetadata(path);
    // The thumbnail goes into the EXIF data held in memory; only writeMetadata puts it into the
    // file on disk.
    Exiv2::ExifThumb(image->exifData())
        .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->writeMetadata();
}

// Without an embedded thumbnail makeThumbnail has to decode the main image, which gives the
// Decoded reference the tests compare with.
void eraseThumbnail(const QString& path) {
    const auto image = openMetadata(path);
    Exiv2::ExifThumb(image->exifData()).erase();
    image->writeMetadata();
}

// The main image's scan: the embedded thumbnail has a scan header of its own before it.
qsizetype startOfImageData(const QByteArray& jpeg) {
    // The search runs from the end because the embedded thumbnail's scan header comes earlier;
    // inside scan data a 0xFF byte is followed by a stuffed 0x00, so the last FF DA pair is the
    // main scan's header.
    return jpeg.lastIndexOf("\xFF\xDA");
}

// The kinds of embedded thumbnail a camera or an editor leaves.
enum class Embedded {
    Own,         // whatever the file has
    SameAspect,  // 240 pixels wide, the photo's aspect
    Letterboxed, // 160x120 with black bands above and below the 3:2 picture
    Stretched,   // 160x120 without bands: not the photo's shape
    Portrait,    // 120x160 for a landscape photo
};

} // namespace

// Registered so QTest data columns and QFETCH can carry these enum values.
Q_DECLARE_METATYPE(Embedded)
Q_DECLARE_METATYPE(Thumbnail::Source)

class ThumbnailerTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the temporary directory and one fixture, then initialises the Exiv2 XMP parser once,
    // before any metadata is read or written.
    void initTestCase();

    void matchesUpright_data();
    void matchesUpright();
    void orientedSize_data();
    void orientedSize();
    void decodesColourSpacesAndScanModes_data();
    void decodesColourSpacesAndScanModes();
    void cmykLooksLikeRgb();
    void embeddedThumbnailChoice_data();
    void embeddedThumbnailChoice();
    void unreadableFiles_data();
    void unreadableFiles();
    void mutatedFilesGiveImageOrError();
    void oversizedClaimsAreRefusedUnderAMemoryCap_data();
    void oversizedClaimsAreRefusedUnderAMemoryCap();
    void nonRegularFilesAreRefusedAtOnce_data();
    void nonRegularFilesAreRefusedAtOnce();

private:
    // The tests edit the copy in the temporary directory, so the fixture itself stays intact.
    QString copyOf(const QString& name, const QString& copyName);
    // Copies a fixture and embeds the chosen kind of EXIF thumbnail, returning the copy's path.
    QString withEmbedded(const QString& name, Embedded embedded);

    // One directory for the whole run: data functions and tests write their damaged files here,
    // and it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void ThumbnailerTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(fixture(u"hopper.jpg"_s)));
    Exiv2::XmpParser::initialize();
}

QString ThumbnailerTest::copyOf(const QString& name, const QString& copyName) {
    return writeFile(m_dir.filePath(copyName), readAll(fixture(name)));
}

QString ThumbnailerTest::withEmbedded(const QString& name, Embedded embedded) {
    // The counter gives each copy its own name, so two rows using the same fixture never write
    // into one file.
    static int serial = 0;
    const QString path = copyOf(name, u"embedded-%1-%2"_s.arg(++serial).arg(name));
    // The thumbnail is drawn from the stored pixels, not the turned ones, so for Landscape_6 it
    // lies the same way as the photo's data and the orientation must turn it too.
    const QImage stored = storedPixels(path);
    QImage thumbnail;
    switch (embedded) {
    case Embedded::Own:
        // Own leaves the copy untouched, with whatever thumbnail the camera wrote.
        return path;
    case Embedded::SameAspect:
        // For a 3:2 landscape this gives 240x160, wider than a 128 box.
        thumbnail = stored.scaled(240, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        break;
    case Embedded::Letterboxed: {
        // A 3:2 picture fitted into 160x120 is bound by the width: 160 wide and about 106 high,
        // leaving about 7 black rows above and below.
        const QImage picture = stored.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        thumbnail = QImage(160, 120, QImage::Format_RGB32);
        thumbnail.fill(Qt::black);
        // Drawn centred in height, so the bands are equal and the thumbnailer must cut both off.
        QPainter(&thumbnail).drawImage(0, (120 - picture.height()) / 2, picture);
        break;
    }
    case Embedded::Stretched:
    // Stretched has the 4:3 shape of 160x120 instead of 3:2, Portrait the wrong orientation; the
    // expected rows require that either is refused.
    case Embedded::Portrait:
        // Green, so a result that used it would show.
        thumbnail =
            QImage(embedded == Embedded::Stretched ? QSize(160, 120) : QSize(120, 160), QImage::Format_RGB32);
        thumbnail.fill(Qt::green);
        break;
    }
    embedThumbnail(path, jpegOf(thumbnail));
    return path;
}

void ThumbnailerTest::matchesUpright_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("upright");
    // The hopper files show one picture stored half-turned, transposed and quarter-turned each
    // way, covering orientations 3, 5, 6 and 8.
    QTest::newRow("rotated 180") << u"hopper_orientation_3.jpg"_s << u"hopper.jpg"_s;
    QTest::newRow("transposed") << u"hopper_orientation_5.jpg"_s << u"hopper.jpg"_s;
    QTest::newRow("rotated 90 clockwise") << u"hopper_orientation_6.jpg"_s << u"hopper.jpg"_s;
    QTest::newRow("rotated 90 anticlockwise") << u"hopper_orientation_8.jpg"_s << u"hopper.jpg"_s;
    QTest::newRow("camera held upright") << u"Landscape_6.jpg"_s << u"Landscape_1.jpg"_s;
}

// Each file, turned by its EXIF orientation, looks like the upright picture, while its stored pixels
// do not, so only the orientation can have made them alike.
void ThumbnailerTest::matchesUpright() {
    QFETCH(QString, file);
    QFETCH(QString, upright);
    // A square box, so a quarter-turned file fits to the same size as its upright reference only
    // if the turn was applied.
    const QSize box(128, 128);
    const Thumbnail turned = makeThumbnail(fixture(file), box);
    const Thumbnail reference = makeThumbnail(fixture(upright), box);
    QVERIFY2(turned.error.isEmpty(), qPrintable(turned.error));
    QCOMPARE(turned.image.size(), reference.image.size());
    // Below 6 of 255 per channel allows for JPEG and scaling differences but not for a turned or
    // mirrored picture.
    QVERIFY2(meanDifference(turned.image, reference.image) < 6,
             qPrintable(QString::number(meanDifference(turned.image, reference.image))));
    // The stored pixels are squeezed to the reference size regardless of aspect; otherwise a
    // quarter-turned file would differ in size, and meanDifference's 255 would pass the check
    // below without comparing any pixels.
    const QImage raw = storedPixels(fixture(file))
                           .scaled(reference.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Above 25 proves the unturned data really looks different, so the match above came from the
    // orientation.
    QVERIFY2(meanDifference(raw, reference.image) > 25,
             qPrintable(QString::number(meanDifference(raw, reference.image))));
}

void ThumbnailerTest::orientedSize_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    // A 2x1 picture stored with orientation 8 becomes 1x2 upright and keeps that size in a 128
    // box, because the result is never enlarged.
    QTest::newRow("2x1 stored, orientation 8, never enlarged")
        << u"orientation_rectangle.jpg"_s << QSize(128, 128) << QSize(1, 2);
    // A 3:2 landscape in a 256 square is bound by the width: 256 x 2/3 is about 170.7, which
    // rounds to 171.
    QTest::newRow("landscape stored portrait") << u"Landscape_6.jpg"_s << QSize(256, 256) << QSize(256, 171);
    // In the 128x140 grid cell the width binds: 128 x 2/3 is about 85.3, giving 128x85.
    QTest::newRow("landscape in a grid cell") << u"Landscape_6.jpg"_s << QSize(128, 140) << QSize(128, 85);
    QTest::newRow("portrait stored landscape") << u"Portrait_8.jpg"_s << QSize(256, 256) << QSize(171, 256);
    // A portrait in the same cell is bound by the height: 140 x 2/3 is about 93.3, giving 93x140.
    QTest::newRow("portrait in a grid cell") << u"Portrait_8.jpg"_s << QSize(128, 140) << QSize(93, 140);
    // In a 400x100 box the height binds, so the 3:2 picture is 150x100.
    QTest::newRow("upright landscape, wide box")
        << u"Landscape_1.jpg"_s << QSize(400, 100) << QSize(150, 100);
}

void ThumbnailerTest::orientedSize() {
    QFETCH(QString, file);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    const Thumbnail thumbnail = makeThumbnail(fixture(file), box);
    QVERIFY2(thumbnail.error.isEmpty(), qPrintable(thumbnail.error));
    QCOMPARE(thumbnail.image.size(), expected);
    // A clean fixture must not be marked partial.
    QVERIFY(!thumbnail.partial);
}

void ThumbnailerTest::decodesColourSpacesAndScanModes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<bool>("grey");
    // The greyscale picture comes out at 128x128 in a 256 box, in keeping with the rule that
    // nothing is enlarged.
    QTest::newRow("greyscale") << u"hopper_gray.jpg"_s << QSize(256, 256) << QSize(128, 128) << true;
    // The progressive file has an aspect of 1.6: 256x160 in the large box and 64x40 in the reduced
    // one.
    QTest::newRow("progressive") << u"app13-multiple.jpg"_s << QSize(256, 256) << QSize(256, 160) << false;
    QTest::newRow("progressive, reduced")
        << u"app13-multiple.jpg"_s << QSize(64, 64) << QSize(64, 40) << false;
    QTest::newRow("baseline colour") << u"hopper.jpg"_s << QSize(100, 100) << QSize(100, 100) << false;
}

void ThumbnailerTest::decodesColourSpacesAndScanModes() {
    QFETCH(QString, file);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    QFETCH(bool, grey);
    const Thumbnail thumbnail = makeThumbnail(fixture(file), box);
    QVERIFY2(thumbnail.error.isEmpty(), qPrintable(thumbnail.error));
    QCOMPARE(thumbnail.image.size(), expected);
    // Decoded shows the main image was decoded, not an embedded thumbnail.
    QCOMPARE(thumbnail.source, Thumbnail::Source::Decoded);
    QVERIFY(!thumbnail.partial);
    // allGrey stays true only if every pixel has equal red, green and blue; a colour file needs at
    // least one pixel that breaks it.
    bool allGrey = true;
    for (int y = 0; y < thumbnail.image.height(); ++y) {
        for (int x = 0; x < thumbnail.image.width(); ++x) {
            const QRgb pixel = thumbnail.image.pixel(x, y);
            allGrey = allGrey && qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
        }
    }
    QCOMPARE(allGrey, grey);
    QVERIFY(contrastOf(thumbnail.image) > 100); // a picture, not a blank decode
}

// An Adobe CMYK (YCCK) file comes out as the same picture in RGB: red letters on black.
void ThumbnailerTest::cmykLooksLikeRgb() {
    // Without their EXIF thumbnails, so the main image data is what gets decoded.
    const QString cmyk = copyOf(u"pil_sample_cmyk.jpg"_s, u"cmyk.jpg"_s);
    const QString rgb = copyOf(u"pil_sample_rgb.jpg"_s, u"rgb.jpg"_s);
    eraseThumbnail(cmyk);
    eraseThumbnail(rgb);
    // Both go into the same 100x100 box, so meanDifference compares pixels instead of returning
    // 255 for a size mismatch.
    const Thumbnail fromCmyk = makeThumbnail(cmyk, QSize(100, 100));
    const Thumbnail fromRgb = makeThumbnail(rgb, QSize(100, 100));
    QCOMPARE(fromCmyk.source, Thumbnail::Source::Decoded);
    QCOMPARE(fromRgb.source, Thumbnail::Source::Decoded);
    QCOMPARE(fromCmyk.image.size(), QSize(100, 100));
    const double difference = meanDifference(fromCmyk.image, fromRgb.image);
    // A mean under 8 allows for the colour conversion's rounding but not for inverted or swapped
    // channels.
    QVERIFY2(difference < 8, qPrintable(QString::number(difference)));
    // Counts strongly red pixels; over 300 of the 10000 shows the red letters survived the
    // conversion.
    int red = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QRgb pixel = fromCmyk.image.pixel(x, y);
            red += qRed(pixel) > 200 && qGreen(pixel) < 70 && qBlue(pixel) < 70;
        }
    }
    QVERIFY2(red > 300, qPrintable(QString::number(red)));
    QVERIFY(rowBrightness(fromCmyk.image, 97) < 10); // black, not the white of uninverted ink
}

void ThumbnailerTest::embeddedThumbnailChoice_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Embedded>("embedded");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<Thumbnail::Source>("source");
    QTest::addColumn<QSize>("expected");
    using Source = Thumbnail::Source;
    // flower's camera thumbnail is used in a 128 box but not in a 256 one, which it no longer
    // covers; the 4:3 picture gives 128x96 and 256x192.
    QTest::newRow("camera thumbnail covers the box")
        << u"flower.jpg"_s << Embedded::Own << QSize(128, 128) << Source::Exif << QSize(128, 96);
    QTest::newRow("camera thumbnail smaller than the box")
        << u"flower.jpg"_s << Embedded::Own << QSize(256, 256) << Source::Decoded << QSize(256, 192);
    QTest::newRow("same aspect") << u"Landscape_1.jpg"_s << Embedded::SameAspect << QSize(128, 128)
                                 << Source::Exif << QSize(128, 85);
    // Once the bands are cut, the 160-wide picture still covers a 128 box; at 200 it is too small,
    // so the main image is decoded.
    QTest::newRow("black bands cut off")
        << u"Landscape_1.jpg"_s << Embedded::Letterboxed << QSize(128, 128) << Source::Exif << QSize(128, 85);
    QTest::newRow("black bands, box too large") << u"Landscape_1.jpg"_s << Embedded::Letterboxed
                                                << QSize(200, 200) << Source::Decoded << QSize(200, 133);
    // The stretched and portrait thumbnails are refused, so these sizes are those of the decoded
    // photo.
    QTest::newRow("stretched to another aspect") << u"Landscape_1.jpg"_s << Embedded::Stretched
                                                 << QSize(128, 128) << Source::Decoded << QSize(128, 85);
    QTest::newRow("portrait thumbnail of a landscape photo")
        << u"Landscape_1.jpg"_s << Embedded::Portrait << QSize(128, 128) << Source::Decoded << QSize(128, 85);
    // Landscape_6 stores portrait pixels; the thumbnail built from them is turned with the photo
    // and gives the landscape 128x85.
    QTest::newRow("turned by the orientation like the photo")
        << u"Landscape_6.jpg"_s << Embedded::SameAspect << QSize(128, 128) << Source::Exif << QSize(128, 85);
}

// The embedded thumbnail is used only when it shows the photo at its aspect and covers the box; either
// way the result is the photo's picture.
void ThumbnailerTest::embeddedThumbnailChoice() {
    QFETCH(QString, file);
    QFETCH(Embedded, embedded);
    QFETCH(QSize, box);
    QFETCH(Thumbnail::Source, source);
    QFETCH(QSize, expected);
    const Thumbnail thumbnail = makeThumbnail(withEmbedded(file, embedded), box);
    QCOMPARE(thumbnail.source, source);
    QCOMPARE(thumbnail.image.size(), expected);
    QVERIFY(!thumbnail.partial);

    // A second copy without an embedded thumbnail gives the decoded picture that the result is
    // compared with.
    const QString plain = copyOf(file, u"plain-"_s + file);
    eraseThumbnail(plain);
    const Thumbnail decoded = makeThumbnail(plain, box);
    QCOMPARE(decoded.source, Thumbnail::Source::Decoded);
    const double difference = meanDifference(thumbnail.image, decoded.image);
    // Under 12 allows for a softer embedded thumbnail but catches the green fill of a stretched or
    // portrait one.
    QVERIFY2(difference < 12, qPrintable(QString::number(difference)));
    // Both edge rows must be brighter than 30, so no black band of a letterboxed thumbnail is
    // left.
    QVERIFY(rowBrightness(thumbnail.image, 0) > 30);
    QVERIFY(rowBrightness(thumbnail.image, thumbnail.image.height() - 1) > 30);
}

void ThumbnailerTest::unreadableFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected"); // invalid: no image
    QTest::addColumn<bool>("partial");
    QTest::addColumn<Thumbnail::Source>("source");
    QTest::addColumn<QString>("error");
    using Source = Thumbnail::Source;
    const QByteArray hopper = readAll(fixture(u"hopper.jpg"_s));
    const QByteArray flower = readAll(fixture(u"flower.jpg"_s));
    QByteArray garbled = flower;
    // From 40 bytes past the main scan header up to two bytes before the end, every byte becomes
    // 0x55; the headers, the start of the scan and the final two bytes are kept.
    for (qsizetype i = startOfImageData(flower) + 40; i < garbled.size() - 2; ++i)
        garbled[i] = char(0x55);
    // The directory is made in the data function because the folder row's path must exist before
    // the test runs.
    QDir(m_dir.path()).mkdir(u"folder.jpg"_s);

    // The truncated progressive file gives its 100x100 picture, not enlarged into the 128 box,
    // marked partial and with no error.
    QTest::newRow("truncated progressive") << fixture(u"truncated_jpeg.jpg"_s) << QSize(128, 128)
                                           << QSize(100, 100) << true << Source::Decoded << QString();
    // Keeping 60 percent of hopper cuts into its scan data, so the picture is partial, but its
    // size is known from the header.
    QTest::newRow("cut in the image data")
        << writeFile(m_dir.filePath(u"cut.jpg"_s), hopper.left(hopper.size() * 6 / 10)) << QSize(128, 128)
        << QSize(128, 128) << true << Source::Decoded << QString();
    QByteArray stray = hopper;
    stray.insert(20, QByteArray(3, '\0')); // between the JFIF segment and the next
    // The three zero bytes are passed over and the file decodes whole, so it is not partial.
    QTest::newRow("stray bytes between segments")
        << writeFile(m_dir.filePath(u"stray.jpg"_s), stray) << QSize(128, 128) << QSize(128, 128) << false
        << Source::Decoded << QString();
    // ultrahdr's main image data cannot be decoded, so its embedded thumbnail is used; in a 256
    // box it gives 144x256, an aspect of 9:16.
    QTest::newRow("image data lost, embedded thumbnail covers")
        << fixture(u"ultrahdr.jpg"_s) << QSize(256, 256) << QSize(144, 256) << false << Source::Exif
        << QString();
    // In a 1024 box the embedded thumbnail is enlarged to 576x1024 and marked partial, since it no
    // longer covers the box.
    QTest::newRow("image data lost, box beyond the embedded thumbnail")
        << fixture(u"ultrahdr.jpg"_s) << QSize(1024, 1024) << QSize(576, 1024) << true << Source::Exif
        << QString();
    QTest::newRow("image data garbled, embedded thumbnail covers")
        << writeFile(m_dir.filePath(u"garbled.jpg"_s), garbled) << QSize(128, 128) << QSize(128, 96) << false
        << Source::Exif << QString();
    // 300 bytes end inside the header, before any pixel data, so there is no image, only the error
    // string.
    QTest::newRow("cut inside the header")
        << writeFile(m_dir.filePath(u"header.jpg"_s), flower.left(300)) << QSize(128, 128) << QSize() << false
        << Source::None << u"无法读取：文件不完整"_s;
    // indexOf finds the baseline frame marker; the marker plus 17 bytes is a whole frame segment
    // for three components, so the file ends just after the frame header.
    const qsizetype frame = hopper.indexOf("\xFF\xC0");
    QTest::newRow("cut after the frame header")
        << writeFile(m_dir.filePath(u"frame.jpg"_s), hopper.left(frame + 2 + 17)) << QSize(128, 128)
        << QSize() << false << Source::None << u"无法读取：文件不完整"_s;
    // An empty file, a text file, a missing path and a directory each get their own error string
    // and Source None.
    QTest::newRow("empty") << writeFile(m_dir.filePath(u"empty.jpg"_s), {}) << QSize(128, 128) << QSize()
                           << false << Source::None << u"无法读取：文件是空的"_s;
    QTest::newRow("text named .jpg") << writeFile(m_dir.filePath(u"notes.jpg"_s), "not a picture\n")
                                     << QSize(128, 128) << QSize() << false << Source::None
                                     << u"无法读取：不是 JPEG 文件"_s;
    QTest::newRow("missing") << m_dir.filePath(u"missing.jpg"_s) << QSize(128, 128) << QSize() << false
                             << Source::None << u"无法读取：文件不存在"_s;
    QTest::newRow("folder named .jpg") << m_dir.filePath(u"folder.jpg"_s) << QSize(128, 128) << QSize()
                                       << false << Source::None << u"无法读取：无法打开文件"_s;
}

// A damaged file gives what can be recovered, marked partial; an unreadable one gives a reason.
void ThumbnailerTest::unreadableFiles() {
    QFETCH(QString, path);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    QFETCH(bool, partial);
    QFETCH(Thumbnail::Source, source);
    QFETCH(QString, error);
    const Thumbnail thumbnail = makeThumbnail(path, box);
    QCOMPARE(thumbnail.error, error);
    // An invalid expected size means there must be no image; a valid one requires exactly that
    // size.
    QCOMPARE(thumbnail.image.isNull(), !expected.isValid());
    if (expected.isValid())
        QCOMPARE(thumbnail.image.size(), expected);
    QCOMPARE(thumbnail.partial, partial);
    QCOMPARE(thumbnail.source, source);
}

// Random damage anywhere in the head or the image data of several kinds of file ends in a picture or a
// reason, never in a crash, a hang or both.
void ThumbnailerTest::mutatedFilesGiveImageOrError() {
    // A fixed seed damages the files the same way on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    const QStringList sources{u"flower.jpg"_s, u"app13-multiple.jpg"_s, u"pil_sample_cmyk.jpg"_s,
                              u"hopper_orientation_6.jpg"_s};
    int images = 0;
    int errors = 0;
    for (const QString& name : sources) {
        const QByteArray original = readAll(fixture(name));
        for (int round = 0; round < 60; ++round) {
            QByteArray bytes = original;
            // Most damage lands in the head, where the EXIF and frame parsing live.
            const qsizetype span = round % 3 == 0 ? bytes.size() : std::min<qsizetype>(bytes.size(), 2048);
            // The kind cycles through a cut, eight random byte writes, a run of 1 to 63 0xFF bytes
            // and a removal of 1 to 299 bytes; as 3 and 4 share no factor, each kind meets both
            // spans within twelve rounds.
            switch (round % 4) {
            case 0:
                bytes.truncate(random.bounded(int(span)));
                break;
            case 1:
                for (int flip = 0; flip < 8; ++flip)
                    bytes[random.bounded(int(span))] = char(random.bounded(256));
                break;
            case 2:
                bytes.insert(random.bounded(int(span)), QByteArray(random.bounded(1, 64), char(0xFF)));
                break;
            case 3:
                bytes.remove(random.bounded(int(span)), random.bounded(1, 300));
                break;
            }
            // Each round overwrites the same file, so only the latest mutation is on disk.
            const QString path = writeFile(m_dir.filePath(u"mutated.jpg"_s), bytes);
            for (const QSize box : {QSize(128, 128), QSize(300, 300)}) {
                const Thumbnail thumbnail = makeThumbnail(path, box);
                // Exactly one of image and error: an image together with an error, or neither,
                // fails.
                QCOMPARE(thumbnail.image.isNull(), !thumbnail.error.isEmpty());
                if (!thumbnail.image.isNull()) {
                    // Whatever is recovered must still fit the box.
                    QVERIFY(thumbnail.image.width() <= box.width() &&
                            thumbnail.image.height() <= box.height());
                    ++images;
                } else {
                    ++errors;
                }
            }
        }
    }
    // Both outcomes occurred, so the damage reached past the checks at the door.
    QVERIFY(images > 0);
    QVERIFY(errors > 0);
}

void ThumbnailerTest::oversizedClaimsAreRefusedUnderAMemoryCap_data() {
    QTest::addColumn<QSize>("claimed");
    // 65500 square is about 4.3 billion pixels.
    QTest::newRow("65500 square, 13 GB of coefficients") << QSize(65500, 65500);
    QTest::newRow("just over the bound") << QSize(16000, 16000);
}

// A few kilobytes of progressive JPEG whose header claims a giant picture: refused with the reason the
// grid shows, before the decoder allocates for it.
void ThumbnailerTest::oversizedClaimsAreRefusedUnderAMemoryCap() {
    QFETCH(QSize, claimed);
    // The file name carries the claimed width, so the two rows write different files.
    const QString path = writeFile(m_dir.filePath(u"claims-%1.jpg"_s.arg(claimed.width())),
                                   tarvolin::test::progressiveJpegClaiming(claimed));
    // The decode runs under a 512 MiB cap (512 << 20 bytes); the check below reads an empty result
    // as the decoder dying under the cap.
    const auto error = tarvolin::test::runWithMemoryCap(
        512LL << 20, [&] { return makeThumbnail(path, QSize(256, 256)).error.toUtf8(); });
    QVERIFY2(error, "the thumbnail decoder died under the memory cap");
    QCOMPARE(QString::fromUtf8(*error), u"无法读取：图片太大"_s);
}

void ThumbnailerTest::nonRegularFilesAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("path");
    // The pipe and both links are made in the data function, inside the run's temporary directory.
    const QString pipe = m_dir.filePath(u"pipe.jpg"_s);
    tarvolin::test::makePipe(pipe);
    QVERIFY(QFile::link(pipe, m_dir.filePath(u"link-to-pipe.jpg"_s)));
    // /dev/zero yields bytes without end, so reading it to the end would never finish.
    QVERIFY(QFile::link(u"/dev/zero"_s, m_dir.filePath(u"zero.jpg"_s)));
    QTest::newRow("pipe") << pipe;
    QTest::newRow("link to a pipe") << m_dir.filePath(u"link-to-pipe.jpg"_s);
    QTest::newRow("link to an endless device") << m_dir.filePath(u"zero.jpg"_s);
}

// A pipe without a writer would hold a thumbnail worker for ever; a device may never end.
void ThumbnailerTest::nonRegularFilesAreRefusedAtOnce() {
    QFETCH(QString, path);
    // The error comes back as UTF-8 bytes; an empty result means the call blocked.
    const auto error = tarvolin::test::runUnlessBlocked(
        [path] { return makeThumbnail(path, QSize(128, 128)).error.toUtf8(); },
        m_dir.filePath(u"pipe.jpg"_s));
    QVERIFY2(error, "the thumbnail decoder blocked");
    // All three rows must give the same not-a-regular-file error, so a link is judged by what it
    // points to.
    QCOMPARE(QString::fromUtf8(*error), u"无法读取：不是普通文件"_s);
}

// Creates a QCoreApplication, not a GUI application, and runs every slot in declaration order.
QTEST_GUILESS_MAIN(ThumbnailerTest)
#include "tst_thumbnailer.moc"
