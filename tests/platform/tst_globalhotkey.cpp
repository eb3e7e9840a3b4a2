/*
 * Checks that a GlobalHotKey parented to a window emits activated only for Ctrl+L, on a platform
 * without system-wide key grabs. Each test builds a window, attaches a hot key and a QSignalSpy on
 * activated, calls registerCtrlL, makes a window active, sends key clicks through QTest and then
 * counts the spy's entries. The order matters. The spy must exist before any key arrives, and the
 * window must be active before keyClick so the keys reach the program's focus path.
 */
#include "platform/GlobalHotKey.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace tarvolin::platform;

namespace {

// Shows the window, asks Qt to make it active and returns whether it became active in time.
// Callers QVERIFY the result so that a window that never activates fails early, not as a wrong
// activation count.
bool activate(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// Runs on a platform without system-wide key grabs, where Ctrl+L works in every window.
class TestGlobalHotKey : public QObject {
    Q_OBJECT

private slots:
    void onlyCtrlLActivates_data();
    void onlyCtrlLActivates();
    void activatesFromAnotherWindowOfTheProgram();
    void registeringTwiceActivatesOnce();
};

// Each row pairs one key and a set of modifiers with the number of activated emissions expected.
// Only the exact Ctrl+L combination expects 1, so an extra Shift, Alt instead of Ctrl, no
// modifier, or Ctrl with another letter must all count 0.
void TestGlobalHotKey::onlyCtrlLActivates_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("activations");

    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1;
    QTest::newRow("plain L") << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::NoModifier) << 0;
    QTest::newRow("Ctrl+Shift+L") << int(Qt::Key_L)
                                  << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << 0;
    QTest::newRow("Alt+L") << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    QTest::newRow("Ctrl+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
}

void TestGlobalHotKey::onlyCtrlLActivates() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, activations);
    QWidget window;
    GlobalHotKey hotKey(&window);
    QSignalSpy spy(&hotKey, &GlobalHotKey::activated);
    // On this platform registerCtrlL is expected to give a false value, yet the key must still
    // reach the hot key inside the program.
    QVERIFY(!hotKey.registerCtrlL());
    QVERIFY(activate(window));

    QTest::keyClick(&window, Qt::Key(key), modifiers);

    QCOMPARE(spy.count(), activations);
}

void TestGlobalHotKey::activatesFromAnotherWindowOfTheProgram() {
    QWidget window;
    GlobalHotKey hotKey(&window);
    QSignalSpy spy(&hotKey, &GlobalHotKey::activated);
    QVERIFY(!hotKey.registerCtrlL());
    QVERIFY(activate(window));
    // The second window has no tie to the window that owns the hot key, and Ctrl+L goes to a
    // focused line edit inside it. Activation must therefore not depend on which window or widget
    // receives the key.
    QWidget otherWindow;
    auto* layout = new QVBoxLayout(&otherWindow);
    auto* edit = new QLineEdit(&otherWindow);
    layout->addWidget(edit);
    QVERIFY(activate(otherWindow));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_L, Qt::ControlModifier);

    QCOMPARE(spy.count(), 1);
}

void TestGlobalHotKey::registeringTwiceActivatesOnce() {
    QWidget window;
    GlobalHotKey hotKey(&window);
    QSignalSpy spy(&hotKey, &GlobalHotKey::activated);
    QVERIFY(!hotKey.registerCtrlL());
    // A second registration must not add a second listener: one Ctrl+L press must still count 1,
    // not 2.
    QVERIFY(!hotKey.registerCtrlL());
    QVERIFY(activate(window));

    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);

    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestGlobalHotKey)
#include "tst_globalhotkey.moc"
