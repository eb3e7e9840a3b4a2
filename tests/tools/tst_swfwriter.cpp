// Every tag kind our writer makes, read back by the parser.
#include "tools/SwfBitReader.h"
#include "tools/SwfBitWriter.h"
#include "tools/SwfParser.h"
#include "tools/SwfShapeBuilder.h"
#include "tools/SwfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QtEndian>

using namespace tarvolin::tools;

namespace {

// Encodes a window of the given size, filled with one colour, as a JPEG at quality 95 in memory.
// The default 8 by 6 is the size everyTagKindRoundTrips expects back from the parser's decoded
// image.
QByteArray smallJpeg(const QColor& colour, const QSize& size = QSize(8, 6)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// Builds shape 10 for the given tag version, with one fill of each style and two line styles. Its
// records trace a closed outline from the bounds' top-left corner, so the writer must encode a
// move, straight edges along each axis and a curve.
SwfShape shapeOfEveryKind(int version) {
    SwfShape shape;
    shape.id = 10;
    shape.version = version;
    shape.bounds = {-400, 4000, -300, 3000};
    SwfFillStyle solid;
    // The read-back fills are compared whole, so below version 3 the colour stays fully opaque at
    // 255.
    solid.colour = QColor(10, 20, 30, version >= 3 ? 128 : 255);
    SwfFillStyle linear;
    linear.type = SwfFillStyle::LinearGradient;
    linear.matrix = QTransform(0.5, 0.25, -0.25, 0.5, 100, -200);
    linear.stops = {{0, QColor(255, 0, 0)}, {128, QColor(0, 255, 0)}, {255, QColor(0, 0, 255)}};
    // The radial fill keeps the linear fill's three stops and changes only its type and matrix.
    SwfFillStyle radial = linear;
    radial.type = SwfFillStyle::RadialGradient;
    radial.matrix = QTransform::fromScale(0.125, 0.125);
    SwfFillStyle picture;
    picture.type = SwfFillStyle::ClippedBitmap;
    // This is the JPEG that everyTagKindRoundTrips defines as bitmap 1 before the shape.
    picture.bitmapId = 1;
    picture.matrix = QTransform(20, 0, 0, 20, -400, -300);
    shape.fills = {solid, linear, radial, picture};
    shape.lines = {{40, QColor(1, 2, 3)}, {0, QColor(4, 5, 6)}};

    // Fill indices in records count from 1 and use 0 for none, so fill1 = 4 is the picture fill,
    // the last of the four.
    SwfShapeRecord move;
    move.moveTo = QPoint(-400, -300);
    move.fill0 = 0;
    move.fill1 = 4;
    move.line = 1;
    SwfShapeRecord right;
    right.kind = SwfShapeRecord::StraightEdge;
    right.anchor = QPoint(4400, 0); // horizontal
    SwfShapeRecord down;
    down.kind = SwfShapeRecord::StraightEdge;
    down.anchor = QPoint(0, 3300); // vertical
    SwfShapeRecord curve;
    curve.kind = SwfShapeRecord::CurvedEdge;
    curve.control = QPoint(-2200, 500);
    curve.anchor = QPoint(-2200, -500);
    SwfShapeRecord back;
    back.kind = SwfShapeRecord::StraightEdge;
    // Closes the outline. From (-400,-300) the edges reach (4000,-300) and then (4000,3000). The
    // curve's two -2200 steps lead to (-400,3000), and this edge returns to the start.
    back.anchor = QPoint(0, -3300);
    shape.records = {move, right, down, curve, back};
    // From version 2, a record brings a new style table with one fill and no lines and moves to
    // the origin. An edge far outside the bounds follows it.
    if (version >= 2) {
        SwfShapeRecord restyle;
        restyle.newStyles = true;
        restyle.fills = {solid};
        restyle.lines = {};
        restyle.fill1 = 1;
        restyle.fill0 = 0;
        restyle.line = 0;
        restyle.moveTo = QPoint(0, 0);
        SwfShapeRecord diagonal;
        diagonal.kind = SwfShapeRecord::StraightEdge;
        diagonal.anchor = QPoint(-65000, 60000); // needs the widest field
        shape.records.push_back(restyle);
        shape.records.push_back(diagonal);
    } else {
        // Version 1 keeps only the solid fill, so the first record's fill1 goes from 4 to 1 to
        // stay inside the table.
        shape.fills.resize(1);
        shape.records[0].fill1 = 1;
    }
    return shape;
}

} // namespace

class TestSwfWriter : public QObject {
    Q_OBJECT

private slots:
    void bitFieldsRoundTrip_data();
    void bitFieldsRoundTrip();
    void everyTagKindRoundTrips_data();
    void everyTagKindRoundTrips();
    void jpegTagsAlwaysHaveLongHeaders();
    void fileAttributesNeedVersion8AndComeFirst();
};

// The rows cover both ends of a 31-bit signed field, small values around zero, and a stage width
// in twips.
void TestSwfWriter::bitFieldsRoundTrip_data() {
    QTest::addColumn<qint64>("value");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("minus one") << qint64(-1);
    QTest::newRow("one") << qint64(1);
    QTest::newRow("twips of a wide stage") << qint64(19200);
    QTest::newRow("negative") << qint64(-65536);
    QTest::newRow("largest 31 bits") << qint64(1073741823);
    QTest::newRow("smallest 31 bits") << qint64(-1073741824);
}

void TestSwfWriter::bitFieldsRoundTrip() {
    QFETCH(qint64, value);
    // The final check shows this count is the least that holds the value. For 19200 it must be 16,
    // since 2^14 ≤ 19200 < 2^15.
    const int bits = SwfBitWriter::signedBits(value);
    SwfBitWriter out;
    out.writeUB(3, 5); // misalign on purpose
    out.writeSB(bits, std::int32_t(value));
    // The trailing bit, read back afterwards, shows the reader consumed exactly the field's width.
    out.writeUB(1, 1);
    SwfBitReader in(out.bytes());
    QCOMPARE(in.readUB(3), 5u);
    QCOMPARE(qint64(in.readSB(bits)), value);
    QCOMPARE(in.readUB(1), 1u);
    // One bit fewer would not hold it.
    if (bits > 1)
        QVERIFY_THROWS_EXCEPTION(std::logic_error, SwfBitWriter().writeSB(bits - 1, std::int32_t(value)));
}

void TestSwfWriter::everyTagKindRoundTrips_data() {
    QTest::addColumn<int>("shapeVersion");
    QTest::newRow("DefineShape") << 1;
    QTest::newRow("DefineShape2") << 2;
    QTest::newRow("DefineShape3") << 3;
}

void TestSwfWriter::everyTagKindRoundTrips() {
    QFETCH(int, shapeVersion);
    // In twips: 19200 by 10800 is 960 by 540 pixels at 20 twips per pixel.
    const SwfRect stage{0, 19200, 0, 10800};
    // The writer is built with version 10 and frame rate 12.5. File attributes go first because
    // any earlier tag makes them throw (see the last test).
    SwfWriter writer(10, stage, 12.5);
    writer.fileAttributes(0x08);
    writer.backgroundColor(QColor(1, 2, 3));
    const QByteArray jpeg = smallJpeg(Qt::red);
    writer.defineBitsJpeg2(1, jpeg);
    const SwfShape shape = shapeOfEveryKind(shapeVersion);
    writer.defineShape(shape);

    SwfPlace first;
    first.depth = 3;
    first.characterId = 10;
    first.matrix = QTransform(1.5, -0.5, 0.5, 1.5, -1234, 5678);
    SwfColorTransform half;
    half.mul = {256, 128, 64, 128};
    half.add = {-10, 0, 20, 0};
    first.colorTransform = half;
    // Each showFrame closes one frame, making three: the place with character, matrix and colour
    // transform; a move of depth 3 to a new matrix; a removal of depth 3.
    writer.place(first);
    writer.showFrame();
    SwfPlace moved;
    moved.depth = 3;
    moved.move = true;
    moved.matrix = QTransform::fromTranslate(20, 40);
    writer.place(moved);
    writer.showFrame();
    writer.remove(3);
    writer.showFrame();
    const QByteArray file = writer.finish();

    // Bytes 4 to 7 of the header hold the file's total length, little-endian, so they must equal
    // the size finish returns.
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 4), quint32(file.size()));
    const SwfMovie movie = SwfParser::parse(file);
    QCOMPARE(movie.version, 10);
    QCOMPARE(movie.frameRect, stage);
    QCOMPARE(movie.frameRate, 12.5);
    QCOMPARE(movie.fileAttributes, std::optional<std::uint32_t>(0x08));
    QCOMPARE(movie.background, QColor(1, 2, 3));
    QCOMPARE(movie.bitmaps.at(1).jpeg, jpeg);
    QCOMPARE(movie.bitmaps.at(1).image.size(), QSize(8, 6));

    const SwfShape& read = movie.shapes.at(10);
    QCOMPARE(read.version, shapeVersion);
    QCOMPARE(read.bounds, shape.bounds);
    QVERIFY(read.fills == shape.fills);
    QVERIFY(read.lines == shape.lines);
    QCOMPARE(read.records.size(), shape.records.size());
    // Records are compared one by one, with the index as the failure message.
    for (std::size_t i = 0; i < shape.records.size(); ++i)
        QVERIFY2(read.records[i] == shape.records[i], qPrintable(QString::number(i)));

    QCOMPARE(movie.frames.size(), std::size_t(3));
    const SwfDisplayCommand& placed = movie.frames[0].commands.at(0);
    QVERIFY(!placed.remove && !placed.place.move);
    QCOMPARE(placed.place.characterId, std::optional<std::uint16_t>(10));
    QCOMPARE(*placed.place.matrix, *first.matrix);
    QVERIFY(*placed.place.colorTransform == half);
    const SwfDisplayCommand& move = movie.frames[1].commands.at(0);
    // A move carries neither a character nor a colour transform, as written.
    QVERIFY(move.place.move && !move.place.characterId && !move.place.colorTransform);
    QCOMPARE(*move.place.matrix, QTransform::fromTranslate(20, 40));
    QVERIFY(movie.frames[2].commands.at(0).remove);
    QCOMPARE(movie.frames[2].commands.at(0).place.depth, std::uint16_t(3));
}

void TestSwfWriter::jpegTagsAlwaysHaveLongHeaders() {
    SwfWriter writer(8, {0, 200, 0, 200}, 24);
    const QByteArray tiny("\xFF\xD8\xFF\xD9", 4); // shorter than a short header could carry
    const SwfJpegSlot slot = writer.defineBitsJpeg2(7, tiny);
    const QByteArray file = writer.finish();
    // The two-byte record header sits just before the length field. Its upper ten bits hold the
    // tag code, and the low six, all set, mark the long form.
    const quint16 header = qFromLittleEndian<quint16>(file.constData() + slot.lengthField - 2);
    QCOMPARE(header >> 6, 21);
    QCOMPARE(header & 0x3F, 0x3F);
    // The long length counts the data plus the two-byte character id: 4 + 2 = 6.
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + slot.lengthField), quint32(tiny.size() + 2));
    // Id 7 occupies the two bytes before the JPEG data, whose offset and size come from the
    // returned slot.
    QCOMPARE(qFromLittleEndian<quint16>(file.constData() + slot.dataStart - 2), quint16(7));
    QCOMPARE(file.mid(slot.dataStart, slot.dataSize), tiny);
}

void TestSwfWriter::fileAttributesNeedVersion8AndComeFirst() {
    // A writer below version 8 refuses the tag.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, SwfWriter(7, {0, 20, 0, 20}, 24).fileAttributes(0));
    SwfWriter writer(8, {0, 20, 0, 20}, 24);
    writer.backgroundColor(Qt::black);
    // Once another tag has been written, the tag is refused even at version 8.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, writer.fileAttributes(0));
}

QTEST_GUILESS_MAIN(TestSwfWriter)
#include "tst_swfwriter.moc"
