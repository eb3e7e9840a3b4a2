// Decoding photos for the viewer: fitted and full resolution, orientation, failures, buffer reuse.
#include "HostileFiles.h"
#include "TestSupport.h"
#include "browse/ThumbnailGeometry.h"
#include "viewer/PhotoDecoding.h"
#include "viewer/PixelBufferPool.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::viewer;

// Runs decodeFitted and decodeFull on fixture photos and on files made by hand, and checks each
// returned PhotoImage for its failure, shownSize, stored image size, orientation and partial flag.
// Orientation is checked two ways. Fitted decodes come back already turned and report orientation
// 1. Full decodes keep the stored pixels, and the test paints them through shownTransform before
// comparing. Hostile inputs run inside TestSupport helpers, under a memory cap or a blocking
// guard, and report back through failuresOf as text; this line registers Failure so QFETCH can
// carry it.
Q_DECLARE_METATYPE(PhotoImage::Failure)

namespace {

// The directory comes from the build macro TARVOLIN_FIXTURES_DIR; the name is appended under
// photos/ and nothing checks that the file exists.
QString fixture(const QString& name) {
    return QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s + name;
}

// Mean difference of the colour channels, 0-255.
double difference(const QImage& a, const QImage& b) {
    // A size mismatch scores the maximum, 255, so every threshold check below fails instead of
    // comparing pixels of two differently sized pictures.
    if (a.size() != b.size())
        return 255;
    // Both pictures become RGB32 so that each scan line can be read as a QRgb array whatever the
    // source format was; alpha plays no part.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // A 64-bit sum is needed: an 1800x1200 picture can add up to 1800*1200*765, about 1.65
    // billion, which is past the int range.
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Divided by three channels times the pixel count, so identical pictures give 0 and black
    // against white gives 255.
    return double(sum) / (3.0 * x.width() * x.height());
}

// What the actual-size view paints: the stored picture through the orientation transform.
QImage paintedShown(const PhotoImage& photo) {
    // The canvas has the shown size, after turning. The black fill means any area the transform
    // leaves uncovered would count in a comparison.
    QImage canvas(photo.shownSize, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // For example, orientation_rectangle is stored 2x1 with orientation 8, and this paints it onto
    // a 1x2 canvas.
    painter.setTransform(shownTransform(photo.orientation, photo.image.size()));
    painter.drawImage(QPointF(0, 0), photo.image);
    return canvas;
}

// How a fitted and a full decode failed, as text that a forked child or a worker hands back.
QByteArray failuresOf(const QString& path, PixelBufferPool& pool) {
    // The 1920x1080 box is arbitrary. The result is the fitted failure as an integer, a space,
    // then the full decode's failure.
    return QByteArrayList{QByteArray::number(int(decodeFitted(path, QSize(1920, 1080), pool).failure)),
                          QByteArray::number(int(decodeFull(path, pool).failure))}
        .join(' ');
}

QByteArray bothFailed(PhotoImage::Failure failure) {
    // The string expected when both decodes fail for the same reason: one number twice, joined by
    // a space as in failuresOf.
    return QByteArrayList(2, QByteArray::number(int(failure))).join(' ');
}

} // namespace

class PhotoDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void fittedIsTurnedAndFitsTheBox_data();
    void fittedIsTurnedAndFitsTheBox();
    void orientedPhotosShowTheSamePicture_data();
    void orientedPhotosShowTheSamePicture();
    void fullResolutionPaintsLikeTheOrientedPhoto_data();
    void fullResolutionPaintsLikeTheOrientedPhoto();
    void cmykLooksLikeItsRgbTwin();
    void otherFormatsUnderAJpegName();
    void unreadableFilesSayWhy_data();
    void unreadableFilesSayWhy();
    void damagedFileGivesWhatItHas();
    void oversizedClaimIsRefusedUnderAMemoryCap();
    void pipeIsRefusedWithoutBlocking();
    void fullResolutionBufferIsReused();

private:
    // 256 << 20 is 268,435,456 bytes. The test object holds the pool, so it outlives every decode
    // made by these tests.
    std::shared_ptr<PixelBufferPool> m_pool = PixelBufferPool::create(256 << 20);
};

void PhotoDecodingTest::fittedIsTurnedAndFitsTheBox_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QSize>("fitted");

    // Worked fit: 1800x1200 into 1600x900 takes the smaller ratio, 900/1200 = 0.75, which gives
    // 1350x900.
    QTest::newRow("landscape, wide box")
        << u"Landscape_1.jpg"_s << QSize(1600, 900) << QSize(1800, 1200) << QSize(1350, 900);
    // Landscape_6 is stored 1200x1800 but shown 1800x1200. A 600x600 box scales the shown size by
    // 1/3 to 600x400, so the fit is computed after turning.
    QTest::newRow("stored upright, shown landscape")
        << u"Landscape_6.jpg"_s << QSize(600, 600) << QSize(1800, 1200) << QSize(600, 400);
    // Shown 1200x1800 in a 1600x900 box: the ratio is 900/1800 = 0.5, which gives 600x900.
    QTest::newRow("stored landscape, shown upright")
        << u"Portrait_8.jpg"_s << QSize(1600, 900) << QSize(1200, 1800) << QSize(600, 900);
    // Fitting enlarges too: 128x128 in 800x600 scales by 600/128 = 4.6875, which gives 600x600.
    QTest::newRow("small photo is enlarged")
        << u"hopper.jpg"_s << QSize(800, 600) << QSize(128, 128) << QSize(600, 600);
    // A shown 1x2 picture in a 100x100 box scales by 50 to 50x100, so a tiny size does not round
    // down to nothing.
    QTest::newRow("one by two") << u"orientation_rectangle.jpg"_s << QSize(100, 100) << QSize(1, 2)
                                << QSize(50, 100);
}

void PhotoDecodingTest::fittedIsTurnedAndFitsTheBox() {
    QFETCH(QString, file);
    QFETCH(QSize, box);
    QFETCH(QSize, shown);
    QFETCH(QSize, fitted);
    const PhotoImage photo = decodeFitted(fixture(file), box, *m_pool);
    QCOMPARE(photo.failure, PhotoImage::Failure::None);
    QCOMPARE(photo.shownSize, shown);
    QCOMPARE(photo.image.size(), fitted);
    // The fitted image is already in shown orientation, so it always reports orientation 1 and its
    // size is the turned size.
    QCOMPARE(photo.orientation, 1);
    QVERIFY(!photo.partial);
}

void PhotoDecodingTest::orientedPhotosShowTheSamePicture_data() {
    QTest::addColumn<QString>("file");
    for (const char* name : {"hopper_orientation_3.jpg", "hopper_orientation_5.jpg",
                             "hopper_orientation_6.jpg", "hopper_orientation_8.jpg"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void PhotoDecodingTest::orientedPhotosShowTheSamePicture() {
    QFETCH(QString, file);
    const QImage upright = decodeFitted(fixture(u"hopper.jpg"_s), QSize(96, 96), *m_pool).image;
    const QImage turned = decodeFitted(fixture(file), QSize(96, 96), *m_pool).image;
    QVERIFY(!upright.isNull());
    // The tolerance is 6 of 255. QVERIFY2 prints the measured score when the check fails.
    QVERIFY2(difference(upright, turned) < 6, qPrintable(QString::number(difference(upright, turned))));
    // A wrong turn is far off.
    QVERIFY(difference(upright, upright.mirrored(true, false)) > 20);
}

void PhotoDecodingTest::fullResolutionPaintsLikeTheOrientedPhoto_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("stored");
    for (int orientation : {3, 5, 6, 8}) {
        const QString name = u"hopper_orientation_%1.jpg"_s.arg(orientation);
        QTest::newRow(qPrintable(name)) << name << orientation << QSize(128, 128);
    }
    QTest::newRow("Landscape_6.jpg") << u"Landscape_6.jpg"_s << 6 << QSize(1200, 1800);
    QTest::newRow("orientation_rectangle.jpg") << u"orientation_rectangle.jpg"_s << 8 << QSize(2, 1);
}

void PhotoDecodingTest::fullResolutionPaintsLikeTheOrientedPhoto() {
    QFETCH(QString, file);
    QFETCH(int, orientation);
    QFETCH(QSize, stored);
    const PhotoImage full = decodeFull(fixture(file), *m_pool);
    QCOMPARE(full.failure, PhotoImage::Failure::None);
    QCOMPARE(full.orientation, orientation);
    QCOMPARE(full.image.size(), stored);
    // The stored size is transposed only when swapsAxes holds for the orientation. For example,
    // Landscape_6 is stored 1200x1800 and shown 1800x1200.
    QCOMPARE(full.shownSize, tarvolin::browse::swapsAxes(orientation) ? stored.transposed() : stored);
    // Painted through the transform, exactly the picture the thumbnails turn the same file to.
    QCOMPARE(paintedShown(full),
             tarvolin::browse::orientedImage(full.image, orientation).convertToFormat(QImage::Format_RGB32));
    // Only the hopper files have an upright twin to compare against.
    if (file.startsWith(u"hopper"_s)) {
        const PhotoImage upright = decodeFull(fixture(u"hopper.jpg"_s), *m_pool);
        QVERIFY(difference(paintedShown(full), upright.image) < 6);
    }
}

void PhotoDecodingTest::cmykLooksLikeItsRgbTwin() {
    const PhotoImage cmyk = decodeFitted(fixture(u"pil_sample_cmyk.jpg"_s), QSize(200, 200), *m_pool);
    const PhotoImage rgb = decodeFitted(fixture(u"pil_sample_rgb.jpg"_s), QSize(200, 200), *m_pool);
    QCOMPARE(cmyk.failure, PhotoImage::Failure::None);
    // The tolerance of 12 is twice that of the turn checks, which leaves room for colour
    // differences between the CMYK and RGB files.
    QVERIFY2(difference(cmyk.image, rgb.image) < 12,
             qPrintable(QString::number(difference(cmyk.image, rgb.image))));
}

void PhotoDecodingTest::otherFormatsUnderAJpegName() {
    QTemporaryDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const QString path = dir.filePath(u"png.jpg"_s);
    // A PNG saved under a .jpg name, so both decoders must go by the content and not by the
    // extension.
    QVERIFY(picture.save(path, "PNG"));

    const PhotoImage fitted = decodeFitted(path, QSize(100, 100), *m_pool);
    // 40x20 in a 100x100 box scales by 2.5 to 100x50, while shownSize keeps the file's own 40x20.
    QCOMPARE(fitted.image.size(), QSize(100, 50));
    QCOMPARE(fitted.shownSize, QSize(40, 20));
    const PhotoImage full = decodeFull(path, *m_pool);
    QCOMPARE(full.image.size(), QSize(40, 20));
    // PNG is lossless, so the exact fill colour must come back.
    QCOMPARE(full.image.pixelColor(5, 5), QColor(10, 200, 30));
}

void PhotoDecodingTest::unreadableFilesSayWhy_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<PhotoImage::Failure>("failure");
    QTest::newRow("missing") << QByteArray() << PhotoImage::Failure::Missing;
    QTest::newRow("empty file") << QByteArray("", 0) << PhotoImage::Failure::Damaged;
    QTest::newRow("text") << QByteArray("not a photo at all\n") << PhotoImage::Failure::NotAPhoto;
    QTest::newRow("JPEG start, then nothing")
        << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) << PhotoImage::Failure::Damaged;
}

void PhotoDecodingTest::unreadableFilesSayWhy() {
    QFETCH(QByteArray, content);
    QFETCH(PhotoImage::Failure, failure);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"photo.jpg"_s);
    // A null array means no file is written. QByteArray("", 0) is empty but not null, so the
    // empty-file row writes a zero-byte file and expects Damaged, not Missing.
    if (!content.isNull())
        tarvolin::test::writeFile(path, content);
    // Both decoders get the same path and must give a null photo with the same reason.
    for (const PhotoImage& photo :
         {decodeFitted(path, QSize(100, 100), *m_pool), decodeFull(path, *m_pool)}) {
        QVERIFY(photo.isNull());
        QCOMPARE(photo.failure, failure);
    }
}

// A few kilobytes of progressive JPEG claiming 65500x65500 would make the decoder buffer 13 GB, at
// any scale: refused before, fitted or full.
void PhotoDecodingTest::oversizedClaimIsRefusedUnderAMemoryCap() {
    QTemporaryDir dir;
    // progressiveJpegClaiming builds a small file whose header claims 65500x65500.
    const QString path = tarvolin::test::writeFile(
        dir.filePath(u"giant.jpg"_s), tarvolin::test::progressiveJpegClaiming(QSize(65500, 65500)));
    const auto failures =
        tarvolin::test::runWithMemoryCap(512LL << 20, [&] { return failuresOf(path, *m_pool); });
    QVERIFY2(failures, "the decoder died under the memory cap");
    // Both decoders must refuse the file with TooLarge instead of trying to allocate it.
    QCOMPARE(*failures, bothFailed(PhotoImage::Failure::TooLarge));
}

void PhotoDecodingTest::pipeIsRefusedWithoutBlocking() {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(u"pipe.jpg"_s);
    // Opening a named pipe for reading waits until a writer appears. runUnlessBlocked also gets
    // the pipe path, and an empty result means the call did not return.
    tarvolin::test::makePipe(pipe);
    const auto failures = tarvolin::test::runUnlessBlocked([&] { return failuresOf(pipe, *m_pool); }, pipe);
    QVERIFY2(failures, "the decoder blocked on a pipe");
    // A pipe is not a regular file, and both decoders must call it NotAPhoto.
    QCOMPARE(*failures, bothFailed(PhotoImage::Failure::NotAPhoto));
}

void PhotoDecodingTest::damagedFileGivesWhatItHas() {
    // Header intact, image data cut short: what was decoded is shown, marked partial.
    const PhotoImage photo = decodeFitted(fixture(u"ultrahdr.jpg"_s), QSize(400, 400), *m_pool);
    QVERIFY(!photo.isNull());
    QVERIFY(photo.partial);
    // shownSize is still the full header size, 1512x2688, not the 400x400 box, even though only
    // part of the data was decoded.
    QCOMPARE(photo.shownSize, QSize(1512, 2688));
}

void PhotoDecodingTest::fullResolutionBufferIsReused() {
    // The pool is separate, 64 << 20 bytes, so keptBytes starts at zero whatever other tests left
    // in the shared pool.
    const auto pool = PixelBufferPool::create(64 << 20);
    const uchar* first = nullptr;
    {
        const PhotoImage photo = decodeFull(fixture(u"Landscape_1.jpg"_s), *pool);
        first = photo.image.constBits();
        // While the picture lives, its buffer is lent out and the pool keeps nothing.
        QCOMPARE(pool->keptBytes(), 0);
    }
    // Back in the pool once the last copy of the picture is gone, and used for the next photo.
    QVERIFY(pool->keptBytes() >= 1800 * 1200 * 4);
    const PhotoImage next = decodeFull(fixture(u"Landscape_1.jpg"_s), *pool);
    // The same address shows that the second decode of the same size got the returned buffer and
    // not a new one.
    QCOMPARE(next.image.constBits(), first);
    QCOMPARE(pool->keptBytes(), 0);
    // A copy that is changed gets pixels of its own and leaves the pooled ones alone.
    QImage changed = next.image;
    changed.setPixel(0, 0, qRgb(1, 2, 3));
    // QImage shares its pixels until a write. setPixel detaches the copy, so the pooled buffer
    // stays untouched.
    QVERIFY(changed.constBits() != first);
}

QTEST_GUILESS_MAIN(PhotoDecodingTest)
#include "tst_photodecoding.moc"
