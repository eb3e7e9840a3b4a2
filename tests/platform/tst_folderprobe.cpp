// The folder probe: whether a folder's file server answers, asked without ever waiting for it.
#include "StallingGate.h"
#include "platform/FolderProbe.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using tarvolin::platform::FolderProbe;
using tarvolin::test::StallingGate;

class FolderProbeTest : public QObject {
    Q_OBJECT

private slots:
    void reachableFolderAnswers_data();
    void reachableFolderAnswers();
    void probeStuckOnADeadShareIsNotSentAgain();
    void goesWhileAProbeIsStuck();
    void waitForAnswerIsBounded();
};

void FolderProbeTest::reachableFolderAnswers_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("folder") << true;
    // A folder that has gone still answers: the server is there to say so.
    QTest::newRow("folder gone") << false;
}

void FolderProbeTest::reachableFolderAnswers() {
    QFETCH(bool, exists);
    QTemporaryDir dir;
    FolderProbe probe;
    QSignalSpy answered(&probe, &FolderProbe::answered);
    // One row probes an existing folder, the other a path that does not exist; both must answer.
    QVERIFY(probe.start(exists ? dir.path() : dir.filePath(u"gone"_s)));
    QVERIFY(answered.wait(30000));
    // Once answered, the probe is no longer waiting, and a new start is accepted.
    QVERIFY(!probe.isWaiting());
    QVERIFY(probe.start(dir.path()));
    QVERIFY(answered.wait(30000));
}

void FolderProbeTest::probeStuckOnADeadShareIsNotSentAgain() {
    QTemporaryDir dir;
    // Held in shared pointers, so the copies captured by the reach function keep the gate and
    // counter alive for as long as that function runs.
    const auto gate = std::make_shared<StallingGate>();
    gate->hold(dir.path());
    auto probes = std::make_shared<std::atomic<int>>(0);
    FolderProbe probe;
    // Counts each reach call, then blocks at the gate while the folder is held.
    probe.setReach([gate, probes](const QString& folder) {
        ++*probes;
        gate->pass(folder);
    });
    QSignalSpy answered(&probe, &FolderProbe::answered);
    QVERIFY(probe.start(dir.path()));
    QVERIFY(gate->waitForArrival(dir.path()));
    QVERIFY(probe.isWaiting());
    // While the first reach is stuck, a second start for the folder is refused and no second reach
    // is made.
    QVERIFY(!probe.start(dir.path()));
    // Gives a stray answer or a second reach time to show before the counts are checked.
    QTest::qWait(50);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(probes->load(), 1);

    // The share answers again.
    QVERIFY(gate->release(dir.path()));
    QVERIFY(answered.wait(30000));
    QVERIFY(!probe.isWaiting());
    // Opens the gate so the next reach passes straight through.
    gate->openAll();
    QVERIFY(probe.start(dir.path()));
    QVERIFY(answered.wait(30000));
    // Only the new start after the answer made a second reach call.
    QCOMPARE(probes->load(), 2);
}

void FolderProbeTest::goesWhileAProbeIsStuck() {
    QTemporaryDir dir;
    const auto gate = std::make_shared<StallingGate>();
    gate->hold(dir.path());
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        FolderProbe probe;
        probe.setReach([gate, ended](const QString& folder) {
            gate->pass(folder);
            *ended = true;
        });
        QVERIFY(probe.start(dir.path()));
        QVERIFY(gate->waitForArrival(dir.path()));
    }
    QVERIFY(gate->release(dir.path()));
    // After release the held reach still runs to its end, using only the gate and flag it shares.
    QTRY_VERIFY_WITH_TIMEOUT(ended->load(), 30000);
    QTest::qWait(50); // the late answer finds nobody
}

void FolderProbeTest::waitForAnswerIsBounded() {
    QTemporaryDir dir;
    FolderProbe probe;
    // With the default reach an existing folder answers well inside the bound.
    QVERIFY(probe.waitForAnswer(dir.path(), 30000));

    const auto gate = std::make_shared<StallingGate>();
    gate->hold(dir.path());
    probe.setReach([gate](const QString& folder) { gate->pass(folder); });
    // The held reach keeps the answer from coming, so the call gives up after 200 milliseconds and
    // returns false.
    QVERIFY(!probe.waitForAnswer(dir.path(), 200));
    // Exactly one reach call is waiting at the gate.
    QCOMPARE(gate->waiting(dir.path()), 1);
    QVERIFY(!probe.waitForAnswer(dir.path(), 200)); // still out: not sent again
    gate->openAll();
    // Once the gate opens, the answer comes and the bounded wait succeeds.
    QVERIFY(probe.waitForAnswer(dir.path(), 30000));
}

QTEST_GUILESS_MAIN(FolderProbeTest)
#include "tst_folderprobe.moc"
