// The full-screen viewer as the customer meets it, driven offscreen through its named controls on
// real photo files and a real selection database.
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "browse/JpegDecoder.h"
#include "browse/PhotoListModel.h"
#include "browse/PhotoPlacement.h"
#include "browse/ThumbnailGrid.h"
#include "browse/ThumbnailLoader.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "viewer/ActualSizeView.h"
#include "viewer/FittedView.h"
#include "viewer/PhotoWriteQueue.h"
#include "viewer/ShowViewer.h"
#include "viewer/ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::viewer;

namespace {

// Runs ViewerWindow end to end on the offscreen platform, with a 1600x900 screen set up in main so
// that fitted and actual-size geometry can be checked in pixels. Each test builds a Folder of
// copied fixture photos with its CustomerSession and opens a window through the ViewerOptions the
// Folder supplies. The tests drive the window with key clicks, wheel events, mouse moves and menu
// actions found by object name. Message boxes and showViewer run their own event loops, so
// ModalWatcher and zero-delay timers act from inside them. Decodes arrive later, so tests wait on
// isSharp before looking at pictures, then read results back from the database, the undo stack,
// the files and the override cursor.
constexpr int Timeout = 30000;

// The exact text the information box must show when stepping past the last photo; it is compared
// with ModalWatcher::text.
const QString LastPhotoMessage =
    u"已经到了最后一张照片了！按Backspace键或者鼠标滚轮浏览上一张照片。如果想关闭该窗口，请双击图片。"_s;
const QString FirstPhotoMessage =
    u"已经到了第一张图片了！按空格键或者鼠标滚轮浏览下一张照片，如果想关闭该窗口，请双击图片。"_s;

QString fixture(const QString& name) {
    return QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s + name;
}

// Handles the next modal window that opens while it lives (message boxes run their own event
// loop, so the test acts from inside it).
class ModalWatcher {
public:
    // m_previous records any modal already open at construction, so the watcher reacts only to a
    // new one.
    explicit ModalWatcher(std::function<void(QWidget*)> handle = {})
        : m_previous(QApplication::activeModalWidget()) {
        // Polls every 5 ms. The timer keeps firing inside the message box's own event loop.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, handle = std::move(handle)] {
            QWidget* modal = QApplication::activeModalWidget();
            // Ignores the case of no modal, the modal that was already there, and a modal not yet
            // shown.
            if (!modal || modal == m_previous || !modal->isVisible())
                return;
            // Stopping first means only the first new modal is handled, even if the handler opens
            // another.
            m_timer.stop();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                m_text = box->text();
                m_icon = box->icon();
                // Without a handler, a message box is closed with Ok so that the step that opened
                // it can return; with a handler, the handler decides.
                if (!handle)
                    box->button(QMessageBox::Ok)->click();
            }
            if (handle)
                handle(modal);
        });
        m_timer.start();
    }

    // Stays empty when no box appeared, so tests compare it with QString() to show that no message
    // came.
    QString text() const { return m_text; }
    QMessageBox::Icon icon() const { return m_icon; }

private:
    QTimer m_timer;
    QWidget* m_previous;
    QString m_text;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
};

template <typename T> T* child(QWidget* window, const QString& name) {
    // findChild searches the whole subtree, not just direct children.
    auto* widget = window->findChild<T*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

QAction* item(QWidget* window, const char* name) {
    // Menu actions are looked up by object name under the context menu named pp1.
    return child<QMenu>(window, u"pp1"_s)->findChild<QAction*>(QString::fromLatin1(name));
}

// One customer folder: photo files copied from the fixtures under the given names, its selection
// database, an undo stack, and the viewer's context on them.
class Folder {
public:
    // Each entry is "name=fixture", or "name=" for a file that is no photo.
    explicit Folder(const QStringList& photos, bool withPointers = true) {
        m_folder = m_dir.filePath(u"13901234567-张小丽"_s);
        QDir().mkpath(m_folder);
        for (const QString& entry : photos) {
            // The text before the first '=' is the file name and everything after it is the
            // fixture, so an entry such as "b.jpg=" gives an empty source.
            const QString name = entry.section(u'=', 0, 0);
            const QString source = entry.section(u'=', 1);
            const QString target = QDir(m_folder).filePath(name);
            if (source.isEmpty())
                test::writeFile(target, "this is no photo");
            else
                QFile::copy(fixture(source), target);
            m_keys << name;
        }
        m_session =
            std::make_unique<browse::CustomerSession>(m_program.file(data::ProgramFolder::SelectionTemplate));
        m_session->load(m_folder, false);
        // The viewer steps through the grid order as given, files or not.
        m_session->setGridOrder(m_keys);
        // Counts each marksChanged emission; the undo test checks this count.
        QObject::connect(m_session.get(), &browse::CustomerSession::marksChanged, [this] { ++refreshes; });
        // With withPointers false, the program folder gets no cursor files.
        if (withPointers) {
            for (const QString& pointer : {u"find.cur"_s, u"3dgarro.cur"_s})
                QFile::copy(QString::fromUtf8(TARVOLIN_RESOURCES_DIR) + u'/' + pointer,
                            m_program.file(pointer));
        }
    }

    ViewerOptions options() {
        // Both callbacks capture this, so the Folder must outlive every window built from these
        // options. The first records requirement requests; the second returns the image stored in
        // thumbnails for a path, or a null image.
        return ViewerOptions{
            [this](QWidget* parent, const QString& key) { requested << std::make_pair(parent, key); },
            [this](const QString& path) { return thumbnails.value(path); },
            m_program.path(),
        };
    }

    QString path(const QString& name) const { return QDir(m_folder).filePath(name); }
    browse::CustomerSession& session() { return *m_session; }
    const QStringList& keys() const { return m_keys; }
    data::Connection& db() { return m_session->selection(); }
    data::SelectionStore& store() { return m_session->store(); }
    QUndoStack& undo() { return *m_session->undoStack(); }

    void addComment(const QString& photo, const QString& text) {
        // Appends a row to the miaoshu table, with the photo key in pic and the text in miaoshu.
        data::Query table(m_session->selection(), u"select * from miaoshu"_s);
        table.open();
        table.append();
        table.setText(u"pic"_s, photo);
        table.setText(u"miaoshu"_s, text);
        table.post();
    }

    QStringList comments(const QString& photo) {
        // Ordered by id, so texts come back in the order they were added.
        data::Query table(m_session->selection(), u"select * from miaoshu where pic=:a order by id"_s);
        table.setParam(u"a"_s, photo);
        table.open();
        QStringList texts;
        for (; !table.atEnd(); table.next())
            texts << table.text(u"miaoshu"_s);
        return texts;
    }

    QList<std::pair<QWidget*, QString>> requested;
    int refreshes = 0;
    QHash<QString, QImage> thumbnails;

private:
    QTemporaryDir m_dir;
    test::ProgramFolderFixture m_program;
    QString m_folder;
    QStringList m_keys;
    // Declared last, so it is destroyed first: the session closes before m_program and m_dir
    // remove their folders.
    std::unique_ptr<browse::CustomerSession> m_session;
};

// A landscape, a portrait and a square photo, in that grid order.
const QStringList ThreePhotos{u"a.jpg=Landscape_1.jpg"_s, u"b.jpg=Portrait_8.jpg"_s, u"c.jpg=hopper.jpg"_s};

enum class Step { Space, Backspace, WheelTowards, WheelAway, SmallWheelTowards };

void step(QWidget* window, Step how) {
    auto* view = child<FittedView>(window, u"en2"_s);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    const auto wheel = [&](int delta) {
        // Only a vertical angle delta is sent; the pixel delta stays empty.
        QWheelEvent event(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    switch (how) {
    case Step::Space:
        QTest::keyClick(view, Qt::Key_Space);
        break;
    case Step::Backspace:
        QTest::keyClick(view, Qt::Key_Backspace);
        break;
    case Step::WheelTowards:
        // A negative delta (towards the user) steps forward and a positive one steps back.
        wheel(-120);
        break;
    case Step::WheelAway:
        wheel(120);
        break;
    case Step::SmallWheelTowards:
        // -15 is an eighth of a notch, and still steps one whole photo.
        wheel(-15);
        break;
    }
}

// Typing as a Chinese input method does: committed text, with spaces from the space bar.
void type(QWidget* box, const QString& text) {
    const QStringList words = text.split(u' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        // A real space key between words, so a test can check that a space typed in the box stays
        // text.
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Space);
        // Each word arrives as a committed input-method string, not as key presses.
        QInputMethodEvent commit;
        commit.setCommitString(words[i]);
        QApplication::sendEvent(box, &commit);
    }
}

QString caption(QWidget* window) {
    return child<QLabel>(window, u"Label300"_s)->text();
}

} // namespace

Q_DECLARE_METATYPE(Step)

class ViewerWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void opensFullScreenOnBlackWithItsParts();
    void missingPointerFilesGiveTheDefaultPointer();
    void captionNamesPositionCommentAndPhoto_data();
    void captionNamesPositionCommentAndPhoto();
    void stepsAndEndMessages_data();
    void stepsAndEndMessages();
    void slideShowGoesOnWithTheFirst_data();
    void slideShowGoesOnWithTheFirst();
    void chooseAndDropAreUndoSteps();
    void menuItemsFollowTheChoice_data();
    void menuItemsFollowTheChoice();
    void addRequirementIsForThePhotoOnScreen();
    void commentHelpIsAPlainMessage();
    void savingACommentStoresItAndShowsNextTime_data();
    void savingACommentStoresItAndShowsNextTime();
    void closingThePanelDropsTheText();
    void pressShowsActualSizeAroundThePoint_data();
    void pressShowsActualSizeAroundThePoint();
    void thumbnailStandsInUntilTheDecode();
    void unreadablePhotoShowsANoteAndTheIndexMovesOn();
    void closes_data();
    void closes();
    void gridSelectsThePhotoTheViewerEndedOn();
    void cropHidesTheViewerAndShowsTheCroppedPhoto();
    void turnsAndFlipsShowAtOnceAndReachTheFile_data();
    void turnsAndFlipsShowAtOnceAndReachTheFile();
    void failedWriteShowsANoteAndLeavesTheFile();
    void gridThumbnailFollowsTheWrittenTurn();
};

void ViewerWindowTest::initTestCase() {
    QApplication::setApplicationDisplayName(u"Tarvolin 4.0"_s);
}

void ViewerWindowTest::opensFullScreenOnBlackWithItsParts() {
    Folder folder(ThreePhotos);
    ViewerOptions context = folder.options();
    {
        // The inner scope destroys the window before the cursor check below.
        ViewerWindow window(folder.session(), context, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(window.objectName(), u"TFormNewMax"_s);
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        // Full screen on the 1600x900 screen configured in main.
        QCOMPARE(window.geometry(), window.screen()->geometry());
        QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::black));
        auto* fitted = child<FittedView>(&window, u"en2"_s);
        auto* actual = child<ActualSizeView>(&window, u"en1"_s);
        QVERIFY(fitted->isVisible());
        QVERIFY(!actual->isVisible());
        QCOMPARE(fitted->geometry(), window.rect());
        QCOMPARE(actual->geometry(), window.rect());

        auto* label = child<QLabel>(&window, u"Label300"_s);
        QCOMPARE(label->parentWidget(), fitted);
        QCOMPARE(label->font().pixelSize(), 12);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(128, 255, 0));
        QCOMPARE(label->y(), 6);

        auto* panel = child<QWidget>(&window, u"Panel1"_s);
        QVERIFY(!panel->isVisible());
        // The panel takes the bottom 169 pixels: at 1600x900 it starts at y 731.
        QCOMPARE(panel->geometry(), QRect(0, window.height() - 169, window.width(), 169));
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(230, 230, 230));
        QVERIFY(child<QPlainTextEdit>(&window, u"DBMemo1"_s));
        QCOMPARE(child<QPushButton>(&window, u"BitBtn1"_s)->text(), u"保存"_s);
        QCOMPARE(child<QPushButton>(&window, u"Button4"_s)->text(), u"关闭"_s);

        auto* timer = child<QTimer>(&window, u"Timer1"_s);
        // A 1500 ms interval, idle until the slideshow is started.
        QCOMPARE(timer->interval(), 1500);
        QVERIFY(!timer->isActive());

        // The photo, fitted with its proportions, in place of nothing.
        QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);
        // Landscape_1 fitted to 1350x900 and centred: (1600 - 1350) / 2 = 125.
        QCOMPARE(fitted->pictureRect(), QRectF(125, 0, 1350, 900));

        // The pointer over the photo comes from find.cur.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
        QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(12, 12));
    }
    // Closed: the application's pointer is back to the default.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void ViewerWindowTest::missingPointerFilesGiveTheDefaultPointer() {
    Folder folder(ThreePhotos, false);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With no cursor files, the override cursor is an arrow, and it stays one over the panel.
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    // y 895 lies in the bottom ten pixels, which opens the panel.
    QTest::mouseMove(child<QWidget>(&window, u"en2"_s), QPoint(400, 895));
    QVERIFY(child<QWidget>(&window, u"Panel1"_s)->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
}

void ViewerWindowTest::captionNamesPositionCommentAndPhoto_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("commented");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first, no comment") << 0 << false << u"1/3 a.jpg"_s;
    QTest::newRow("first, comment") << 0 << true << u"1/3 有点评 a.jpg"_s;
    QTest::newRow("middle, comment") << 1 << true << u"2/3 有点评 b.jpg"_s;
    QTest::newRow("last, no comment") << 2 << false << u"3/3 c.jpg"_s;
    QTest::newRow("last, comment") << 2 << true << u"3/3 有点评 c.jpg"_s;
}

void ViewerWindowTest::captionNamesPositionCommentAndPhoto() {
    QFETCH(int, row);
    QFETCH(bool, commented);
    QFETCH(QString, expected);
    Folder folder(ThreePhotos);
    // A comment on a photo outside the grid must not mark a, b or c.
    folder.addComment(u"other.jpg"_s, u"别的照片"_s);
    if (commented)
        folder.addComment(folder.keys()[row], QString());
    ViewerOptions context = folder.options();
    // The caption is built at construction, without showing the window.
    ViewerWindow window(folder.session(), context, row);
    QCOMPARE(caption(&window), expected);
    QCOMPARE(window.currentIndex(), row);
}

void ViewerWindowTest::stepsAndEndMessages_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<Step>("how");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("message");
    QTest::newRow("space") << 0 << Step::Space << 1 << QString();
    QTest::newRow("wheel towards the user") << 1 << Step::WheelTowards << 2 << QString();
    QTest::newRow("any wheel step is one photo") << 0 << Step::SmallWheelTowards << 1 << QString();
    QTest::newRow("backspace") << 2 << Step::Backspace << 1 << QString();
    QTest::newRow("wheel away") << 1 << Step::WheelAway << 0 << QString();
    QTest::newRow("space on the last") << 2 << Step::Space << 2 << LastPhotoMessage;
    QTest::newRow("wheel on the last") << 2 << Step::WheelTowards << 2 << LastPhotoMessage;
    QTest::newRow("backspace on the first") << 0 << Step::Backspace << 0 << FirstPhotoMessage;
    QTest::newRow("wheel on the first") << 0 << Step::WheelAway << 0 << FirstPhotoMessage;
}

void ViewerWindowTest::stepsAndEndMessages() {
    QFETCH(int, start);
    QFETCH(Step, how);
    QFETCH(int, expected);
    QFETCH(QString, message);
    Folder folder(ThreePhotos);
    // Only b has a comment, so only b's caption carries the marker.
    folder.addComment(u"b.jpg"_s, u"侧光"_s);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, start);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The watcher is created before the step, because an end message opens modally inside the
    // step.
    ModalWatcher watcher;
    step(&window, how);
    QCOMPARE(watcher.text(), message);
    if (!message.isEmpty())
        QCOMPARE(watcher.icon(), QMessageBox::Information);
    QCOMPARE(window.currentIndex(), expected);
    const QString name = folder.keys()[expected];
    QCOMPARE(caption(&window),
             u"%1/3%2 %3"_s.arg(expected + 1).arg(name == u"b.jpg"_s ? u" 有点评"_s : QString(), name));
    // The photo on screen is the one the caption names.
    QTRY_VERIFY_WITH_TIMEOUT(child<FittedView>(&window, u"en2"_s)->isSharp(), Timeout);
    const QSizeF fitted = child<FittedView>(&window, u"en2"_s)->pictureRect().size();
    // Only a.jpg is wider than tall: Portrait_8 is shown upright and hopper is square.
    QCOMPARE(fitted.width() > fitted.height(), name == u"a.jpg"_s);
}

void ViewerWindowTest::slideShowGoesOnWithTheFirst_data() {
    QTest::addColumn<QStringList>("photos");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("shown");
    // Starting on the last of two photos, the first tick wraps to the first: 0, 1, 0, 1.
    QTest::newRow("two photos, from the last")
        << QStringList{u"a.jpg=hopper.jpg"_s, u"b.jpg=flower.jpg"_s} << 1 << QList<int>{0, 1, 0, 1};
    QTest::newRow("one photo") << QStringList{u"a.jpg=hopper.jpg"_s} << 0 << QList<int>{0, 0, 0};
}

void ViewerWindowTest::slideShowGoesOnWithTheFirst() {
    QFETCH(QStringList, photos);
    QFETCH(int, start);
    QFETCH(QList<int>, shown);
    Folder folder(photos);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, start);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* timer = child<QTimer>(&window, u"Timer1"_s);
    QList<int> seen;
    QStringList captions;
    connect(timer, &QTimer::timeout, &window, [&] {
        seen << window.currentIndex();
        captions << caption(&window);
        // A comment written meanwhile shows at the next tick: every tick shows the photo afresh.
        if (seen.size() == 1)
            folder.addComment(u"a.jpg"_s, u"好"_s);
    });
    item(&window, "N13")->trigger();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1500);
    // The interval is shortened only after checking that it was 1500.
    timer->setInterval(10); // the test need not wait a second and a half per photo
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= shown.size(), Timeout);
    item(&window, "N15")->trigger();
    QVERIFY(!timer->isActive());
    QCOMPARE(seen.mid(0, shown.size()), shown);
    QCOMPARE(captions.first().contains(u"有点评"_s), false);
    // The last caption is either a.jpg, now carrying the comment added after tick one, or b.jpg as
    // 2/2.
    QVERIFY(captions.last().startsWith(u"1/%1 有点评"_s.arg(photos.size())) ||
            captions.last().startsWith(u"2/2 "_s));

    // Stopped: nothing moves any more, and keys act on the photo on screen.
    const int stoppedAt = window.currentIndex();
    QTest::qWait(50);
    QCOMPARE(window.currentIndex(), stoppedAt);
    ModalWatcher watcher;
    step(&window, Step::Backspace);
    // After stopping, Backspace steps back one photo, or on the first photo shows
    // FirstPhotoMessage and stays.
    QCOMPARE(window.currentIndex(), stoppedAt == 0 ? 0 : stoppedAt - 1);
    QCOMPARE(watcher.text(), stoppedAt == 0 ? FirstPhotoMessage : QString());
}

void ViewerWindowTest::chooseAndDropAreUndoSteps() {
    Folder folder(ThreePhotos);
    // b has two requirement rows.
    {
        data::Query pic(folder.db(), u"select * from pic"_s);
        pic.open();
        for (const QString& category : {u"相册"_s, u"放大"_s}) {
            pic.append();
            pic.setText(u"fname"_s, u"b.jpg"_s);
            pic.setText(u"dalei"_s, category);
            pic.setText(u"yongtu"_s, category + u"  数量：1  尺寸：8寸"_s);
            pic.post();
        }
    }
    // A copy of b's rows, to compare once undo restores them.
    const std::vector<data::PicRow> rowsOfB = folder.store().rowsOf(u"b.jpg"_s);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);

    item(&window, "N7")->trigger();
    QVERIFY(folder.store().isChosen(u"a.jpg"_s));
    // Choosing a photo with no rows gives it exactly one row.
    QCOMPARE(folder.store().rowsOf(u"a.jpg"_s).size(), size_t(1));
    QCOMPARE(folder.undo().count(), 1);
    QCOMPARE(folder.undo().undoText(), u"选中该片"_s);
    // One marksChanged emission per change.
    QCOMPARE(folder.refreshes, 1);

    step(&window, Step::Space);
    item(&window, "N8")->trigger();
    QVERIFY(folder.store().rowsOf(u"b.jpg"_s).empty()); // requirement rows go too
    QCOMPARE(folder.undo().undoText(), u"不要该片"_s);

    folder.undo().undo();
    // Undo restores exactly the rows that were dropped.
    QCOMPARE(folder.store().rowsOf(u"b.jpg"_s), rowsOfB);
    folder.undo().undo();
    QVERIFY(!folder.store().isChosen(u"a.jpg"_s));
    folder.undo().redo();
    folder.undo().redo();
    QVERIFY(folder.store().isChosen(u"a.jpg"_s));
    QVERIFY(folder.store().rowsOf(u"b.jpg"_s).empty());
    // Two actions, two undos and two redos give at least six refreshes.
    QVERIFY(folder.refreshes >= 6);
}

void ViewerWindowTest::menuItemsFollowTheChoice_data() {
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("pressedOn");
    QTest::newRow("not chosen, on the photo") << false << u"en2"_s;
    QTest::newRow("chosen, on the photo") << true << u"en2"_s;
    QTest::newRow("chosen, on the comment box") << true << u"DBMemo1"_s;
    QTest::newRow("not chosen, on the panel's button") << false << u"BitBtn1"_s;
}

void ViewerWindowTest::menuItemsFollowTheChoice() {
    QFETCH(bool, chosen);
    QFETCH(QString, pressedOn);
    Folder folder(ThreePhotos);
    if (chosen)
        folder.session().choose({u"b.jpg"_s});
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (pressedOn != u"en2"_s)
        QTest::mouseMove(child<QWidget>(&window, u"en2"_s), QPoint(400, 895));
    // Turning needs the decoded photo.
    QTRY_VERIFY_WITH_TIMEOUT(child<FittedView>(&window, u"en2"_s)->isSharp(), Timeout);

    auto* menu = child<QMenu>(&window, u"pp1"_s);
    // A right press opens the menu; the release comes after it is open.
    QTest::mousePress(child<QWidget>(&window, pressedOn), Qt::RightButton, {}, QPoint(5, 5));
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseRelease(child<QWidget>(&window, pressedOn), Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(item(&window, "N7")->isEnabled(), !chosen);
    QCOMPARE(item(&window, "N8")->isEnabled(), chosen);

    QStringList items;
    for (const QAction* action : menu->actions()) {
        items << (action->isSeparator() ? u"-"_s
                                        : action->objectName() + u' ' + action->text() +
                                              (action->isEnabled() ? QString() : u" (disabled)"_s));
    }
    const QString chooseState = chosen ? u" (disabled)"_s : QString();
    const QString dropState = chosen ? QString() : u" (disabled)"_s;
    // Separators are listed as "-". N9 is disabled because options() sets no crop callback; the
    // crop test sets one and finds it enabled.
    QCOMPARE(items,
             (QStringList{u"N7 选中该片"_s + chooseState, u"N8 不要该片"_s + dropState, u"-"_s,
                          u"N16 添加制作要求"_s, u"-"_s, u"N901 顺时针旋转"_s, u"N1801 逆时针旋转"_s, u"-"_s,
                          u"N1 水平翻转"_s, u"N2 垂直翻转"_s, u"-"_s, u"N9 裁减照片 (disabled)"_s, u"-"_s,
                          u"N13 幻灯片播放"_s, u"N15 停止幻灯片播放"_s, u"-"_s, u"N11 摄影师点评"_s, u"-"_s,
                          u"N5 关闭"_s}));
    menu->hide();
    // Choosing from the viewer never gives a photo a second row.
    item(&window, "N7")->setEnabled(true);
    item(&window, "N7")->trigger();
    QCOMPARE(folder.store().rowsOf(u"b.jpg"_s).size(), size_t(1));
}

void ViewerWindowTest::addRequirementIsForThePhotoOnScreen() {
    Folder folder(ThreePhotos);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);
    // Two steps from index 0 reach c.jpg, so the request must name c.
    step(&window, Step::Space);
    step(&window, Step::Space);
    item(&window, "N16")->trigger();
    QCOMPARE(folder.requested.size(), 1);
    // The viewer window itself is passed as the parent.
    QCOMPARE(folder.requested.first().first, &window);
    QCOMPARE(folder.requested.first().second, u"c.jpg"_s);
}

void ViewerWindowTest::commentHelpIsAPlainMessage() {
    Folder folder(ThreePhotos);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);
    ModalWatcher watcher;
    item(&window, "N11")->trigger();
    QCOMPARE(watcher.text(), u"把鼠标移动到照片最底下会弹出摄影师对该照片的拍摄点评，引导客户欣赏照片。"_s);
    // No icon, unlike the Information icon on the end-of-photos messages.
    QCOMPARE(watcher.icon(), QMessageBox::NoIcon);
}

void ViewerWindowTest::savingACommentStoresItAndShowsNextTime_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed");
    QTest::newRow("photo without a comment") << QStringList{} << u"逆光 剪影，注意发丝"_s;
    QTest::newRow("photo with a comment") << QStringList{u"原来的点评"_s} << u"新的 点评"_s;
    // Saving empty text still stores one comment row, QStringList{QString()}.
    QTest::newRow("empty text, no comment yet") << QStringList{} << QString();
}

void ViewerWindowTest::savingACommentStoresItAndShowsNextTime() {
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    Folder folder(ThreePhotos);
    for (const QString& text : before)
        folder.addComment(u"b.jpg"_s, text);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString captionBefore = caption(&window);

    // The bottom ten pixels of the screen open the panel with the stored comment.
    auto* panel = child<QWidget>(&window, u"Panel1"_s);
    auto* photo = child<QWidget>(&window, u"en2"_s);
    // On the 900-pixel screen, y 889 is just outside the bottom ten pixels and y 890 is inside.
    QTest::mouseMove(photo, QPoint(400, 889));
    QVERIFY(!panel->isVisible());
    QTest::mouseMove(photo, QPoint(400, 890));
    QVERIFY(panel->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 1)); // 3dgarro.cur
    auto* box = child<QPlainTextEdit>(&window, u"DBMemo1"_s);
    // value(0) is empty when the photo has no stored comment.
    QCOMPARE(box->toPlainText(), before.value(0));

    box->setFocus();
    // Select all and Delete empty the box before typing.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    type(box, typed);
    QCOMPARE(window.currentIndex(), 1); // a space typed in the box is text, not a step
    QTest::mouseClick(child<QPushButton>(&window, u"BitBtn1"_s), Qt::LeftButton);

    QCOMPARE(folder.comments(u"b.jpg"_s), QStringList{typed});
    QVERIFY(!panel->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(12, 12)); // find.cur
    QCOMPARE(caption(&window), captionBefore);                              // not rebuilt by saving
    step(&window, Step::Space);
    step(&window, Step::Backspace);
    // Stepping away and back rebuilds the caption, which now carries the marker, even for empty
    // text.
    QCOMPARE(caption(&window), u"2/3 有点评 b.jpg"_s);
    QTest::mouseMove(photo, QPoint(400, 895));
    QCOMPARE(box->toPlainText(), typed);
}

void ViewerWindowTest::closingThePanelDropsTheText() {
    Folder folder(ThreePhotos);
    folder.addComment(u"a.jpg"_s, u"构图饱满"_s);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* panel = child<QWidget>(&window, u"Panel1"_s);
    auto* photo = child<QWidget>(&window, u"en2"_s);
    auto* box = child<QPlainTextEdit>(&window, u"DBMemo1"_s);

    QTest::mouseMove(photo, QPoint(400, 895));
    type(box, u"，再加一句"_s);
    // Button4 closes the panel without saving.
    QTest::mouseClick(child<QPushButton>(&window, u"Button4"_s), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QCOMPARE(folder.comments(u"a.jpg"_s), QStringList{u"构图饱满"_s});

    // Opening the panel again fetches the stored text; so does the pointer leaving and coming back.
    QTest::mouseMove(photo, QPoint(500, 895));
    QVERIFY(panel->isVisible());
    QCOMPARE(box->toPlainText(), u"构图饱满"_s);
    type(box, u"！"_s);
    // Leaving the bottom strip hides the panel and drops the typed text.
    QTest::mouseMove(photo, QPoint(500, 450));
    QVERIFY(!panel->isVisible());
    QTest::mouseMove(photo, QPoint(600, 895));
    QCOMPARE(box->toPlainText(), u"构图饱满"_s);
    QCOMPARE(folder.comments(u"a.jpg"_s), QStringList{u"构图饱满"_s});
}

void ViewerWindowTest::pressShowsActualSizeAroundThePoint_data() {
    QTest::addColumn<QPoint>("pressed");
    QTest::addColumn<QPoint>("offset"); // where the photo's top left corner lands
    // Landscape_1 is 1800x1200; on the 1600x900 screen it is fitted to 1350x900 from x = 125. At
    // actual size it can move by 200 across and 300 down.
    QTest::newRow("middle") << QPoint(800, 450) << QPoint(800 - 900, 450 - 600);
    // Photo point (0,0) would need an offset of (125,0), which clamps to 0 across.
    QTest::newRow("top left corner of the photo") << QPoint(125, 0) << QPoint(0, 0);
    // x 10 lies left of the photo, so the offset across clamps to 0 while the offset down stays
    // -150.
    QTest::newRow("left of the photo") << QPoint(10, 450) << QPoint(0, 450 - 600);
    // This is about photo point (1798.7,1198.7), giving (-325,-300); the offset across clamps to
    // -200. The tolerance of 2 below covers rounding.
    QTest::newRow("bottom right corner") << QPoint(1474, 899) << QPoint(-200, -300);
}

void ViewerWindowTest::pressShowsActualSizeAroundThePoint() {
    QFETCH(QPoint, pressed);
    QFETCH(QPoint, offset);
    Folder folder(ThreePhotos);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* fitted = child<FittedView>(&window, u"en2"_s);
    auto* actual = child<ActualSizeView>(&window, u"en1"_s);
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);

    QTest::mousePress(fitted, Qt::LeftButton, {}, pressed);
    QVERIFY(actual->isVisible());
    QVERIFY(!fitted->isVisible());
    // The pointer is hidden while the photo shows at actual size.
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // The actual-size view takes the full 1800x1200 shown size.
    QCOMPARE(actual->shownSize(), QSize(1800, 1200));
    QTRY_VERIFY_WITH_TIMEOUT(actual->isActualSize(), Timeout);
    QVERIFY((actual->photoOffset() - offset).manhattanLength() <= 2);

    QTest::mouseRelease(fitted, Qt::LeftButton, {}, pressed);
    QVERIFY(fitted->isVisible());
    QVERIFY(!actual->isVisible());
    // After the release, the bitmap pointer is back.
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
}

void ViewerWindowTest::thumbnailStandsInUntilTheDecode() {
    Folder folder(ThreePhotos);
    QImage thumbnail(30, 20, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    // Keyed by full path, as the thumbnail callback in options() looks it up.
    folder.thumbnails.insert(folder.path(u"a.jpg"_s), thumbnail);
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);
    auto* fitted = child<FittedView>(&window, u"en2"_s);
    // At once, before any decode could come back: the grid's thumbnail, scaled up to fit.
    QVERIFY(!fitted->isSharp());
    // Before show, picture() is exactly the inserted 30x20 image.
    QCOMPARE(fitted->picture(), thumbnail);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);
    // Once decoded, the picture is the 1350x900 fitted size.
    QCOMPARE(fitted->picture().size(), QSize(1350, 900));
}

void ViewerWindowTest::unreadablePhotoShowsANoteAndTheIndexMovesOn() {
    // "b.jpg=" writes a text file under a photo name.
    Folder folder({u"a.jpg=hopper.jpg"_s, u"b.jpg="_s, u"c.jpg=flower.jpg"_s});
    ViewerOptions context = folder.options();
    ViewerWindow window(folder.session(), context, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* fitted = child<FittedView>(&window, u"en2"_s);

    step(&window, Step::Space);
    QCOMPARE(window.currentIndex(), 1);
    QCOMPARE(caption(&window), u"2/3 b.jpg"_s);
    QTRY_COMPARE_WITH_TIMEOUT(fitted->note(), u"无法显示这张照片：不是照片文件"_s, Timeout);
    QVERIFY(fitted->picture().isNull());
    // No actual-size view of nothing.
    QTest::mousePress(fitted, Qt::LeftButton, {}, QPoint(400, 300));
    // The fitted view stays visible after the press.
    QVERIFY(fitted->isVisible());
    QTest::mouseRelease(fitted, Qt::LeftButton, {}, QPoint(400, 300));

    step(&window, Step::Space);
    QCOMPARE(window.currentIndex(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);
    QVERIFY(fitted->note().isEmpty());

    // Opening on it works too.
    ViewerWindow second(folder.session(), context, 1);
    second.show();
    QTRY_COMPARE_WITH_TIMEOUT(child<FittedView>(&second, u"en2"_s)->note(),
                              u"无法显示这张照片：不是照片文件"_s, Timeout);
}

void ViewerWindowTest::closes_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("double click") << u"double click"_s;
    QTest::newRow("关闭") << u"N5"_s;
}

void ViewerWindowTest::closes() {
    QFETCH(QString, how);
    Folder folder(ThreePhotos);
    ViewerOptions context = folder.options();
    bool acted = false;
    // A zero-delay timer fires inside showViewer's modal loop, where the window is the active
    // modal widget.
    QTimer::singleShot(0, this, [&] {
        auto* window = qobject_cast<ViewerWindow*>(QApplication::activeModalWidget());
        QVERIFY(window);
        step(window, Step::Space);
        auto* photo = child<QWidget>(window, u"en2"_s);
        if (how == u"escape"_s)
            QTest::keyClick(photo, Qt::Key_Escape);
        else if (how == u"double click"_s)
            QTest::mouseDClick(photo, Qt::LeftButton, {}, QPoint(300, 300));
        else
            item(window, "N5")->trigger();
        acted = true;
    });
    // showViewer returns once the window closes. For each way of closing it must return 1, the
    // index after the one Space step.
    QCOMPARE(showViewer(nullptr, folder.session(), context, 0), 1);
    QVERIFY(acted);
}

void ViewerWindowTest::gridSelectsThePhotoTheViewerEndedOn() {
    QTemporaryDir cache;
    // The thumbnail cache goes to a temporary directory for the run.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QStringList photos;
    for (int i = 1; i <= 120; ++i)
        photos << u"IMG_%1.jpg=hopper.jpg"_s.arg(i, 3, 10, QChar(u'0'));
    Folder folder(photos);
    browse::ThumbnailGrid grid;
    grid.setSession(&folder.session());
    grid.photos()->setPhotos(QFileInfo(folder.path(u"IMG_001.jpg"_s)).absolutePath(), folder.keys());
    grid.resize(500, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.selectRow(4);

    ViewerOptions context = gridOptions(grid, QString(), {});
    QCOMPARE(folder.session().gridOrder(), grid.photos()->keys());
    QTimer::singleShot(0, this, [&] {
        auto* window = qobject_cast<ViewerWindow*>(QApplication::activeModalWidget());
        QVERIFY(window);
        QCOMPARE(window->currentIndex(), 4);
        // 35 steps from index 4 reach index 39, IMG_040.
        for (int i = 0; i < 35; ++i)
            step(window, Step::Space);
        item(window, "N7")->trigger(); // choose photo 40
        window->close();
    });
    // This returns after the lambda above closes the window.
    openFromGrid(&grid, grid, folder.session(), context, 4);

    // The grid selects exactly row 39.
    QCOMPARE(grid.selectedRowsInOrder(), QList<int>{39});
    const QRect cell = grid.visualRect(grid.photos()->index(39));
    // The cell centre must lie within one cell height of the viewport middle, so the grid scrolled
    // the photo into the middle.
    QVERIFY2(std::abs(cell.center().y() - grid.viewport()->height() / 2) <= cell.height(),
             qPrintable(u"cell at %1 of %2"_s.arg(cell.center().y()).arg(grid.viewport()->height())));
    QVERIFY(folder.store().isChosen(u"IMG_040.jpg"_s));
    // The pointer must not be left as a pointing hand after the viewer closes.
    QVERIFY(grid.cursor().shape() != Qt::PointingHandCursor);
}

void ViewerWindowTest::cropHidesTheViewerAndShowsTheCroppedPhoto() {
    Folder folder({u"a.jpg=hopper.jpg"_s, u"b.jpg=hopper.jpg"_s});
    ViewerOptions context = folder.options();
    ViewerWindow* viewer = nullptr;
    bool hiddenWhileCropping = false;
    QStringList cropped;
    // Records whether the viewer was hidden when the callback ran.
    context.crop = [&](QWidget*, const QString& key) {
        hiddenWhileCropping = !viewer->isVisible();
        cropped << key;
        // A tall strip of the square photo, as a saved crop leaves the file.
        QImage strip(40, 160, QImage::Format_RGB32);
        strip.fill(Qt::darkGreen);
        strip.save(folder.path(key), "JPEG");
        // The checks below show that the viewer reads the file again after a true return.
        return true;
    };
    ViewerWindow window(folder.session(), context, 1);
    viewer = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* fitted = child<FittedView>(&window, u"en2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);
    // hopper is square, so the fitted rect is square before cropping.
    QCOMPARE(fitted->pictureRect().width(), fitted->pictureRect().height());

    QVERIFY(item(&window, "N9")->isEnabled());
    item(&window, "N9")->trigger();
    QVERIFY(hiddenWhileCropping);
    QCOMPARE(cropped, QStringList{u"b.jpg"_s});
    QVERIFY(window.isVisible());
    // The 40x160 strip keeps its ratio when fitted: height four times width.
    QTRY_VERIFY_WITH_TIMEOUT(
        fitted->isSharp() && fitted->pictureRect().height() == 4 * fitted->pictureRect().width(), Timeout);
}

void ViewerWindowTest::turnsAndFlipsShowAtOnceAndReachTheFile_data() {
    QTest::addColumn<QStringList>("items");
    QTest::newRow("four clockwise turns") << QStringList{u"N901"_s, u"N901"_s, u"N901"_s, u"N901"_s};
    QTest::newRow("clockwise, counter-clockwise") << QStringList{u"N901"_s, u"N1801"_s};
    QTest::newRow("horizontal flip twice") << QStringList{u"N1"_s, u"N1"_s};
    QTest::newRow("counter-clockwise") << QStringList{u"N1801"_s};
    QTest::newRow("vertical flip, clockwise") << QStringList{u"N2"_s, u"N901"_s};
}

void ViewerWindowTest::turnsAndFlipsShowAtOnceAndReachTheFile() {
    QFETCH(QStringList, items);
    using browse::PhotoPlacement;
    const QHash<QString, PhotoPlacement> steps{{u"N901"_s, PhotoPlacement::clockwise()},
                                               {u"N1801"_s, PhotoPlacement::counterClockwise()},
                                               {u"N1"_s, PhotoPlacement::horizontalFlip()},
                                               {u"N2"_s, PhotoPlacement::verticalFlip()}};
    // Whole blocks both ways, and square: every write is lossless and the fitted size stays.
    Folder folder({u"a.jpg=hopper.jpg"_s, u"b.jpg=flower.jpg"_s});
    // Decodes a.jpg's stored pixels at full size; the open result is not checked.
    const auto stored = [&folder] {
        QFile file(folder.path(u"a.jpg"_s));
        file.open(QIODevice::ReadOnly);
        const QByteArray jpeg = file.readAll();
        browse::JpegDecoder decoder;
        const auto header = decoder.readHeader(jpeg);
        return decoder
            .decode(jpeg, *header, header->size, false, nullptr, browse::JpegDecoder::Precision::Exact)
            .image;
    };
    const QImage before = stored();
    ViewerOptions context = folder.options();
    PhotoWriteQueue writes;
    // The window's writes go through this queue, so the test can wait on isBusy.
    context.photoWrites = &writes;
    ViewerWindow window(folder.session(), context, 0);
    window.show();
    auto* fitted = child<FittedView>(&window, u"en2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);
    const QImage shownBefore = fitted->picture();

    PhotoPlacement shown;
    for (const QString& name : items) {
        item(&window, qPrintable(name))->trigger();
        // Each new step applies after the earlier ones.
        shown = steps[name] * shown;
        // At once, from the pixels on screen.
        QVERIFY(fitted->isSharp());
        // The picture changes at once, without waiting for a decode.
        QCOMPARE(fitted->picture(), shown.apply(shownBefore));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!writes.isBusy(folder.path(u"a.jpg"_s)), Timeout);
    if (shown.isIdentity())
        QCOMPARE(stored(), before);
    else
        QCOMPARE(stored().size(), shown.apply(before).size());
    // The caption carries no write-failure note.
    QVERIFY(!caption(&window).contains(u"未能"_s));

    // Shown again, the photo comes from the file, as it was on screen.
    step(&window, Step::Space);
    step(&window, Step::Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);
    // The photo is square, so the fitted size is unchanged by any turn.
    QCOMPARE(fitted->picture().size(), shownBefore.size());
    if (shown.isIdentity())
        QCOMPARE(fitted->picture(), shownBefore);
}

void ViewerWindowTest::failedWriteShowsANoteAndLeavesTheFile() {
    Folder folder({u"a.jpg=Landscape_1.jpg"_s, u"b.jpg=flower.jpg"_s});
    QFile file(folder.path(u"a.jpg"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ViewerOptions context = folder.options();
    PhotoWriteQueue writes;
    context.photoWrites = &writes;
    ViewerWindow window(folder.session(), context, 0);
    window.show();
    auto* fitted = child<FittedView>(&window, u"en2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp(), Timeout);
    const QSize wide = fitted->picture().size();
    {
        // The disk fills up half way through the new file. No message box may come.
        const test::FileSizeLimit full(rlim_t(bytes.size() / 2));
        QVERIFY(full.isEffective());
        item(&window, "N901")->trigger();
        // waitForDone stays inside the block, so the write runs under the limit.
        writes.waitForDone();
    }
    // The failure shows as a note at the end of the caption, not as a message box.
    QTRY_VERIFY_WITH_TIMEOUT(caption(&window).endsWith(u"（改动未能存入照片文件）"_s), Timeout);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(caption(&window).startsWith(u"1/2 a.jpg"_s));
    // The viewer keeps the turned picture; the file is as it was.
    QCOMPARE(fitted->picture().size(), wide.transposed().scaled(wide, Qt::KeepAspectRatio));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    file.close();
    // Only a.jpg matches: no partial or temporary copy is left, hidden files included.
    QCOMPARE(QDir(folder.path(QString())).entryList({u"*a.jpg*"_s}, QDir::Files | QDir::Hidden),
             QStringList{u"a.jpg"_s});

    // Shown again: the photo as its file has it, and no note.
    step(&window, Step::Space);
    step(&window, Step::Backspace);
    QCOMPARE(caption(&window), u"1/2 a.jpg"_s);
    // Stepping back reads the unchanged file again: wide once more, with no note.
    QTRY_VERIFY_WITH_TIMEOUT(fitted->isSharp() && fitted->picture().size() == wide, Timeout);
}

void ViewerWindowTest::gridThumbnailFollowsTheWrittenTurn() {
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    Folder folder({u"a.jpg=Landscape_1.jpg"_s, u"b.jpg=flower.jpg"_s});
    browse::ThumbnailGrid grid;
    grid.setSession(&folder.session());
    grid.photos()->setPhotos(QFileInfo(folder.path(u"a.jpg"_s)).absolutePath(), folder.keys());
    grid.resize(500, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QString path = folder.path(u"a.jpg"_s);
    // Reads the grid loader's cache for the path; the image is null until a thumbnail is there.
    const auto thumbnail = [&grid, &path] {
        const auto cached = grid.loader()->cached(path);
        return cached ? cached->image : QImage();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!thumbnail().isNull(), Timeout);
    // Landscape_1's thumbnail starts out wider than tall.
    QVERIFY(thumbnail().width() > thumbnail().height());

    ViewerOptions context = gridOptions(grid, QString(), {});
    {
        ViewerWindow window(folder.session(), context, 0);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(child<FittedView>(&window, u"en2"_s)->isSharp(), Timeout);
        // The window is destroyed at the end of the block, right after the turn.
        item(&window, "N901")->trigger();
    }
    // Written after the viewer closed; the grid makes the thumbnail again from the file.
    QTRY_VERIFY_WITH_TIMEOUT(!thumbnail().isNull() && thumbnail().width() < thumbnail().height(), Timeout);
}

int main(int argc, char** argv) {
    // Offscreen, a screen of a counter's size, so that the fitted and actual-size geometry is known.
    QTemporaryDir dir;
    // Only when the platform is exactly "offscreen" is the screen file appended as a platform
    // option; other platforms keep their own screens.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        // 1600x900 at a device pixel ratio of 1 gives the geometry that the tests compute with.
        const QString config =
            test::writeFile(dir.filePath(u"screen.json"_s),
                            R"({"screens": [{"name": "counter", "x": 0, "y": 0, "width": 1600, "height": 900,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    // dir is declared before the application, so the screen file outlives it.
    QApplication app(argc, argv);
    ViewerWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewerwindow.moc"
