// What the painter makes of a frame: the fit on black, fills, pictures, colour transforms, the
// display list from frame to frame.
#include "tools/SwfParser.h"
#include "tools/SwfRenderer.h"
#include "tools/SwfShapeBuilder.h"
#include "tools/SwfWriter.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

using namespace tarvolin::tools;

namespace {

QByteArray greenJpeg() {
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

bool near(QRgb pixel, const QColor& wanted, int tolerance = 6) {
    return std::abs(qRed(pixel) - wanted.red()) <= tolerance &&
           std::abs(qGreen(pixel) - wanted.green()) <= tolerance &&
           std::abs(qBlue(pixel) - wanted.blue()) <= tolerance;
}

} // namespace

class TestSwfRenderer : public QObject {
    Q_OBJECT

private slots:
    void paintsTheDisplayListOfEachFrame();
};

void TestSwfRenderer::paintsTheDisplayListOfEachFrame() {
    // A 100 x 100 stage: a white square on the left, a 10 x 10 picture stretched over the top
    // right quarter but drawn into a larger outline, and a red square below it.
    SwfWriter writer(10, {0, 2000, 0, 2000}, 10);
    writer.fileAttributes(0);
    writer.backgroundColor(QColor(0, 0, 255));
    writer.defineBitsJpeg2(1, greenJpeg());
    SwfShapeBuilder white(2);
    white.addRect(QRectF(0, 0, 50, 100), white.addFill(SwfShapeBuilder::solid(Qt::white)));
    writer.defineShape(white.build());
    SwfShapeBuilder picture(3);
    picture.addRect(QRectF(50, 0, 50, 60),
                    picture.addFill(SwfShapeBuilder::picture(1, QSize(10, 10), QRectF(50, 0, 50, 50))));
    writer.defineShape(picture.build());
    SwfShapeBuilder red(4);
    red.addRect(QRectF(50, 60, 50, 40), red.addFill(SwfShapeBuilder::solid(Qt::red)));
    writer.defineShape(red.build());

    SwfPlace place;
    SwfColorTransform noRed;
    noRed.mul[0] = 0;
    place.depth = 1;
    place.characterId = 2;
    place.colorTransform = noRed;
    writer.place(place);
    place = {};
    place.depth = 2;
    place.characterId = 3;
    writer.place(place);
    place.depth = 3;
    place.characterId = 4;
    SwfColorTransform half;
    half.mul[3] = 128;
    place.colorTransform = half;
    writer.place(place);
    writer.showFrame();
    writer.remove(1);
    SwfPlace shift;
    shift.depth = 3;
    shift.move = true;
    shift.matrix = QTransform::fromTranslate(-1000, 0); // 50 pixels to the left
    writer.place(shift);
    writer.showFrame();
    const SwfMovie movie = SwfParser::parse(writer.finish());

    SwfRenderer renderer(movie);
    SwfTimeline timeline(movie);
    QImage image(300, 100, QImage::Format_RGB32);
    auto paint = [&] {
        image.fill(Qt::gray);
        QPainter painter(&image);
        renderer.render(painter, image.rect(), timeline);
    };
    timeline.advance();
    paint();
    QVERIFY(near(image.pixel(50, 50), Qt::black));              // left of the fitted stage
    QVERIFY(near(image.pixel(250, 50), Qt::black));             // right of it
    QVERIFY(near(image.pixel(125, 50), QColor(0, 255, 255)));   // white without its red
    QVERIFY(near(image.pixel(175, 25), QColor(0, 255, 0), 12)); // the picture
    QVERIFY(near(image.pixel(175, 55), QColor(0, 0, 255)));     // outline beyond the clipped picture
    QVERIFY(near(image.pixel(175, 80), QColor(128, 0, 127)));   // half red over blue

    timeline.advance();
    paint();
    QVERIFY(near(image.pixel(125, 30), QColor(0, 0, 255)));   // removed
    QVERIFY(near(image.pixel(125, 80), QColor(128, 0, 127))); // moved, still half transparent
    QVERIFY(near(image.pixel(175, 80), QColor(0, 0, 255)));

    timeline.advance(); // the loop starts again from an empty list
    QCOMPARE(timeline.frame(), 0);
    QCOMPARE(timeline.displayList().size(), std::size_t(3));
}

QTEST_MAIN(TestSwfRenderer)
#include "tst_swfrenderer.moc"
