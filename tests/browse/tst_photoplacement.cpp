// The eight placements of a picture: composing them, undoing them, and moving pixels exactly.
#include "browse/PhotoPlacement.h"

#include <QImage>
#include <QTest>

using namespace tarvolin::browse;

namespace {

// Every pixel different, on a size whose sides differ.
QImage numbered() {
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 40, y * 80, 7));
    }
    return image;
}

QList<PhotoPlacement> all() {
    QList<PhotoPlacement> placements;
    for (int orientation = 1; orientation <= 8; ++orientation)
        placements << PhotoPlacement::upright(orientation);
    return placements;
}

} // namespace

class TestPhotoPlacement : public QObject {
    Q_OBJECT
private slots:
    void stepsMovePixelsAsSeen();
    void orientationsAreTheEightPlacements();
    void composingIsApplyingInTurn();
};

void TestPhotoPlacement::stepsMovePixelsAsSeen() {
    const QImage picture = numbered();
    const QImage clockwise = PhotoPlacement::clockwise().apply(picture);
    // The top left corner goes to the top right.
    QCOMPARE(clockwise.size(), QSize(3, 5));
    QCOMPARE(clockwise.pixel(2, 0), picture.pixel(0, 0));
    QCOMPARE(PhotoPlacement::counterClockwise().apply(picture).pixel(0, 4), picture.pixel(0, 0));
    QCOMPARE(PhotoPlacement::horizontalFlip().apply(picture), picture.mirrored(true, false));
    QCOMPARE(PhotoPlacement::verticalFlip().apply(picture), picture.mirrored(false, true));
}

void TestPhotoPlacement::orientationsAreTheEightPlacements() {
    const QList<PhotoPlacement> placements = all();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QCOMPARE(placements[orientation - 1].orientation(), orientation);
        QCOMPARE(placements.count(placements[orientation - 1]), 1);
    }
    // What a viewer does for orientation 6 (stored turned counter-clockwise) is a clockwise turn.
    QCOMPARE(PhotoPlacement::upright(6), PhotoPlacement::clockwise());
    QCOMPARE(PhotoPlacement::upright(0), PhotoPlacement());
}

void TestPhotoPlacement::composingIsApplyingInTurn() {
    const QImage picture = numbered();
    for (const PhotoPlacement& first : all()) {
        QCOMPARE((first.inverse() * first), PhotoPlacement());
        QCOMPARE(first.inverse().apply(first.apply(picture)), picture);
        for (const PhotoPlacement& second : all())
            QCOMPARE((second * first).apply(picture), second.apply(first.apply(picture)));
    }
}

QTEST_GUILESS_MAIN(TestPhotoPlacement)
#include "tst_photoplacement.moc"
