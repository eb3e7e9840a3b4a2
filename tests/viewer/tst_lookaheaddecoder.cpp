// The look-ahead decoder: wanted photos decoded on workers, nothing waiting behind stale work,
// stale results dropped, sizes and full resolution.
#include "viewer/LookAheadDecoder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarvolin::viewer;

namespace {

constexpr int Timeout = 30000;

QString fixture(const QString& name) {
    return QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s + name;
}

QStringList emitted(const QSignalSpy& spy) {
    QStringList paths;
    for (const QList<QVariant>& arguments : spy)
        paths << arguments.at(0).toString();
    return paths;
}

// A named pipe stands for a photo on a slow share: the worker that opens it waits until it is
// released, so the test decides what the workers are busy with.
QString makeBlocker(const QString& path) {
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("mkfifo failed");
    return path;
}

// Lets the worker waiting on the pipe go on (it then reads an empty file). False if none came.
bool release(const QString& blocker) {
    const QDeadlineTimer deadline(Timeout);
    while (!deadline.hasExpired()) {
        const int fd = ::open(QFile::encodeName(blocker).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        QTest::qWait(5);
    }
    return false;
}

bool waitIdle(LookAheadDecoder& decoder) {
    const QDeadlineTimer deadline(Timeout);
    while (!decoder.isIdle() && !deadline.hasExpired())
        QTest::qWait(5);
    // Results on their way through the event queue.
    QCoreApplication::processEvents();
    QTest::qWait(20);
    return decoder.isIdle();
}

} // namespace

class LookAheadDecoderTest : public QObject {
    Q_OBJECT

private slots:
    void decodesTheWantedAndLetsOthersGo();
    void newPhotoDoesNotWaitBehindStaleWork();
    void staleResultIsDropped();
    void anotherSizeIsMadeAgain();
    void fullResolutionOnRequest();
    void failureIsAResultToo();
    void goneBeforeItsWorkersFinish();
};

void LookAheadDecoderTest::decodesTheWantedAndLetsOthersGo() {
    LookAheadDecoder decoder;
    QSignalSpy ready(&decoder, &LookAheadDecoder::fittedReady);
    decoder.setBox(QSize(300, 300));
    const QStringList photos{fixture(u"Landscape_1.jpg"_s), fixture(u"Portrait_8.jpg"_s),
                             fixture(u"hopper.jpg"_s)};
    decoder.setWanted(photos);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, Timeout);
    const QStringList done = emitted(ready);
    QCOMPARE(QSet<QString>(done.cbegin(), done.cend()), QSet<QString>(photos.cbegin(), photos.cend()));
    QCOMPARE(decoder.fitted(photos[0])->image.size(), QSize(300, 200));
    QCOMPARE(decoder.fitted(photos[1])->image.size(), QSize(200, 300));

    // Stepping on: the photo that left the window goes, the others stay without a new decode.
    decoder.setWanted({photos[1], photos[2]});
    QVERIFY(!decoder.fitted(photos[0]));
    QVERIFY(decoder.fitted(photos[1]));
    QVERIFY(waitIdle(decoder));
    QCOMPARE(ready.size(), 3);
}

void LookAheadDecoderTest::newPhotoDoesNotWaitBehindStaleWork() {
    QTemporaryDir dir;
    const QString slowA = makeBlocker(dir.filePath(u"a.jpg"_s));
    const QString slowB = makeBlocker(dir.filePath(u"b.jpg"_s));
    const QString quick = fixture(u"hopper.jpg"_s);
    LookAheadDecoder decoder;
    QSignalSpy ready(&decoder, &LookAheadDecoder::fittedReady);
    decoder.setBox(QSize(200, 200));
    decoder.setWanted({slowA, slowB});
    QTest::qWait(50); // both workers now wait on their pipes

    // A held key: the photo on screen is decoded while the stale ones still hang.
    decoder.setWanted({quick});
    QTRY_COMPARE_WITH_TIMEOUT(emitted(ready), QStringList{quick}, Timeout);

    QVERIFY(release(slowA));
    QVERIFY(release(slowB));
    QVERIFY(waitIdle(decoder));
    QCOMPARE(emitted(ready), QStringList{quick});
}

void LookAheadDecoderTest::staleResultIsDropped() {
    QTemporaryDir dir;
    const QString slow = makeBlocker(dir.filePath(u"slow.jpg"_s));
    LookAheadDecoder decoder;
    QSignalSpy ready(&decoder, &LookAheadDecoder::fittedReady);
    decoder.setWanted({slow});
    QTest::qWait(50);
    decoder.setWanted({fixture(u"hopper.jpg"_s)});
    QVERIFY(release(slow));
    QVERIFY(waitIdle(decoder));
    QCOMPARE(emitted(ready), QStringList{fixture(u"hopper.jpg"_s)});
    QVERIFY(!decoder.fitted(slow));

    // Wanted again later, it is decoded afresh rather than taken from the dropped result.
    decoder.setWanted({slow});
    QVERIFY(release(slow));
    QTRY_VERIFY_WITH_TIMEOUT(decoder.fitted(slow).has_value(), Timeout);
}

void LookAheadDecoderTest::anotherSizeIsMadeAgain() {
    const QString photo = fixture(u"Landscape_1.jpg"_s);
    LookAheadDecoder decoder;
    decoder.setBox(QSize(600, 600));
    decoder.setWanted({photo});
    QTRY_VERIFY_WITH_TIMEOUT(decoder.fitted(photo).has_value(), Timeout);
    QCOMPARE(decoder.fitted(photo)->image.size(), QSize(600, 400));

    decoder.setBox(QSize(150, 150));
    QVERIFY(!decoder.fitted(photo));
    QTRY_VERIFY_WITH_TIMEOUT(decoder.fitted(photo).has_value(), Timeout);
    QCOMPARE(decoder.fitted(photo)->image.size(), QSize(150, 100));
}

void LookAheadDecoderTest::fullResolutionOnRequest() {
    const QString photo = fixture(u"Landscape_6.jpg"_s);
    LookAheadDecoder decoder;
    QSignalSpy full(&decoder, &LookAheadDecoder::fullReady);
    decoder.setBox(QSize(300, 300));
    decoder.setWanted({photo});
    decoder.setFullWanted(photo, false);
    QTRY_COMPARE_WITH_TIMEOUT(full.size(), 1, Timeout);
    QVERIFY(decoder.fitted(photo));
    const auto image = decoder.full(photo);
    QVERIFY(image);
    QCOMPARE(image->image.size(), QSize(1200, 1800)); // as stored; the view turns it
    QCOMPARE(image->shownSize, QSize(1800, 1200));
    QCOMPARE(image->orientation, 6);

    // Another photo on screen: the full picture goes.
    decoder.setFullWanted({}, false);
    QVERIFY(!decoder.full(photo));
    QVERIFY(waitIdle(decoder));
    QCOMPARE(full.size(), 1);
}

void LookAheadDecoderTest::failureIsAResultToo() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"gone.jpg"_s);
    LookAheadDecoder decoder;
    QSignalSpy ready(&decoder, &LookAheadDecoder::fittedReady);
    decoder.setWanted({missing});
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, Timeout);
    QVERIFY(decoder.fitted(missing)->isNull());
    QCOMPARE(decoder.fitted(missing)->failure, PhotoImage::Failure::Missing);
    // Not tried again while it stays wanted.
    decoder.setWanted({missing});
    QVERIFY(waitIdle(decoder));
    QCOMPARE(ready.size(), 1);
}

void LookAheadDecoderTest::goneBeforeItsWorkersFinish() {
    QTemporaryDir dir;
    const QString slow = makeBlocker(dir.filePath(u"slow.jpg"_s));
    {
        LookAheadDecoder decoder;
        decoder.setWanted({slow, fixture(u"Landscape_1.jpg"_s)});
        decoder.setFullWanted(fixture(u"Landscape_1.jpg"_s), true);
        QTest::qWait(20);
    } // returns at once, with a worker still waiting on the pipe
    QVERIFY(release(slow));
    QTest::qWait(100); // the late results find no receiver
}

QTEST_GUILESS_MAIN(LookAheadDecoderTest)
#include "tst_lookaheaddecoder.moc"
