// The requirement windows as the counter staff meet them, driven offscreen by their named controls.
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "requirements/AddRequirementDialog.h"
#include "requirements/RequirementChanges.h"
#include "requirements/RequirementLists.h"
#include "requirements/RequirementReviewDialog.h"
#include "requirements/RequirementWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <functional>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::requirements;

namespace {

// Handles the next modal window that opens while it lives (message boxes and dialogs run their
// own event loop, so the test acts from inside it).
class ModalWatcher {
public:
    // Remembers the modal widget already active at construction, so a window that was open before
    // is never taken for the new one. A 5 ms timer then polls for a different, visible modal
    // widget.
    explicit ModalWatcher(std::function<void(QWidget*)> handle)
        : m_previous(QApplication::activeModalWidget()) {
        m_timer.setInterval(5);
        // The timer keeps firing inside the nested event loop of a blocking exec. It stops itself
        // before calling handle, so the handler runs once even if it opens or closes other
        // windows.
        QObject::connect(&m_timer, &QTimer::timeout, [this, handle = std::move(handle)] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_previous || !modal->isVisible())
                return;
            m_timer.stop();
            // Records the object name, and a message box's text, before handling, because the
            // handler usually closes the window. The test reads these after the blocking call has
            // returned.
            m_seen = modal->objectName();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_seenText = box->text();
            handle(modal);
        });
        m_timer.start();
    }

    // Empty when no new modal window appeared while the watcher lived.
    QString seen() const { return m_seen; }
    QString seenText() const { return m_seenText; }

private:
    // Owned by the watcher, so polling ends when the watcher goes out of scope. Tests put watchers
    // in their own blocks to keep one from catching a later window.
    QTimer m_timer;
    QWidget* m_previous;
    QString m_seen;
    QString m_seenText;
};

// If the window is not a message box, QVERIFY records the failure and returns from this helper
// only, without clicking anything.
void press(QWidget* window, QMessageBox::StandardButton which) {
    auto* box = qobject_cast<QMessageBox*>(window);
    QVERIFY(box);
    box->button(which)->click();
}

// Looks a control up by object name anywhere below the window. A missing control aborts the whole
// run with qFatal, because callers use the result without checking it.
template <typename T> T* child(QWidget* window, const QString& name) {
    auto* widget = window->findChild<T*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// Lists the entry texts in order, for comparison with the lists read from the settings.
QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// findText gives -1 for an unknown entry, which clears the selection instead of failing. A
// misspelt entry therefore shows up as an empty box in later checks.
void pick(QWidget* window, const QString& box, const QString& entry) {
    auto* combo = child<QComboBox>(window, box);
    combo->setCurrentIndex(combo->findText(entry));
}

// Chinese arrives from the input method as committed text.
void typeText(QWidget* widget, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(widget, &commit);
}

// Selecting all and pressing Backspace empties the box's edit field first, so the committed text
// replaces what was shown. lineEdit is used directly, so this helper suits editable boxes only.
void type(QWidget* window, const QString& box, const QString& text) {
    auto* edit = child<QComboBox>(window, box)->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(edit, text);
}

} // namespace

class RequirementDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addDialogOffersTheListsWithEveryBoxEmpty();
    void addStoresForEveryPhotoAndRefreshesTheMarks();
    void addWithoutCategoryAsksForOne();
    void keysTypedIntoTheCategoryBoxChangeNothing();
    void addOverLongInputStaysOpenAndWritesNothing();
    void addForNoPhotoWritesNothing();
    void review_data();
    void review();
    void deleteAsksThenDeletesTheCurrentRow();
    void doubleClickModifiesTheRowAndRefreshesTheGrid();
    void modifyClosedWithoutSavingWritesNothing();
    void overallRemark_data();
    void overallRemark();
    void overallRemarkNeedsPhotosInTheFolder();

private:
    void addRows(const QString& key, const QList<std::optional<QString>>& categories);
    QList<QVariantMap> allRows();

    std::unique_ptr<test::ProgramFolderFixture> m_folder;
    std::unique_ptr<QTemporaryDir> m_photos;
    std::unique_ptr<browse::CustomerSession> m_session;
    std::unique_ptr<data::Connection> m_settings;
    data::Connection* m_selection = nullptr;
    data::SelectionStore* m_store = nullptr;
    QUndoStack* m_undo = nullptr;
};

// Each test gets its own program folder, three photo files loaded into a fresh session, and a
// connection to the folder's settings database, which supplies the lists the boxes offer. The raw
// pointers refer to parts of that session.
void RequirementDialogsTest::init() {
    m_folder = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s})
        test::writeFile(m_photos->filePath(name), "x");
    m_session =
        std::make_unique<browse::CustomerSession>(m_folder->file(data::ProgramFolder::SelectionTemplate));
    m_session->load(m_photos->path(), false);
    m_selection = &m_session->selection();
    m_store = &m_session->store();
    m_undo = m_session->undoStack();
    m_settings = std::make_unique<data::Connection>(m_folder->file(data::ProgramFolder::SettingsDatabase));
}

// Settings closes first, then the session, which owns what m_selection, m_store and m_undo point
// to.
void RequirementDialogsTest::cleanup() {
    m_settings.reset();
    m_session.reset();
    m_photos.reset();
    m_folder.reset();
}

// Appends one pic row per category for the photo key. A null category leaves dalei, yongtu and
// xiugai unset, which gives a bare selection row. A present category gets a production text with
// quantity 2 and size 10寸, and a design made of the category followed by 的设计.
void RequirementDialogsTest::addRows(const QString& key, const QList<std::optional<QString>>& categories) {
    data::Query pic(*m_selection, u"select * from pic"_s);
    pic.open();
    for (const auto& category : categories) {
        pic.append();
        pic.setText(u"fname"_s, key);
        pic.setText(u"dalei"_s, category);
        if (category) {
            pic.setText(u"yongtu"_s, *category + u"  数量：2  尺寸：10寸"_s);
            pic.setText(u"xiugai"_s, *category + u"的设计"_s);
        }
        pic.post();
    }
}

QList<QVariantMap> RequirementDialogsTest::allRows() {
    return test::rowsOf(*m_selection, u"select * from pic order by id"_s);
}

void RequirementDialogsTest::addDialogOffersTheListsWithEveryBoxEmpty() {
    RequirementChanges changes(*m_session);
    const auto lists = RequirementLists::read(*m_settings);
    // The keys are not in alphabetical order, which shows the file list keeps the order it is
    // given.
    const QStringList keys{u"c.jpg"_s, u"a.jpg"_s, u"b.jpg"_s};
    AddRequirementDialog dialog(changes, keys, lists);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.objectName(), u"TFormbeizhu2"_s);
    QCOMPARE(dialog.windowTitle(), u"照片备注"_s);
    // The dialog has no close button, so it can only be left through its buttons.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(child<QLabel>(&dialog, u"Label7a"_s)->text(), u"共3个文件"_s);
    auto* files = child<QListWidget>(&dialog, u"ListBox1d"_s);
    QStringList listed;
    for (int i = 0; i < files->count(); ++i)
        listed << files->item(i)->text();
    QCOMPARE(listed, keys);

    QCOMPARE(itemsOf(child<QComboBox>(&dialog, u"ComboBox1"_s)), lists.categories);
    // The quantity box offers 1 to 8 whatever the settings hold.
    QCOMPARE(itemsOf(child<QComboBox>(&dialog, u"ComboBox4"_s)),
             (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}));
    QCOMPARE(itemsOf(child<QComboBox>(&dialog, u"ComboBox3"_s)), lists.sizes);
    QCOMPARE(itemsOf(child<QComboBox>(&dialog, u"ComboBox2"_s)), lists.designs);
    // Every box starts with no current entry and no text, so nothing is stored by default.
    for (const QString& name : {u"ComboBox1"_s, u"ComboBox2"_s, u"ComboBox3"_s, u"ComboBox4"_s}) {
        auto* box = child<QComboBox>(&dialog, name);
        QVERIFY2(box->currentText().isEmpty(), qPrintable(name));
        QCOMPARE(box->currentIndex(), -1);
    }
    // The category cannot be typed freely, only picked from the list.
    QVERIFY(!child<QComboBox>(&dialog, u"ComboBox1"_s)->isEditable());
    QCOMPARE(child<QPushButton>(&dialog, u"Button1"_s)->text(), u"保 存"_s);
    QCOMPARE(child<QPushButton>(&dialog, u"Button3"_s)->text(), u"关 闭"_s);

    // Screen readers name each box by its label.
    const QList<std::pair<QString, QString>> buddies{{u"categoryLabel"_s, u"ComboBox1"_s},
                                                     {u"quantityLabel"_s, u"ComboBox4"_s},
                                                     {u"sizeLabel"_s, u"ComboBox3"_s},
                                                     {u"designLabel"_s, u"ComboBox2"_s}};
    for (const auto& [label, box] : buddies)
        QCOMPARE(child<QLabel>(&dialog, label)->buddy(), child<QComboBox>(&dialog, box));
}

void RequirementDialogsTest::addStoresForEveryPhotoAndRefreshesTheMarks() {
    // Before the add, a.jpg has a bare selection row, b.jpg one requirement row and c.jpg no row
    // at all.
    m_store->choose(u"a.jpg"_s);
    addRows(u"b.jpg"_s, {u"相册"_s});
    const auto before = allRows();

    // The watcher fills in the modal add dialog from inside its event loop and saves.
    // addRequirements blocks until the dialog closes.
    ModalWatcher watcher([](QWidget* dialog) {
        pick(dialog, u"ComboBox1"_s, u"放大"_s);
        type(dialog, u"ComboBox4"_s, u"2"_s);
        type(dialog, u"ComboBox3"_s, u"8 x 10"_s);
        type(dialog, u"ComboBox2"_s, u"去眼袋，调亮"_s);
        QTest::mouseClick(child<QPushButton>(dialog, u"Button1"_s), Qt::LeftButton);
    });
    QSignalSpy marks(m_session.get(), &browse::CustomerSession::marksChanged);
    addRequirements(nullptr, *m_session, *m_settings, {u"c.jpg"_s, u"a.jpg"_s, u"b.jpg"_s});
    QCOMPARE(watcher.seen(), u"TFormbeizhu2"_s);
    // The whole batch of three photos must give a single marksChanged emission.
    QCOMPARE(marks.count(), 1);
    QCOMPARE(m_session->markOf(u"b.jpg"_s).caption, u"相册+放大"_s);

    // a.jpg's selection row is filled and c.jpg gets a new row, so each ends with exactly one row.
    // Its production text is built from the picked category and the typed quantity and size.
    for (const QString& key : {u"a.jpg"_s, u"c.jpg"_s}) {
        const auto rows = m_store->rowsOf(key);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0][u"dalei"_s].toString(), u"放大"_s);
        QCOMPARE(rows[0][u"yongtu"_s].toString(), u"放大  数量：2  尺寸：8 x 10"_s);
        QCOMPARE(rows[0][u"xiugai"_s].toString(), u"去眼袋，调亮"_s);
    }
    // b.jpg keeps its 相册 row and gains a second row, so its caption joins both categories.
    QCOMPARE(m_store->markOf(u"b.jpg"_s).caption, u"相册+放大"_s);

    // One wrong click must not cost the customer: one undo puts every photo back.
    m_undo->undo();
    QCOMPARE(allRows(), before);
}

// Saving with no category shows a warning and keeps the dialog open with the typed quantity, and
// nothing is written.
void RequirementDialogsTest::addWithoutCategoryAsksForOne() {
    RequirementChanges changes(*m_session);
    AddRequirementDialog dialog(changes, {u"a.jpg"_s}, RequirementLists::read(*m_settings));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    type(&dialog, u"ComboBox4"_s, u"3"_s);

    ModalWatcher watcher([](QWidget* box) { press(box, QMessageBox::Ok); });
    QTest::mouseClick(child<QPushButton>(&dialog, u"Button1"_s), Qt::LeftButton);
    QCOMPARE(watcher.seenText(), u"提示：制作类别不能为空！"_s);
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QComboBox>(&dialog, u"ComboBox4"_s)->currentText(), u"3"_s);
    QVERIFY(allRows().isEmpty());
}

// In a box that cannot be edited, a typed key would normally jump to a matching entry. Here
// neither a Chinese character sent as key text nor Latin letters and digits may select anything.
void RequirementDialogsTest::keysTypedIntoTheCategoryBoxChangeNothing() {
    RequirementChanges changes(*m_session);
    AddRequirementDialog dialog(changes, {u"a.jpg"_s}, RequirementLists::read(*m_settings));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* category = child<QComboBox>(&dialog, u"ComboBox1"_s);
    category->setFocus();

    // "相" alone would find "相册" in the list; letters and digits typed after it too.
    QKeyEvent chinese(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"相"_s);
    QApplication::sendEvent(category, &chinese);
    QTest::keyClicks(category, u"x1"_s);
    QCOMPARE(category->currentIndex(), -1);
    QVERIFY(category->currentText().isEmpty());

    // The list itself can still be stepped through from the keyboard.
    QTest::keyClick(category, Qt::Key_Down);
    QCOMPARE(category->currentText(), category->itemText(0));
}

// A 256-character design is one over the 255 limit. The dialog must show an error box, stay open
// with the input intact, and add neither rows nor undo steps.
void RequirementDialogsTest::addOverLongInputStaysOpenAndWritesNothing() {
    m_store->choose(u"a.jpg"_s);
    const auto before = allRows();
    RequirementChanges changes(*m_session);
    AddRequirementDialog dialog(changes, {u"a.jpg"_s, u"b.jpg"_s}, RequirementLists::read(*m_settings));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    pick(&dialog, u"ComboBox1"_s, u"放大"_s);
    const QString design(256, u'修');
    child<QComboBox>(&dialog, u"ComboBox2"_s)->setEditText(design);

    QString message;
    ModalWatcher watcher([&message](QWidget* box) {
        message = qobject_cast<QMessageBox*>(box)->text();
        press(box, QMessageBox::Ok);
    });
    QTest::mouseClick(child<QPushButton>(&dialog, u"Button1"_s), Qt::LeftButton);
    QCOMPARE(watcher.seen(), u"ErrorBox"_s);
    // The message names the design column by the header the review grid uses for it, 客户特别要求,
    // together with the limit.
    QVERIFY2(message.contains(u"客户特别要求"_s) && message.contains(u"255"_s), qPrintable(message));
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QComboBox>(&dialog, u"ComboBox2"_s)->currentText(), design);
    QCOMPARE(allRows(), before);
    QCOMPARE(m_undo->count(), 0);
}

// With no photos, the save still accepts and closes the dialog, but it pushes no undo step and
// writes no rows.
void RequirementDialogsTest::addForNoPhotoWritesNothing() {
    RequirementChanges changes(*m_session);
    AddRequirementDialog dialog(changes, {}, RequirementLists::read(*m_settings));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(child<QLabel>(&dialog, u"Label7a"_s)->text(), u"共0个文件"_s);
    pick(&dialog, u"ComboBox1"_s, u"相册"_s);
    QTest::mouseClick(child<QPushButton>(&dialog, u"Button1"_s), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(allRows().isEmpty());
    QCOMPARE(m_undo->count(), 0);
}

// An empty "opens" value means no window opens at all. The two-photo row instead checks the
// refusal message and returns early.
void RequirementDialogsTest::review_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("opens");
    QTest::newRow("nothing selected") << QStringList{} << QString();
    QTest::newRow("one photo") << QStringList{u"a.jpg"_s} << u"TFormbeizhu3"_s;
    QTest::newRow("two photos") << QStringList{u"a.jpg"_s, u"b.jpg"_s} << QString();
}

void RequirementDialogsTest::review() {
    QFETCH(QStringList, selected);
    QFETCH(QString, opens);
    // Both photos are chosen, so each has a bare selection row that the grid can show.
    m_store->choose(u"a.jpg"_s);
    m_store->choose(u"b.jpg"_s);

    QStringList headers;
    QStringList firstRow;
    // The handler reads the grid's headers and first row and then closes the review window, or it
    // confirms a message box. Either way the blocking reviewRequirements call returns.
    ModalWatcher watcher([&](QWidget* window) {
        if (auto* grid = window->findChild<QTableWidget*>(u"DBGrid1"_s)) {
            QCOMPARE(window->windowTitle(), u"修改备注"_s);
            for (int column = 0; column < grid->columnCount(); ++column)
                headers << grid->horizontalHeaderItem(column)->text();
            // The rowCount condition keeps item(0, column) from being read on an empty grid.
            for (int column = 0; column < grid->columnCount() && grid->rowCount() > 0; ++column)
                firstRow << grid->item(0, column)->text();
            window->close();
        } else {
            press(window, QMessageBox::Ok);
        }
    });
    reviewRequirements(nullptr, *m_session, *m_settings, selected);

    if (selected.size() > 1) {
        QCOMPARE(watcher.seenText(),
                 u"修改制作要求只能一个个的修改，不能批量修改。推荐您批量取消选中（不要该片），"
                 u"然后重新批量添加制作要求。"_s);
        return;
    }
    QCOMPARE(watcher.seen(), opens);
    if (!opens.isEmpty()) {
        QCOMPARE(headers, (QStringList{u"序号"_s, u"文件名"_s, u"制作用途"_s, u"客户特别要求"_s}));
        // A chosen photo without requirements: its selection row, with nothing to show but its name.
        QCOMPARE(firstRow, (QStringList{u"1"_s, u"a.jpg"_s, u""_s, u""_s}));
    }
}

void RequirementDialogsTest::deleteAsksThenDeletesTheCurrentRow() {
    addRows(u"a.jpg"_s, {u"放大"_s, u"相册"_s, u"摆台"_s});
    const auto before = allRows();
    RequirementChanges changes(*m_session);
    RequirementReviewDialog dialog(changes, *m_settings, u"a.jpg"_s);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* grid = child<QTableWidget>(&dialog, u"DBGrid1"_s);
    QCOMPARE(grid->rowCount(), 3);
    // The current cell is on the middle row, so the delete must remove that row and no other.
    grid->setCurrentCell(1, 2);

    {
        // Answering No leaves the dialog open and the rows untouched. The block ends this watcher
        // before the next one starts.
        ModalWatcher watcher([](QWidget* box) { press(box, QMessageBox::No); });
        QTest::mouseClick(child<QPushButton>(&dialog, u"Button3"_s), Qt::LeftButton);
        QCOMPARE(watcher.seenText(), u"是否删除该条备注？"_s);
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(allRows(), before);

    {
        // Answering Yes deletes the row, closes the review window and sets the photo's caption to
        // the two remaining categories in row order.
        ModalWatcher watcher([](QWidget* box) { press(box, QMessageBox::Yes); });
        QTest::mouseClick(child<QPushButton>(&dialog, u"Button3"_s), Qt::LeftButton);
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(allRows(), (QList<QVariantMap>{before[0], before[2]}));
    QCOMPARE(m_store->markOf(u"a.jpg"_s).caption, u"放大+摆台"_s);

    m_undo->undo();
    QCOMPARE(allRows(), before);
}

// A double click opens the edit window with the row's values and a read-only file name. Saving
// writes only what changed, refreshes the grid in place and keeps the review window open.
void RequirementDialogsTest::doubleClickModifiesTheRowAndRefreshesTheGrid() {
    addRows(u"a.jpg"_s, {u"放大"_s, u"相册"_s});
    const auto before = allRows();
    RequirementChanges changes(*m_session);
    RequirementReviewDialog dialog(changes, *m_settings, u"a.jpg"_s);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* grid = child<QTableWidget>(&dialog, u"DBGrid1"_s);

    QStringList shown;
    bool quantityListEmpty = false;
    ModalWatcher watcher([&](QWidget* modify) {
        auto* file = child<QLineEdit>(modify, u"Edit1"_s);
        // QString::number of a bool gives "1" when the field is read-only, which matches the
        // expected list.
        shown << file->text() << QString::number(file->isReadOnly());
        for (const QString& name : {u"ComboBox1"_s, u"ComboBox4"_s, u"ComboBox3"_s, u"ComboBox2"_s})
            shown << child<QComboBox>(modify, name)->currentText();
        // The edit window's quantity box offers no list, unlike the add dialog's 1 to 8.
        quantityListEmpty = child<QComboBox>(modify, u"ComboBox4"_s)->count() == 0;
        pick(modify, u"ComboBox1"_s, u"油画"_s);
        type(modify, u"ComboBox4"_s, u"5"_s);
        type(modify, u"ComboBox2"_s, u""_s); // an empty design box keeps the stored design
        QTest::mouseClick(child<QPushButton>(modify, u"Button1"_s), Qt::LeftButton);
    });
    // Row 1, column 2 holds the production text of the second row, 相册.
    const QRect cell = grid->visualRect(grid->model()->index(1, 2));
    // A double click arrives after the press and release of its first click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(watcher.seen(), u"TFormbeizhu4"_s);
    QCOMPARE(shown, (QStringList{u"a.jpg"_s, u"1"_s, u"相册"_s, u"2"_s, u"10寸"_s, u"相册的设计"_s}));
    QVERIFY(quantityListEmpty);

    // Only dalei and yongtu of the second row change. xiugai keeps 相册的设计 because the design box
    // was emptied, and quantity 5 joins the stored size 10寸 in the new text.
    auto expected = before;
    expected[1][u"dalei"_s] = u"油画"_s;
    expected[1][u"yongtu"_s] = u"油画  数量：5  尺寸：10寸"_s;
    QCOMPARE(allRows(), expected);

    QVERIFY(dialog.isVisible());
    QCOMPARE(grid->item(1, 2)->text(), u"油画  数量：5  尺寸：10寸"_s);
    // After the refresh, the current row is back at the first row.
    QCOMPARE(grid->currentRow(), 0);

    m_undo->undo();
    QCOMPARE(allRows(), before);
}

void RequirementDialogsTest::modifyClosedWithoutSavingWritesNothing() {
    addRows(u"a.jpg"_s, {u"放大"_s});
    const auto before = allRows();
    RequirementChanges changes(*m_session);
    RequirementReviewDialog dialog(changes, *m_settings, u"a.jpg"_s);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The category pick is made but not saved: Button3 closes the edit window, and nothing may
    // change.
    ModalWatcher watcher([](QWidget* modify) {
        pick(modify, u"ComboBox1"_s, u"台历"_s);
        QTest::mouseClick(child<QPushButton>(modify, u"Button3"_s), Qt::LeftButton);
    });
    // Button4 of the review window opens the edit window.
    QTest::mouseClick(child<QPushButton>(&dialog, u"Button4"_s), Qt::LeftButton);
    QCOMPARE(watcher.seen(), u"TFormbeizhu4"_s);
    QCOMPARE(allRows(), before);
    QCOMPARE(m_undo->count(), 0);
}

// Runs once on an empty beizhu table and once with a stored remark, which the window must show
// when it opens.
void RequirementDialogsTest::overallRemark_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty table") << QString();
    QTest::newRow("filled table") << u"婚纱照全部加急"_s;
}

void RequirementDialogsTest::overallRemark() {
    QFETCH(QString, stored);
    if (!stored.isEmpty()) {
        data::Query beizhu(*m_selection, u"select * from beizhu"_s);
        beizhu.open();
        beizhu.append();
        beizhu.setText(u"beizhu"_s, stored);
        beizhu.post();
    }
    // Reads the first beizhu row, or gives <no row> when the table is empty, so the empty case can
    // also be compared before and after.
    auto storedRemark = [this] {
        data::Query beizhu(*m_selection, u"select * from beizhu"_s);
        beizhu.open();
        return beizhu.isEmpty() ? u"<no row>"_s : beizhu.text(u"beizhu"_s);
    };
    const QString before = storedRemark();

    // Closing by the title bar discards the edit.
    QString opened;
    {
        ModalWatcher watcher([&opened](QWidget* window) {
            auto* edit = child<QPlainTextEdit>(window, u"remarkEdit"_s);
            opened = edit->toPlainText();
            typeText(edit, u"不要保存"_s);
            window->close();
        });
        editOverallRemark(nullptr, *m_session);
        QCOMPARE(watcher.seen(), u"TFormbeizhu"_s);
    }
    QCOMPARE(opened, stored);
    QCOMPARE(storedRemark(), before);

    // Button1 saves the text, and its line break must be stored as well.
    ModalWatcher watcher([](QWidget* window) {
        QCOMPARE(window->windowTitle(), u"备注信息"_s);
        auto* edit = child<QPlainTextEdit>(window, u"remarkEdit"_s);
        edit->setPlainText(u"相册封面用第3张。\n全部周五前取件。"_s);
        QTest::mouseClick(child<QPushButton>(window, u"Button1"_s), Qt::LeftButton);
    });
    editOverallRemark(nullptr, *m_session);
    QCOMPARE(storedRemark(), u"相册封面用第3张。\n全部周五前取件。"_s);
}

// When the folder holds no photos, the remark window does not open. The watcher would close any
// window that did open and record its name.
void RequirementDialogsTest::overallRemarkNeedsPhotosInTheFolder() {
    ModalWatcher watcher([](QWidget* window) { window->close(); });
    QTemporaryDir empty;
    // Reloading the session on an empty folder replaces the three photos set up in init.
    m_session->load(empty.path(), false);
    editOverallRemark(nullptr, *m_session);
    QVERIFY(watcher.seen().isEmpty());
}

QTEST_MAIN(RequirementDialogsTest)
#include "tst_requirementdialogs.moc"
