// Comparing photos side by side, driven offscreen through the window's named parts on real photo
// files and a real selection database.
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "data/ProgramFolder.h"
#include "data/SelectionStore.h"
#include "viewer/ComparePane.h"
#include "viewer/CompareWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::viewer;

namespace {

// Milliseconds allowed for decoding and the other waits in the QTRY checks.
constexpr int Timeout = 30000;

// A customer folder with photos copied from the fixtures ("name=fixture") and its session.
class Folder {
public:
    // Before '=', an entry names the copy in the customer folder, which also becomes a key; after
    // it, the fixture photo to copy. The session is built from the program fixture's selection
    // template and then loads the folder.
    explicit Folder(const QStringList& photos) {
        m_folder = m_dir.filePath(u"13901234567-张小丽"_s);
        QDir().mkpath(m_folder);
        for (const QString& entry : photos) {
            QFile::copy(QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s + entry.section(u'=', 1),
                        QDir(m_folder).filePath(entry.section(u'=', 0, 0)));
            m_keys << entry.section(u'=', 0, 0);
        }
        m_session =
            std::make_unique<browse::CustomerSession>(m_program.file(data::ProgramFolder::SelectionTemplate));
        m_session->load(m_folder, false);
    }

    browse::CustomerSession& session() { return *m_session; }
    const QStringList& keys() const { return m_keys; }
    // Asks the session's store whether the photo is chosen.
    bool isChosen(const QString& key) { return m_session->store().isChosen(key); }

private:
    // These are declared before m_session, and members are destroyed in reverse order. The folders
    // therefore outlive the session that uses them.
    QTemporaryDir m_dir;
    test::ProgramFolderFixture m_program;
    QString m_folder;
    QStringList m_keys;
    std::unique_ptr<browse::CustomerSession> m_session;
};

// Two shots of one size, one of them stored turned.
const QStringList TwoShots{u"a.jpg=Landscape_1.jpg"_s, u"b.jpg=Landscape_6.jpg"_s};

// Sends a wheel event at the given point with a vertical angle delta. At 120 per notch, 720 is six
// notches forward and -2400 is twenty back.
void wheel(QWidget* pane, const QPointF& position, int delta) {
    QWheelEvent event(position, pane->mapToGlobal(position), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &event);
}

// How much larger than fitted a pane shows its photo.
qreal zoomOf(const ComparePane* pane) {
    // The fitted width is the shown width times fitScale, so a fitted photo gives exactly 1.
    return pane->pictureRect().width() / (pane->shownSize().width() * pane->fitScale());
}

// Shows the window and waits until every pane has its picture, allowing up to Timeout for each.
void openAndWait(CompareWindow& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const ComparePane* pane : window.panes())
        QTRY_VERIFY_WITH_TIMEOUT(pane->hasPicture(), Timeout);
}

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showsThePhotosSideBySide_data();
    void showsThePhotosSideBySide();
    void zoomAndPanMoveAllPhotosTogether_data();
    void zoomAndPanMoveAllPhotosTogether();
    void pressShowsActualSizeUntilReleased();
    void choosingActsOnThePhotoUnderThePointer_data();
    void choosingActsOnThePhotoUnderThePointer();
    void escapeCloses();
};

void CompareWindowTest::showsThePhotosSideBySide_data() {
    QTest::addColumn<QStringList>("photos");
    QTest::addColumn<int>("rows");
    QTest::newRow("two") << TwoShots << 1;
    // Three photos still fit one row; four make two.
    QTest::newRow("three") << (TwoShots + QStringList{u"c.jpg=hopper.jpg"_s}) << 1;
    QTest::newRow("four") << (TwoShots + QStringList{u"c.jpg=hopper.jpg"_s, u"d.jpg=flower.jpg"_s}) << 2;
}

void CompareWindowTest::showsThePhotosSideBySide() {
    QFETCH(QStringList, photos);
    QFETCH(int, rows);
    Folder folder(photos);
    // b.jpg is chosen, so only its caption should carry more than its key.
    folder.session().choose({u"b.jpg"_s});
    CompareWindow window(folder.session(), folder.keys());
    QCOMPARE(window.objectName(), u"TFormCompare"_s);
    openAndWait(window);
    QCOMPARE(window.panes().size(), photos.size());
    // Counting the distinct pane tops gives the number of rows.
    QSet<int> tops;
    for (const ComparePane* pane : window.panes()) {
        tops << pane->y();
        // Fitted: the whole photo inside its pane, touching two of its sides.
        const QRectF picture = pane->pictureRect();
        // Half a pixel of slack allows for rounding in the fitted rectangle.
        QVERIFY(QRectF(pane->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(picture));
        QVERIFY(qAbs(picture.width() - pane->width()) < 1 || qAbs(picture.height() - pane->height()) < 1);
        QVERIFY(pane->caption().startsWith(pane->photoKey()));
        // Only the chosen photo's caption may differ from its bare key.
        QCOMPARE(pane->caption() != pane->photoKey(), pane->photoKey() == u"b.jpg"_s);
    }
    QCOMPARE(tops.size(), rows);
    // Landscape_6 is stored upright by its orientation tag: it shows wide, as Landscape_1.
    QCOMPARE(window.panes()[1]->shownSize(), QSize(1800, 1200));
}

void CompareWindowTest::zoomAndPanMoveAllPhotosTogether_data() {
    QTest::addColumn<int>("pointed");
    QTest::newRow("over the left photo") << 0;
    QTest::newRow("over the right photo") << 1;
}

void CompareWindowTest::zoomAndPanMoveAllPhotosTogether() {
    QFETCH(int, pointed);
    Folder folder(TwoShots);
    CompareWindow window(folder.session(), folder.keys());
    openAndWait(window);
    ComparePane* pane = window.panes()[pointed];
    ComparePane* other = window.panes()[1 - pointed];
    // Near the middle, where the enlarged photo covers its pane all round.
    const QPointF position(pane->width() * 0.45, pane->height() * 0.5 + 5);
    // The photo point under the pointer, taken at the current zoom and centre before the wheel
    // turns.
    const QPointF point = pane->photoPointAt(position, window.zoom(), window.centre());

    wheel(pane, position, 720);
    QVERIFY(window.zoom() > 3);
    QVERIFY(qAbs(zoomOf(pane) - window.zoom()) < 1e-6);
    QVERIFY(qAbs(zoomOf(other) - window.zoom()) < 1e-6);
    // The point under the pointer stays there; the other photo shows the same part of itself.
    const QPointF still = pane->photoPointAt(position, window.zoom(), window.centre());
    QVERIFY(qAbs(still.x() - point.x()) < 1e-6 && qAbs(still.y() - point.y()) < 1e-6);
    // Both photos share a size and a zoom, so their pictures share a top-left corner.
    QCOMPARE(other->pictureRect().topLeft(), pane->pictureRect().topLeft());

    // A drag moves both.
    const QPointF before = other->pictureRect().topLeft();
    QTest::mousePress(pane, Qt::LeftButton, {}, position.toPoint());
    QTest::mouseMove(pane, (position + QPointF(-40, -25)).toPoint());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, (position + QPointF(-40, -25)).toPoint());
    // The other pane moves by exactly the drag: 40 left and 25 up.
    QCOMPARE(other->pictureRect().topLeft(), before + QPointF(-40, -25));
    QCOMPARE(pane->pictureRect().topLeft(), other->pictureRect().topLeft());

    // Back towards the user: fitted again, both.
    wheel(other, position, -2400);
    QCOMPARE(window.zoom(), 1.0);
    QVERIFY(qAbs(zoomOf(pane) - 1) < 1e-6 && qAbs(zoomOf(other) - 1) < 1e-6);
}

void CompareWindowTest::pressShowsActualSizeUntilReleased() {
    Folder folder(TwoShots);
    CompareWindow window(folder.session(), folder.keys());
    openAndWait(window);
    ComparePane* pane = window.panes()[0];
    // A quarter of the way into the left pane, at half its height.
    const QPoint position(pane->width() / 4, pane->height() / 2);
    QTest::mousePress(pane, Qt::LeftButton, {}, position);
    // One photo pixel on one device pixel, in both.
    const qreal ratio = pane->devicePixelRatioF();
    // 1800 is the fixtures' shown width, so each picture's width in device pixels must equal it.
    QVERIFY(qAbs(pane->pictureRect().width() * ratio - 1800) < 1);
    QVERIFY(qAbs(window.panes()[1]->pictureRect().width() * ratio - 1800) < 1);
    // Full-resolution decoding for both panes finishes while the button is still held.
    QTRY_VERIFY_WITH_TIMEOUT(window.isComplete(), Timeout);
    QVERIFY(pane->hasFull() && window.panes()[1]->hasFull());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, position);
    // Releasing the button returns the window to fitted.
    QCOMPARE(window.zoom(), 1.0);
}

void CompareWindowTest::choosingActsOnThePhotoUnderThePointer_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("keys") << false;
    QTest::newRow("menu") << true;
}

void CompareWindowTest::choosingActsOnThePhotoUnderThePointer() {
    QFETCH(bool, byMenu);
    Folder folder(TwoShots);
    CompareWindow window(folder.session(), folder.keys());
    openAndWait(window);
    QUndoStack* undo = folder.session().undoStack();
    ComparePane* right = window.panes()[1];
    // The pointer rests over the right pane, which shows b.jpg, so the actions must act on b.
    QTest::mouseMove(right, QPoint(right->width() / 2, right->height() / 2));
    auto* menu = window.findChild<QMenu*>(u"compareMenu"_s);
    // Acts either by clicking the key on the window or through the context menu opened over the
    // right pane. In the menu case it finds the item by object name, hides the menu, then triggers
    // the item.
    const auto act = [&](const char* item, Qt::Key key) {
        if (!byMenu) {
            QTest::keyClick(&window, key);
            return;
        }
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), right->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(right, &event);
        QTRY_VERIFY(menu->isVisible());
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
        QVERIFY(action->isEnabled());
        menu->hide();
        action->trigger();
    };

    // Return chooses b.jpg alone and adds one undo step. The right caption changes while the left
    // keeps its bare key.
    act("N7", Qt::Key_Return);
    QVERIFY(folder.isChosen(u"b.jpg"_s));
    QVERIFY(!folder.isChosen(u"a.jpg"_s));
    QCOMPARE(undo->count(), 1);
    QVERIFY(right->caption() != u"b.jpg"_s);
    QCOMPARE(window.panes()[0]->caption(), u"a.jpg"_s);

    // Delete unchooses b.jpg and adds a second undo step.
    act("N8", Qt::Key_Delete);
    QVERIFY(!folder.isChosen(u"b.jpg"_s));
    QCOMPARE(undo->count(), 2);

    // What the main window's Ctrl+Z runs.
    folder.session().undo();
    QVERIFY(folder.isChosen(u"b.jpg"_s));
    // The second undo reverts the choosing, so nothing is chosen and the caption is the bare key
    // again.
    folder.session().undo();
    QVERIFY(!folder.isChosen(u"b.jpg"_s));
    QVERIFY(!folder.isChosen(u"a.jpg"_s));
    QCOMPARE(right->caption(), u"b.jpg"_s);
}

void CompareWindowTest::escapeCloses() {
    Folder folder(TwoShots);
    CompareWindow window(folder.session(), folder.keys());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Escape hides the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(CompareWindowTest)
#include "tst_comparewindow.moc"
