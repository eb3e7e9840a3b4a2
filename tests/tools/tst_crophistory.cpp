// The crops of the crop window: each on what the last left, one step of undo, "重来".
#include "tools/CropHistory.h"

#include <QTest>

using namespace tarvolin::tools;

class TestCropHistory : public QObject {
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
};

// Steps: a rectangle crops to it, a null rectangle is "撤销", an invalid size (-1, -1) is "重来".
using Steps = QList<QRect>;
// A default QRect is null, so Undo is recognised first; Restart has width -1 and is not null.
const QRect Undo;
const QRect Restart(0, 0, -1, -1);
const QRect Whole(0, 0, 600, 400);

void TestCropHistory::steps_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<bool>("canUndo");
    QTest::newRow("nothing yet") << Steps{} << Whole << false;
    QTest::newRow("undo without a crop") << Steps{Undo} << Whole << false;
    QTest::newRow("one crop") << Steps{QRect(10, 10, 300, 200)} << QRect(10, 10, 300, 200) << true;
    // Only one step of undo is kept, so canUndo is false after it.
    QTest::newRow("two crops, then undo: the first")
        << Steps{QRect(10, 10, 300, 200), QRect(50, 50, 100, 100), Undo} << QRect(10, 10, 300, 200) << false;
    QTest::newRow("a second undo changes nothing more")
        << Steps{QRect(10, 10, 300, 200), QRect(50, 50, 100, 100), Undo, Undo} << QRect(10, 10, 300, 200)
        << false;
    QTest::newRow("undo, then crop again")
        << Steps{QRect(10, 10, 300, 200), Undo, QRect(0, 0, 60, 40)} << QRect(0, 0, 60, 40) << true;
    // The second crop is intersected with what the first left: 50..109 on both axes gives 60 x 60
    // at (50, 50).
    QTest::newRow("a crop keeps only what the last one left")
        << Steps{QRect(10, 10, 100, 100), QRect(50, 50, 200, 200)} << QRect(50, 50, 60, 60) << true;
    // The crop outside the region is expected to leave no undo step, so the one undo goes back
    // past the first crop to the whole photo.
    QTest::newRow("a crop outside what is left changes nothing")
        << Steps{QRect(10, 10, 100, 100), QRect(300, 300, 10, 10), Undo} << Whole << false;
    QTest::newRow("restart: the whole photo, nothing to undo")
        << Steps{QRect(10, 10, 300, 200), QRect(50, 50, 100, 100), Restart} << Whole << false;
    // Undo after a restart has nothing to go back to.
    QTest::newRow("restart, then undo") << Steps{QRect(10, 10, 300, 200), Restart, Undo} << Whole << false;
}

void TestCropHistory::steps() {
    QFETCH(Steps, steps);
    QFETCH(QRect, region);
    QFETCH(bool, canUndo);
    CropHistory history;
    // Every case starts from a reset to the whole 600 x 400 photo.
    history.reset(Whole.size());
    for (const QRect& step : steps) {
        if (step.isNull())
            history.undo();
        else if (step == Restart)
            history.reset(Whole.size());
        else
            history.crop(step);
    }
    QCOMPARE(history.region(), region);
    QCOMPARE(history.canUndo(), canUndo);
    // A region other than the whole photo counts as cropped.
    QCOMPARE(history.isCropped(), region != Whole);
}

QTEST_GUILESS_MAIN(TestCropHistory)
#include "tst_crophistory.moc"
