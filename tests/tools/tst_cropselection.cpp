// Drawing, resizing and moving the crop selection, free and in proportion, in picture pixels.
#include "tools/CropSelection.h"

#include <QTest>

using namespace tarvolin::tools;

// Each case starts from a fresh selection bounded by a 600 by 400 picture, so no case depends on
// another.
class TestCropSelection : public QObject {
    Q_OBJECT

private slots:
    void draws_data();
    void draws();
    void resizesAndMoves_data();
    void resizesAndMoves();
    void clickLeavesNoSelection();
};

namespace {

// Picture bounds that every drag is clamped to; for example, the "past the bounds" drag to (700,
// 450) stops at (600, 400) and leaves 100 by 100.
const QRect Bounds(0, 0, 600, 400);

std::optional<double> proportionOf(double heightPerWidth) {
    return heightPerWidth > 0 ? std::optional<double>(heightPerWidth) : std::nullopt;
}

} // namespace

void TestCropSelection::draws_data() {
    QTest::addColumn<double>("proportion"); // height per width; 0 for free
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("free") << 0.0 << QPointF(10, 20) << QPointF(110, 70) << QRect(10, 20, 100, 50);
    QTest::newRow("free, drawn up and left")
        << 0.0 << QPointF(110, 70) << QPointF(10, 20) << QRect(10, 20, 100, 50);
    QTest::newRow("free, past the bounds")
        << 0.0 << QPointF(500, 300) << QPointF(700, 450) << QRect(500, 300, 100, 100);
    // The wider drag decides: a width of 300 gives a height of 300 * 2 / 3 = 200.
    QTest::newRow("3:2, wide drag") << 2.0 / 3 << QPointF(0, 0) << QPointF(300, 50) << QRect(0, 0, 300, 200);
    // Width 30 would give a height of only 20, so the height of 150 decides and the width becomes
    // 150 / (2 / 3) = 225, reaching the pointer.
    QTest::newRow("3:2, tall drag reaches the pointer")
        << 2.0 / 3 << QPointF(0, 0) << QPointF(30, 150) << QRect(0, 0, 225, 150);
    // From x 450 only 150 pixels remain, which caps the width; the height is then 150 * 2 / 3 =
    // 100, not the 200 the pointer asks for.
    QTest::newRow("3:2, stopped by the bounds")
        << 2.0 / 3 << QPointF(450, 300) << QPointF(650, 500) << QRect(450, 300, 150, 100);
    // Dragging up by 200 beats left by 50, so the square side is 200, anchored at the press point
    // (300, 300).
    QTest::newRow("1:1, up and left")
        << 1.0 << QPointF(300, 300) << QPointF(250, 100) << QRect(100, 100, 200, 200);
    // 101 * 2 / 3 = 67.33 is rounded to a height of 67.
    QTest::newRow("3:2, height within half a pixel")
        << 2.0 / 3 << QPointF(0, 0) << QPointF(101, 0) << QRect(0, 0, 101, 67);
    // A width of 50 at six times the height gives 300, which still fits the 400 high bounds.
    QTest::newRow("1:6, tall") << 6.0 << QPointF(100, 0) << QPointF(150, 60) << QRect(100, 0, 50, 300);
}

void TestCropSelection::draws() {
    QFETCH(double, proportion);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRect, expected);
    CropSelection selection;
    selection.setBounds(Bounds);
    selection.setProportion(proportionOf(proportion));
    selection.press(from, selection.handleAt(from, 3));
    selection.dragTo(to);
    QCOMPARE(selection.pixelRect(), expected);
}

void TestCropSelection::resizesAndMoves_data() {
    QTest::addColumn<double>("proportion");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("expected");
    // The selection drawn first is (100, 100) to (300, 200).
    QTest::newRow("bottom right corner")
        << 0.0 << QPointF(300, 200) << QPointF(350, 260) << QRect(100, 100, 250, 160);
    // Dragging the top left corner past (300, 200) turns the old bottom right into the top left,
    // leaving 50 by 50.
    QTest::newRow("top left corner past the other")
        << 0.0 << QPointF(100, 100) << QPointF(350, 250) << QRect(300, 200, 50, 50);
    // An edge moves only along its axis, so the pointer's y of 10 is ignored.
    QTest::newRow("right edge, free")
        << 0.0 << QPointF(300, 150) << QPointF(400, 10) << QRect(100, 100, 300, 100);
    // The width of 300 needs a height of 150; it grows evenly about y 150, giving 75 to 225.
    QTest::newRow("right edge, 2:1 grows about the middle")
        << 0.5 << QPointF(300, 150) << QPointF(400, 150) << QRect(100, 75, 300, 150);
    // A bottom at 390 would need a width of 580 centred on x 200, reaching past x 0; the left
    // bound caps it at 400 wide, so the height is 200.
    QTest::newRow("bottom edge, 2:1 stopped by the left bound")
        << 0.5 << QPointF(200, 200) << QPointF(200, 390) << QRect(0, 100, 400, 200);
    // A move of (400, -30) would reach x 700; the rectangle is pushed back to x 400 at its full
    // size, while y moves freely to 70.
    QTest::newRow("moved inside the bounds")
        << 0.0 << QPointF(200, 150) << QPointF(600, 120) << QRect(400, 70, 200, 100);
}

// The proportion is set only after the free 200 by 100 selection is drawn, so it affects just the
// following edit.
void TestCropSelection::resizesAndMoves() {
    QFETCH(double, proportion);
    QFETCH(QPointF, press);
    QFETCH(QPointF, to);
    QFETCH(QRect, expected);
    CropSelection selection;
    selection.setBounds(Bounds);
    selection.press(QPointF(100, 100), CropSelection::Handle::None);
    selection.dragTo(QPointF(300, 200));
    selection.setProportion(proportionOf(proportion));
    selection.press(press, selection.handleAt(press, 3));
    selection.dragTo(to);
    QCOMPARE(selection.pixelRect(), expected);
}

// A drag shorter than a pixel leaves no selection, and no handle is found at the press point.
void TestCropSelection::clickLeavesNoSelection() {
    CropSelection selection;
    selection.setBounds(Bounds);
    selection.press(QPointF(50, 50), CropSelection::Handle::None);
    selection.dragTo(QPointF(50.2, 50.3));
    QVERIFY(selection.isEmpty());
    QCOMPARE(selection.handleAt(QPointF(50, 50), 3), CropSelection::Handle::None);
}

QTEST_GUILESS_MAIN(TestCropSelection)
#include "tst_cropselection.moc"
