// The full-screen player: how it opens, plays, closes and keeps right-button presses away.
#include "TestSupport.h"
#include "tools/EffectTemplateDesigns.h"
#include "tools/MoviePlayerWindow.h"
#include "tools/MovieView.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tarvolin::tools;
using namespace Qt::StringLiterals;

namespace {

// Stands in as the main window so the tests can count which mouse presses reach a window while a
// player is open.
class PressProbe : public QWidget {
public:
    int rightPresses = 0;
    int leftPresses = 0;

protected:
    // Any button other than the right one is counted as a left press.
    void mousePressEvent(QMouseEvent* event) override {
        (event->button() == Qt::RightButton ? rightPresses : leftPresses)++;
    }
};

} // namespace

class TestMoviePlayerWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playsFullScreenBorderlessAndLoops();
    void closesByMenuByDoubleClickAnywhereAndByEsc_data();
    void closesByMenuByDoubleClickAnywhereAndByEsc();
    void rightPressesReachNoWindowWhileOpen();
    void atMostOnePlayer();
    void refusedFileShowsWhy_data();
    void refusedFileShowsWhy();

private:
    // Opens the player on the movie written by initTestCase, with the probe window as its parent.
    QPointer<MoviePlayerWindow> open();

    // Holds OK.swf for the whole run, and each refusedFileShowsWhy row reuses it for its own file.
    QTemporaryDir m_dir;
    QString m_movie;
    // Is shared by every test, so its press counters carry over from one test to the next unless
    // they are reset.
    PressProbe m_main;
};

// Runs once before all tests: it writes the album-page movie and shows the probe window, then
// waits until the window is exposed so that simulated mouse events can reach it.
void TestMoviePlayerWindow::initTestCase() {
    m_movie =
        tarvolin::test::writeFile(m_dir.filePath(u"OK.swf"_s), EffectTemplateDesigns::albumPage().movie);
    m_main.resize(200, 100);
    m_main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_main));
}

QPointer<MoviePlayerWindow> TestMoviePlayerWindow::open() {
    // The QPointer turns null once the window is deleted, and the tests read that as proof that
    // the player has closed.
    QPointer<MoviePlayerWindow> player = MoviePlayerWindow::play(m_movie, &m_main);
    // The result of the exposure wait is dropped; it only gives the window time to appear, and the
    // caller checks the pointer itself.
    if (player) [[maybe_unused]]
        const bool exposed = QTest::qWaitForWindowExposed(player);
    return player;
}

void TestMoviePlayerWindow::playsFullScreenBorderlessAndLoops() {
    QPointer<MoviePlayerWindow> player = open();
    QVERIFY(player);
    QCOMPARE(player->objectName(), u"TFormFLASH1"_s);
    QVERIFY(player->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(player->windowState() & Qt::WindowFullScreen);
    QCOMPARE(player->windowModality(), Qt::ApplicationModal);
    QCOMPARE(MoviePlayerWindow::current(), player.data());
    MovieView* view = player->findChild<MovieView*>(u"Flash2"_s);
    QVERIFY(view && view->isPlaying());
    const auto* menu = player->findChild<QMenu*>(u"PopupMenu1"_s);
    QVERIFY(menu);
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? u"-"_s : action->text());
    // The menu holds a blank entry, a separator, the close entry, a separator and another blank
    // entry, in that order.
    QCOMPARE(entries, QStringList({u" "_s, u"-"_s, u"关闭"_s, u"-"_s, u" "_s}));
    // It goes round: past the last frame and back to the start.
    const int last = view->timeline().frameCount() - 1;
    // The two waits must run in this order: first the timeline reaches the last frame within 8 s,
    // then a lower frame number shows within 2 s, which proves that playback wraps around instead
    // of stopping.
    QVERIFY(QTest::qWaitFor([&] { return view->timeline().frame() == last; }, 8000));
    QVERIFY(QTest::qWaitFor([&] { return view->timeline().frame() < last; }, 2000));
    // Closing here means the next test starts with no player open.
    player->close();
}

void TestMoviePlayerWindow::closesByMenuByDoubleClickAnywhereAndByEsc_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("关闭") << u"menu"_s;
    QTest::newRow("double click on the movie") << u"movie"_s;
    QTest::newRow("double click on another window") << u"elsewhere"_s;
    QTest::newRow("Esc") << u"esc"_s;
}

void TestMoviePlayerWindow::closesByMenuByDoubleClickAnywhereAndByEsc() {
    QFETCH(QString, how);
    QPointer<MoviePlayerWindow> player = open();
    QVERIFY(player);
    // The action named N1 is the menu's close entry.
    if (how == u"menu"_s)
        player->findChild<QAction*>(u"N1"_s)->trigger();
    else if (how == u"movie"_s)
        QTest::mouseDClick(player->view(), Qt::LeftButton);
    else if (how == u"elsewhere"_s)
        QTest::mouseDClick(&m_main, Qt::LeftButton);
    else
        QTest::keyClick(player, Qt::Key_Escape);
    // Uses the default qWaitFor timeout of 5 s.
    QVERIFY(QTest::qWaitFor([&] { return player.isNull(); }));
    QCOMPARE(MoviePlayerWindow::current(), nullptr);
}

void TestMoviePlayerWindow::rightPressesReachNoWindowWhileOpen() {
    // Resets the counters, because the double clicks in the earlier test also counted as left
    // presses.
    m_main.rightPresses = m_main.leftPresses = 0;
    QPointer<MoviePlayerWindow> player = open();
    QVERIFY(player);
    QTest::mousePress(&m_main, Qt::RightButton);
    QTest::mouseRelease(&m_main, Qt::RightButton);
    QTest::mousePress(&m_main, Qt::LeftButton);
    QTest::mouseRelease(&m_main, Qt::LeftButton);
    // While the player is open, right presses are swallowed but left presses still arrive.
    QCOMPARE(m_main.rightPresses, 0);
    QCOMPARE(m_main.leftPresses, 1);
    player->close();
    QVERIFY(QTest::qWaitFor([&] { return player.isNull(); }));
    QTest::mousePress(&m_main, Qt::RightButton);
    // Once the player is gone, right presses reach the window again, so the blocking lasts only as
    // long as the player.
    QCOMPARE(m_main.rightPresses, 1);
}

void TestMoviePlayerWindow::atMostOnePlayer() {
    QPointer<MoviePlayerWindow> first = open();
    QPointer<MoviePlayerWindow> second = open();
    // Opening a second player creates a new window rather than returning the first one.
    QVERIFY(first != second && second);
    // The first player is then destroyed, and current() points to the second.
    QVERIFY(QTest::qWaitFor([&] { return first.isNull(); }));
    QCOMPARE(MoviePlayerWindow::current(), second.data());
    second->close();
}

void TestMoviePlayerWindow::refusedFileShowsWhy_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("compressed") << QByteArray("CWS\x0A\x10\x00\x00\x00xxxxxxxx", 16) << u"压缩"_s;
    QTest::newRow("a text file") << QByteArray("hello, this is not a movie") << u"不是Flash动画文件"_s;
    QTest::newRow("missing") << QByteArray() << u"无法打开"_s;
}

void TestMoviePlayerWindow::refusedFileShowsWhy() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(u"refused.swf"_s);
    // Each row reuses the same path, so the file from the previous row has to go.
    QFile::remove(path);
    // Empty content writes no file, which gives the missing-file case.
    if (!content.isEmpty())
        tarvolin::test::writeFile(path, content);
    QString shown;
    // play shows a modal message box and blocks until it is dismissed; this timer fires every 10
    // ms inside that box's event loop, saves the box's text and accepts it, so play can return.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(10);
    QCOMPARE(MoviePlayerWindow::play(path, &m_main), nullptr);
    // The message must give both the reason and the file name.
    QVERIFY2(shown.contains(message) && shown.contains(u"refused.swf"_s), qPrintable(shown));
    QCOMPARE(MoviePlayerWindow::current(), nullptr);
}

QTEST_MAIN(TestMoviePlayerWindow)
#include "tst_movieplayerwindow.moc"
