// The rotation run on its worker thread: order, the stop at the first failure, and a run cut off
// by the program closing.
#include "browse/JpegDecoder.h"
#include "browse/RotationRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

namespace {

// Encodes a solid-colour image as JPEG at quality 90, so each test photo is a real file the
// decoder can read.
QByteArray photoBytes(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads only the JPEG header. The result is an invalid QSize when the header cannot be parsed, so
// a damaged file fails every size comparison.
QSize storedSize(const QString& path) {
    JpegDecoder decoder;
    const auto header = decoder.readHeader(readAll(path));
    return header ? header->size : QSize();
}

} // namespace

class TestRotationRun : public QObject {
    Q_OBJECT

private slots:
    void turnsInTheOrderGiven();
    void stopsAtTheFirstPhotoThatCannotBeTurned();
    void closingMidRunLeavesEveryPhotoWhole();
};

// Files are listed out of name order, so the photoDone indices must follow the list. A
// counter-clockwise quarter turn makes each stored 64x48 photo 48x64.
void TestRotationRun::turnsInTheOrderGiven() {
    QTemporaryDir dir;
    QStringList paths;
    for (const QString& name : {u"c.jpg"_s, u"a.jpg"_s, u"b.jpg"_s}) {
        paths << dir.filePath(name);
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(photoBytes(QSize(64, 48)));
    }
    RotationRun run;
    QSignalSpy done(&run, &RotationRun::photoDone);
    QSignalSpy finished(&run, &RotationRun::finished);
    run.start(paths, QuarterTurn::CounterClockwise);
    // start returns while the run is still going.
    QVERIFY(run.isRunning());
    // QSignalSpy::wait spins the event loop for up to ten seconds, so signals queued from the
    // worker thread get delivered.
    QVERIFY(finished.wait(10000));
    QVERIFY(!run.isRunning());
    QCOMPARE(done.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The first photoDone argument is the photo's index in the given list.
        QCOMPARE(done[i][0].toInt(), i);
        QCOMPARE(storedSize(paths[i]), QSize(48, 64));
    }
}

void TestRotationRun::stopsAtTheFirstPhotoThatCannotBeTurned() {
    QTemporaryDir dir;
    const QByteArray photo = photoBytes(QSize(64, 48));
    const QStringList paths{dir.filePath(u"1.jpg"_s), dir.filePath(u"2.jpg"_s), dir.filePath(u"3.jpg"_s)};
    for (const QString& path : paths) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(photo);
    }
    // Without write permission the second photo cannot be rewritten, so the run must stop there.
    QVERIFY(QFile::setPermissions(paths[1], QFile::ReadOwner | QFile::ReadGroup));
    RotationRun run;
    QSignalSpy done(&run, &RotationRun::photoDone);
    QSignalSpy failed(&run, &RotationRun::photoFailed);
    QSignalSpy finished(&run, &RotationRun::finished);
    run.start(paths, QuarterTurn::Clockwise);
    QVERIFY(finished.wait(10000));
    // Only index 0 is done and index 1 fails, with a message naming 2.jpg. The third file is never
    // touched, as its unchanged bytes show.
    QCOMPARE(done.size(), 1);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toInt(), 1);
    QVERIFY2(failed[0][1].toString().contains(u"2.jpg"_s), qPrintable(failed[0][1].toString()));
    QCOMPARE(storedSize(paths[0]), QSize(48, 64));
    QCOMPARE(readAll(paths[1]), photo);
    QCOMPARE(readAll(paths[2]), photo);
}

// Thirty 1024x768 photos keep the run busy past the 30 ms wait, so the run object is destroyed at
// the end of the inner block while it is still working.
void TestRotationRun::closingMidRunLeavesEveryPhotoWhole() {
    QTemporaryDir dir;
    const QByteArray photo = photoBytes(QSize(1024, 768));
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        paths << dir.filePath(u"%1.jpg"_s.arg(i));
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(photo);
    }
    {
        RotationRun run;
        run.start(paths, QuarterTurn::Clockwise);
        QTest::qWait(30);
    }
    int turned = 0;
    for (const QString& path : paths) {
        const QSize size = storedSize(path);
        // Each file must decode to either its old size or the fully turned size. A partly written
        // file would give an invalid size.
        QVERIFY2(size == QSize(1024, 768) || size == QSize(768, 1024), qPrintable(path));
        // The bool counts as 1 when the photo was turned.
        turned += size == QSize(768, 1024);
    }
    // It stopped after the photo it was on, not at the end of the list.
    QVERIFY2(turned < paths.size(), qPrintable(QString::number(turned)));
    // Counting hidden files too means a leftover temporary file would push the count above 30.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), paths.size());
}

QTEST_GUILESS_MAIN(TestRotationRun)
#include "tst_rotationrun.moc"
