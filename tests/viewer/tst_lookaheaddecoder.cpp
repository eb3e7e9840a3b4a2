// The look-ahead decoder: wanted photos decoded on workers, nothing waiting behind stale work,
// stale results dropped, sizes and full resolution.
#include "StallingGate.h"
#include "viewer/LookAheadDecoder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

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

using tarvolin::test::StallingGate;

// A decoder whose reads pass the gate, which stands for a share that stops answering: a worker
// reading a held photo waits until the test releases it.
std::unique_ptr<LookAheadDecoder> decoderBehind(const std::shared_ptr<StallingGate>& gate) {
    auto decoder = std::make_unique<LookAheadDecoder>();
    decoder->setDecode([gate](const QString& path, const std::optional<QSize>& box, PixelBufferPool& pool) {
        gate->pass(path);
        return box ? decodeFitted(path, *box, pool) : decodeFull(path, pool);
    });
    return decoder;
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
    void programExitsWhileAReadIsStuck();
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
    const auto gate = std::make_shared<StallingGate>();
    const QString slowA = dir.filePath(u"a.jpg"_s);
    const QString slowB = dir.filePath(u"b.jpg"_s);
    gate->hold(slowA);
    gate->hold(slowB);
    const QString quick = fixture(u"hopper.jpg"_s);
    const auto held = decoderBehind(gate);
    LookAheadDecoder& decoder = *held;
    QSignalSpy ready(&decoder, &LookAheadDecoder::fittedReady);
    decoder.setBox(QSize(200, 200));
    decoder.setWanted({slowA, slowB});
    QVERIFY(gate->waitForArrival(slowA));
    QVERIFY(gate->waitForArrival(slowB));

    // A held key: the photo on screen is decoded while the stale ones still hang.
    decoder.setWanted({quick});
    QTRY_COMPARE_WITH_TIMEOUT(emitted(ready), QStringList{quick}, Timeout);

    QVERIFY(gate->release(slowA));
    QVERIFY(gate->release(slowB));
    QVERIFY(waitIdle(decoder));
    QCOMPARE(emitted(ready), QStringList{quick});
}

void LookAheadDecoderTest::staleResultIsDropped() {
    QTemporaryDir dir;
    const auto gate = std::make_shared<StallingGate>();
    const QString slow = dir.filePath(u"slow.jpg"_s);
    gate->hold(slow);
    const auto held = decoderBehind(gate);
    LookAheadDecoder& decoder = *held;
    QSignalSpy ready(&decoder, &LookAheadDecoder::fittedReady);
    decoder.setWanted({slow});
    QVERIFY(gate->waitForArrival(slow));
    decoder.setWanted({fixture(u"hopper.jpg"_s)});
    QVERIFY(gate->release(slow));
    QVERIFY(waitIdle(decoder));
    QCOMPARE(emitted(ready), QStringList{fixture(u"hopper.jpg"_s)});
    QVERIFY(!decoder.fitted(slow));

    // Wanted again later, it is decoded afresh rather than taken from the dropped result.
    decoder.setWanted({slow});
    QVERIFY(gate->release(slow));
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
    const auto gate = std::make_shared<StallingGate>();
    const QString slow = dir.filePath(u"slow.jpg"_s);
    gate->hold(slow);
    {
        const auto decoder = decoderBehind(gate);
        decoder->setWanted({slow, fixture(u"Landscape_1.jpg"_s)});
        decoder->setFullWanted(fixture(u"Landscape_1.jpg"_s), true);
        QVERIFY(gate->waitForArrival(slow));
    } // returns at once, with a worker still stuck
    QVERIFY(gate->release(slow));
    QTest::qWait(100); // the late results find no receiver
}

namespace {

constexpr const char* ExitWhileStuck = "--exit-while-a-read-is-stuck";

// The program's part: a viewer's decoder whose worker is stuck in a read that never ends, then the
// viewer closes and the program ends.
int exitWhileAReadIsStuck(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const auto gate = std::make_shared<StallingGate>(std::chrono::minutes(5));
    const QString stuck = u"/nonexistent/stuck.jpg"_s;
    gate->hold(stuck);
    {
        const auto decoder = decoderBehind(gate);
        decoder->setWanted({stuck});
        if (!gate->waitForArrival(stuck))
            return 2;
    }
    return 0;
}

} // namespace

// The decode pool outlives the viewers; a worker stuck on a dead share must not hold the exit.
void LookAheadDecoderTest::programExitsWhileAReadIsStuck() {
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ExitWhileStuck)});
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, "the program did not end while a read was stuck");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], ExitWhileStuck) == 0)
        return exitWhileAReadIsStuck(argc, argv);
    QCoreApplication application(argc, argv);
    LookAheadDecoderTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookaheaddecoder.moc"
