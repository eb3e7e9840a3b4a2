// Writing the viewer's turns and flips into photo files in the background: quick changes in a row,
// a read-only file, and a disk that fills up. Every check reads the file back from the disk.
#include "FileSizeLimit.h"
#include "browse/JpegDecoder.h"
#include "browse/PhotoPlacement.h"
#include "viewer/PhotoWriteQueue.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using browse::PhotoPlacement;
using viewer::PhotoWriteQueue;

// Drives PhotoWriteQueue with turns and flips, then decodes the JPEG back from disk to see what
// the file really holds. The expected picture comes from composing the PhotoPlacement steps in
// order and applying the result to a decode taken before any change. Results that compose to the
// identity must match to the pixel; others must come within a small mean difference. Writes run in
// the background, so each test waits on isBusy, a signal count or waitForDone before reading the
// file. This line lets QFETCH carry a list of placements.
Q_DECLARE_METATYPE(QList<PhotoPlacement>)

namespace {

// 30000 ms, the longest that each QTRY wait in this file polls.
constexpr int Timeout = 30000;

QString fixture(const QString& name) {
    return QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s + name;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array, which decodeStored turns into a null
    // image.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decodes at the full header size with exact precision, so the comparison sees the pixels the file
// stores.
QImage decodeStored(const QString& path) {
    const QByteArray jpeg = readAll(path);
    browse::JpegDecoder decoder;
    const auto header = decoder.readHeader(jpeg);
    // A file with no readable JPEG header gives a null image.
    if (!header)
        return {};
    return decoder.decode(jpeg, *header, header->size, false, nullptr, browse::JpegDecoder::Precision::Exact)
        .image;
}

// Mean absolute difference per channel, 0-255, of two pictures of one size.
double difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 255;
    // Both pictures are scaled to 120x120 before comparing, so the score covers 14,400 sample
    // pixels whatever the photo size. The size check above still rejects two pictures of different
    // shapes.
    const QImage x = a.scaled(120, 120).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(120, 120).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < 120; ++j) {
        for (int i = 0; i < 120; ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * 120 * 120);
}

} // namespace

class TestPhotoWriteQueue : public QObject {
    Q_OBJECT
private slots:
    void quickChangesEndInTheShownPicture_data();
    void quickChangesEndInTheShownPicture();
    void readOnlyPhotoIsWrittenAllTheSame();
    void failedWriteLeavesTheFileAndIsRetried_data();
    void failedWriteLeavesTheFileAndIsRetried();
};

void TestPhotoWriteQueue::quickChangesEndInTheShownPicture_data() {
    QTest::addColumn<QList<PhotoPlacement>>("steps");
    const PhotoPlacement cw = PhotoPlacement::clockwise(), ccw = PhotoPlacement::counterClockwise(),
                         h = PhotoPlacement::horizontalFlip(), v = PhotoPlacement::verticalFlip();
    QTest::newRow("one turn") << QList{cw};
    // Three clockwise turns compose to one counter-clockwise placement, and the file must end that
    // way, not with a single turn.
    QTest::newRow("three turns") << QList{cw, cw, cw};
    // Four turns, like two equal flips, compose to the identity, which is checked pixel for pixel
    // below.
    QTest::newRow("four turns") << QList{cw, cw, cw, cw};
    QTest::newRow("turn, flip, turn back") << QList{cw, h, ccw};
    QTest::newRow("flip twice") << QList{v, v};
}

void TestPhotoWriteQueue::quickChangesEndInTheShownPicture() {
    QFETCH(QList<PhotoPlacement>, steps);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.jpg"_s);
    // Whole blocks both ways: every write is lossless, so turning back gives the very pixels.
    QVERIFY(QFile::copy(fixture(u"hopper.jpg"_s), path));
    const QImage before = decodeStored(path);
    PhotoWriteQueue queue;
    QSignalSpy failed(&queue, &PhotoWriteQueue::failed);
    PhotoPlacement shown;
    for (const PhotoPlacement& step : steps) {
        // Changes are queued back to back without waiting, so several are pending at once.
        queue.change(path, step);
        // Each new step multiplies on the left, so it applies after everything shown so far.
        shown = step * shown;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!queue.isBusy(path), Timeout);
    QCOMPARE(failed.count(), 0);
    const QImage after = decodeStored(path);
    // An identity result must decode to exactly the original pixels. The mean-difference check
    // below runs in every case.
    if (shown.isIdentity())
        QCOMPARE(after, before);
    QVERIFY2(difference(after, shown.apply(before)) < 3,
             qPrintable(QString::number(difference(after, shown.apply(before)))));
    // Only a.jpg is left in the folder: no temporary or backup file, hidden files included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.jpg"_s});
}

void TestPhotoWriteQueue::readOnlyPhotoIsWrittenAllTheSame() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"locked.jpg"_s);
    QVERIFY(QFile::copy(fixture(u"Landscape_1.jpg"_s), path));
    // The file is readable by everyone and writable by no one.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    PhotoWriteQueue queue;
    QSignalSpy written(&queue, &PhotoWriteQueue::written);
    queue.change(path, PhotoPlacement::clockwise());
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, Timeout);
    // 1800x1200 turned clockwise reads back as 1200x1800.
    QCOMPARE(decodeStored(path).size(), QSize(1200, 1800));
    // After the write, the owner can write to the file.
    QVERIFY(QFileInfo(path).permissions() & QFile::WriteOwner);
}

void TestPhotoWriteQueue::failedWriteLeavesTheFileAndIsRetried_data() {
    QTest::addColumn<bool>("forgotten");
    QTest::newRow("still on screen") << false;
    // The viewer showed the photo anew from its file, or closed.
    QTest::newRow("forgotten") << true;
}

void TestPhotoWriteQueue::failedWriteLeavesTheFileAndIsRetried() {
    QFETCH(bool, forgotten);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.jpg"_s);
    QVERIFY(QFile::copy(fixture(u"Landscape_1.jpg"_s), path));
    const QByteArray bytes = readAll(path);
    const QImage before = decodeStored(path);
    PhotoWriteQueue queue;
    QSignalSpy written(&queue, &PhotoWriteQueue::written);
    QSignalSpy failed(&queue, &PhotoWriteQueue::failed);
    {
        // The file size limit is half the file's length, so rewriting the file fails part way.
        // isEffective confirms that the limit took hold in this environment.
        const test::FileSizeLimit full(rlim_t(bytes.size() / 2));
        QVERIFY(full.isEffective());
        queue.change(path, PhotoPlacement::clockwise());
        if (forgotten)
            queue.forget(path);
        // waitForDone is inside the block so the write runs while the limit holds; leaving the
        // block lifts the limit.
        queue.waitForDone();
    }
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, Timeout);
    // The failed signal's first argument is the photo's path.
    QCOMPARE(failed.first().first().toString(), path);
    // The file is byte for byte unchanged, and the listing below shows no partial copy beside it.
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.jpg"_s});

    // The next change writes the failed one too, unless forgotten: the file ends as the screen
    // shows it.
    queue.change(path, PhotoPlacement::horizontalFlip());
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, Timeout);
    const PhotoPlacement shown =
        PhotoPlacement::horizontalFlip() * (forgotten ? PhotoPlacement() : PhotoPlacement::clockwise());
    QVERIFY(difference(decodeStored(path), shown.apply(before)) < 3);
}

QTEST_GUILESS_MAIN(TestPhotoWriteQueue)
#include "tst_photowritequeue.moc"
