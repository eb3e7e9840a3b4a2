// Fitting photos to a template's slot: the scale-and-centre arithmetic and the files it makes.
#include "EffectFixture.h"
#include "platform/Error.h"
#include "tools/PhotoFitting.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using tools::PhotoFitting;

namespace {

const QString Photos = QStringLiteral(TARVOLIN_SHARED_PHOTOS_DIR) + u"/recurser-exif-orientation-examples/"_s;

QImage decoded(const QByteArray& jpeg) {
    return QImage::fromData(jpeg, "JPG");
}

} // namespace

class PhotoFittingTest : public QObject {
    Q_OBJECT

private slots:
    void plansScaleAndCut_data();
    void plansScaleAndCut();
    void roundsHalfWayToEven();
    void cutKeepsTheMiddleOfTheScaledPhoto();
    void fitsFilesUprightToTheSlot_data();
    void fitsFilesUprightToTheSlot();
    void refusesWhatIsNoPhoto();
};

void PhotoFittingTest::plansScaleAndCut_data() {
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("slot");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QPoint>("cut");

    QTest::newRow("wide into square")
        << QSize(600, 400) << QSize(300, 300) << false << QSize(450, 300) << QPoint(75, 0);
    QTest::newRow("tall into square")
        << QSize(400, 600) << QSize(300, 300) << false << QSize(300, 450) << QPoint(0, 75);
    QTest::newRow("exact size") << QSize(300, 200) << QSize(300, 200) << true << QSize(300, 200)
                                << QPoint(0, 0);
    QTest::newRow("same proportion, scaled by width")
        << QSize(600, 400) << QSize(300, 200) << false << QSize(300, 200) << QPoint(0, 0);
    // 601 x 0.75 = 450.75 -> 451; (451 - 300) / 2 = 75.5 -> 76, the even neighbour.
    QTest::newRow("odd width, half rounds up to even")
        << QSize(601, 400) << QSize(300, 300) << false << QSize(451, 300) << QPoint(76, 0);
    // 599 x 0.75 = 449.25 -> 449; (449 - 300) / 2 = 74.5 -> 74, the even neighbour.
    QTest::newRow("odd width, half rounds down to even")
        << QSize(599, 400) << QSize(300, 300) << false << QSize(449, 300) << QPoint(74, 0);
    // 1000 x 42.8571428571429 = 42857.14... -> 42857; the cut 21278.5 -> 21278.
    QTest::newRow("enlarged") << QSize(1000, 7) << QSize(300, 300) << false << QSize(42857, 300)
                              << QPoint(21278, 0);
    // 1001 x 0.428571428571429 = 429.0000000000004 -> 429; the cut 64.5 -> 64.
    QTest::newRow("scaled by width, odd height")
        << QSize(700, 1001) << QSize(300, 300) << false << QSize(300, 429) << QPoint(0, 64);
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(3, 2) << false << QSize(3, 3) << QPoint(0, 0);
}

void PhotoFittingTest::plansScaleAndCut() {
    QFETCH(QSize, photo);
    QFETCH(QSize, slot);
    QFETCH(bool, unchanged);
    QFETCH(QSize, scaled);
    QFETCH(QPoint, cut);
    const PhotoFitting::Plan plan = PhotoFitting::plan(photo, slot);
    QCOMPARE(plan.unchanged, unchanged);
    QCOMPARE(plan.scaledSize, scaled);
    QCOMPARE(plan.cutOrigin, cut);
    QVERIFY(QRect(QPoint(), plan.scaledSize).contains(QRect(plan.cutOrigin, slot)));
}

void PhotoFittingTest::roundsHalfWayToEven() {
    QCOMPARE(PhotoFitting::roundHalfEven(0.5), 0);
    QCOMPARE(PhotoFitting::roundHalfEven(1.5), 2);
    QCOMPARE(PhotoFitting::roundHalfEven(2.5), 2);
    QCOMPARE(PhotoFitting::roundHalfEven(2.51), 3);
    QCOMPARE(PhotoFitting::toFifteenDigits(1.0 / 3.0), 0.333333333333333);
}

void PhotoFittingTest::cutKeepsTheMiddleOfTheScaledPhoto() {
    // Three bands across a 600 x 400 photo: red | green from x = 150 to 450 | blue. Scaled to
    // 450 x 300 the green band runs from 112.5 to 337.5, inside the cut from 75 to 375.
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QPainter painter(&photo);
    painter.fillRect(150, 0, 300, 400, Qt::green);
    painter.fillRect(450, 0, 150, 400, Qt::blue);
    painter.end();
    const QImage fitted = PhotoFitting::fit(photo, QSize(300, 300));
    QCOMPARE(fitted.size(), QSize(300, 300));
    // The cut starts 75 scaled pixels in, inside the red band (which ends at 112.5).
    QCOMPARE(QColor(fitted.pixel(10, 150)).red(), 255);
    QCOMPARE(QColor(fitted.pixel(150, 150)).green(), 255);
    QCOMPARE(QColor(fitted.pixel(290, 150)).blue(), 255);
    // A cut from x = 0 would still be red at 45; from 75 it is green there.
    QCOMPARE(QColor(fitted.pixel(45, 150)).green(), 255);
}

void PhotoFittingTest::fitsFilesUprightToTheSlot_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("slot");
    // Both pictures have "top" written at their upper edge, shown upright at 1800 x 1200 and
    // 1200 x 1800 whatever their stored orientation; orientation 6 and 8 are stored turned.
    QTest::newRow("landscape as stored") << u"Landscape_1.jpg"_s << QSize(300, 200);
    QTest::newRow("landscape stored turned") << u"Landscape_6.jpg"_s << QSize(300, 200);
    QTest::newRow("portrait stored turned, into a wide slot") << u"Portrait_8.jpg"_s << QSize(320, 180);
    QTest::newRow("odd slot") << u"Landscape_5.jpg"_s << QSize(333, 101);
}

void PhotoFittingTest::fitsFilesUprightToTheSlot() {
    QFETCH(QString, file);
    QFETCH(QSize, slot);
    if (!QFileInfo::exists(Photos))
        QSKIP("the shared test photos are not beside the project");
    const QByteArray jpeg = PhotoFitting::fitFile(Photos + file, slot);
    const QImage fitted = decoded(jpeg);
    QCOMPARE(fitted.size(), slot);
    // Baseline JPEG (SOF0), as the movie's image tags need.
    QVERIFY(jpeg.contains(QByteArray("\xFF\xC0", 2)));
    QVERIFY(!jpeg.contains(QByteArray("\xFF\xC2", 2)));

    // Upright: the same as the upright stored file, fitted by the same plan.
    const QString upright = file.startsWith(u"Landscape"_s) ? u"Landscape_1.jpg"_s : u"Portrait_1.jpg"_s;
    const QImage reference =
        PhotoFitting::fit(QImage(Photos + upright).convertToFormat(QImage::Format_RGB32), slot);
    qint64 difference = 0;
    for (int y = 0; y < slot.height(); y += 4)
        for (int x = 0; x < slot.width(); x += 4)
            difference += std::abs(qGray(fitted.pixel(x, y)) - qGray(reference.pixel(x, y)));
    const qint64 samples = qint64((slot.width() + 3) / 4) * ((slot.height() + 3) / 4);
    QVERIFY2(difference / samples < 20, qPrintable(u"mean difference %1"_s.arg(difference / samples)));
}

void PhotoFittingTest::refusesWhatIsNoPhoto() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"broken.jpg"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8 not really");
    file.close();
    try {
        PhotoFitting::fitFile(path, QSize(10, 10));
        QFAIL("a broken file was fitted");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"broken.jpg"_s), qPrintable(error.message()));
    }
    QVERIFY_THROWS_EXCEPTION(Error, PhotoFitting::plan(QSize(0, 10), QSize(10, 10)));
}

QTEST_GUILESS_MAIN(PhotoFittingTest)
#include "tst_photofitting.moc"
