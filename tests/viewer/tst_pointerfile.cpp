// Pointer files: the shipped cursors, cursors with a PNG picture, and files that are no cursor.
#include "TestSupport.h"
#include "viewer/PointerFile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace tarvolin::viewer;

namespace {

// Checks readPointerFile on the two cursor files from TARVOLIN_RESOURCES_DIR, on a cursor built in
// memory whose single entry holds a PNG, and on files that must give no pointer at all. The
// little-endian helpers build the header fields that these in-memory files need. Results are
// judged by hot spot, size and counts of fully opaque pixels.
QByteArray littleEndian16(quint16 value) {
    QByteArray bytes(2, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value) {
    QByteArray bytes(4, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A cursor file whose one entry is a PNG picture, as newer cursor editors write them.
QByteArray pngCursor(const QImage& picture, QPoint hotSpot) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The layout is three 16-bit fields (reserved 0, type 2 for a cursor, one entry), then a
    // 16-byte entry. The entry holds width and height bytes, two zero bytes, hot spot x and y, the
    // data length, and the data offset 22, which is 6 header bytes plus 16 entry bytes; the PNG
    // follows directly. The char casts only hold sizes up to 255.
    return littleEndian16(0) + littleEndian16(2) + littleEndian16(1) + char(picture.width()) +
           char(picture.height()) + char(0) + char(0) + littleEndian16(quint16(hotSpot.x())) +
           littleEndian16(quint16(hotSpot.y())) + littleEndian32(quint32(png.size())) + littleEndian32(22) +
           png;
}

// Counts only pixels whose alpha is exactly 255; partly transparent pixels do not count.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255;
    return count;
}

} // namespace

class PointerFileTest : public QObject {
    Q_OBJECT

private slots:
    void shippedPointers_data();
    void shippedPointers();
    void pngCursor();
    void notACursor_data();
    void notACursor();
};

void PointerFileTest::shippedPointers_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("hotSpot");
    QTest::addColumn<QPoint>("drawn"); // a point of the shape, to tell the picture is not upside down
    QTest::newRow("find.cur") << u"find.cur"_s << QPoint(12, 12) << QPoint(26, 26);
    QTest::newRow("3dgarro.cur") << u"3dgarro.cur"_s << QPoint(1, 1) << QPoint(2, 5);
}

void PointerFileTest::shippedPointers() {
    QFETCH(QString, file);
    QFETCH(QPoint, hotSpot);
    QFETCH(QPoint, drawn);
    const auto pointer = readPointerFile(QString::fromUtf8(TARVOLIN_RESOURCES_DIR) + u'/' + file);
    QVERIFY(pointer);
    QCOMPARE(pointer->image.size(), QSize(32, 32));
    QCOMPARE(pointer->hotSpot, hotSpot);
    // A drawn shape on a transparent ground, the right way up.
    const int opaque = opaquePixels(pointer->image);
    // Between 61 and 823 of the 1024 pixels must be opaque: neither an empty picture nor a filled
    // square.
    QVERIFY(opaque > 60 && opaque < 32 * 32 - 200);
    QCOMPARE(qAlpha(pointer->image.pixel(drawn)), 255);
    // The top-right corner must stay transparent.
    QCOMPARE(qAlpha(pointer->image.pixel(31, 0)), 0);
}

void PointerFileTest::pngCursor() {
    QImage picture(24, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(3, 4, qRgba(255, 0, 0, 255));
    QTemporaryDir dir;
    const QString path =
        tarvolin::test::writeFile(dir.filePath(u"p.cur"_s), ::pngCursor(picture, QPoint(3, 4)));
    const auto pointer = readPointerFile(path);
    QVERIFY(pointer);
    QCOMPARE(pointer->hotSpot, QPoint(3, 4));
    QCOMPARE(pointer->image.size(), QSize(24, 16));
    QCOMPARE(pointer->image.pixel(3, 4), qRgba(255, 0, 0, 255));
    // Only the single red pixel is opaque; the transparent fill survives the PNG round trip.
    QCOMPARE(opaquePixels(pointer->image), 1);
}

void PointerFileTest::notACursor_data() {
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("", 0);
    QTest::newRow("text") << QByteArray("find");
    // Type 1 with zero entries: a well-formed header, but for an icon, not a cursor.
    QTest::newRow("icon, not a cursor") << (littleEndian16(0) + littleEndian16(1) + littleEndian16(0));
    // One entry whose width, height, colour and reserved bytes are 32 each, claiming 4000 bytes of
    // data at offset 22 in a file only 22 bytes long.
    QTest::newRow("entry pointing past the end")
        << (littleEndian16(0) + littleEndian16(2) + littleEndian16(1) + QByteArray(4, 32) +
            littleEndian16(0) + littleEndian16(0) + littleEndian32(4000) + littleEndian32(22));
}

void PointerFileTest::notACursor() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"find.cur"_s);
    // Null content leaves no file at all, while empty content writes zero bytes.
    if (!content.isNull())
        tarvolin::test::writeFile(path, content);
    QVERIFY(!readPointerFile(path));
}

QTEST_GUILESS_MAIN(PointerFileTest)
#include "tst_pointerfile.moc"
