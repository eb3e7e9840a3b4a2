// The settings window as the studio meets it, driven offscreen over a real settings database.
#include "TestSupport.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SettingsStore.h"
#include "settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tarvolin;

namespace {

// Exact text of the delete confirmation box; tests compare it against what BoxAnswerer saw, so any
// change in wording fails them.
const QString DeleteQuestion = u"是否删除？"_s;
// Exact text expected when delete is pressed on a page that deletes by key while the picked row is
// the fresh, unstored entry.
const QString PickFirst = u"请先在表格里点选要删除的项目，然后再点“删除”。"_s;

// One record per answered box, taken before the button is clicked, because the box is gone once
// answered.
struct SeenBox {
    QMessageBox::Icon icon;
    QString text;
};

// Answers every message box that opens while it lives, as the user would, and keeps what each said.
class BoxAnswerer : public QObject {
public:
    // The answer is the button to press; a box without it gets Ok instead. The timer polls every
    // 10 ms, so a box opened inside a nested event loop by the click under test is still found and
    // answered, letting that click return.
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : m_answer(answer) {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::answer);
        m_timer.start(10);
    }

    // Boxes in the order they appeared; tests read seen[0] for the first box's icon.
    QList<SeenBox> seen;

    // Only the texts, for comparing against an expected list and for printing in failure messages.
    QStringList texts() const {
        QStringList all;
        for (const SeenBox& box : seen)
            all << box.text;
        return all;
    }

private:
    // Acts only when the active modal widget is a QMessageBox. The m_answered check keeps a box
    // from being recorded and clicked twice while it is still closing across timer ticks.
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || m_answered.contains(box))
            return;
        m_answered << box;
        seen.append({box->icon(), box->text()});
        // Falls back to Ok, e.g. BoxAnswerer(QMessageBox::Yes) meeting an information box that has
        // only Ok clicks Ok.
        QAbstractButton* button = box->button(m_answer);
        (button ? button : box->button(QMessageBox::Ok))->click();
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    // QPointer entries turn null when their box is destroyed, so a later box is never mistaken for
    // one already answered.
    QList<QPointer<QMessageBox>> m_answered;
};

// Reads the column from every row through a separate query on the test's own connection. This
// shows what the window actually stored, in the order the query returns rows.
QStringList storedList(data::Connection& db, const QString& table, const QString& column) {
    data::Query query(db, u"select * from "_s + table);
    query.open();
    QStringList entries;
    for (; !query.atEnd(); query.next())
        entries << query.text(column);
    return entries;
}

// The first column that is not hidden. It returns -1 when every column is hidden, which gives
// invalid indexes and so empty texts.
int visibleColumn(const QTableView* grid) {
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (!grid->isColumnHidden(column))
            return column;
    }
    return -1;
}

// Text of every grid row in the visible column, including a fresh unstored row, which reads as an
// empty string.
QStringList gridEntries(const QTableView* grid) {
    QStringList entries;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        entries << grid->model()->index(row, visibleColumn(grid)).data().toString();
    return entries;
}

// Clicks the cell's centre as a user would, so the window's own handling of a changed row runs,
// not just a changed current index.
void clickGridRow(QTableView* grid, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, visibleColumn(grid)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The page follows the grid once the click has been handled.
    QCoreApplication::processEvents();
}

// Chinese arrives from the input method as committed text, not as key presses.
void type(QWidget* edit, const QString& text) {
    // The commit string is inserted at the cursor and does not replace existing text, which is why
    // tests clear an edit before typing into it.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

// Finds the label whose buddy is the edit. An empty result means no label is tied to it, which
// then fails against the expected text.
QString buddyText(const QWidget* window, const QWidget* edit) {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == edit)
            return label->text();
    }
    return {};
}

} // namespace

// Each test gets a fresh program folder and connection from init() and opens its own window. Tests
// that run over the list pages share their rows through listPages_data().
class SettingsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsItsPagesInOrder();
    void controlsCarryTheirTexts_data();
    void controlsCarryTheirTexts();
    void notesStandOnTheirPages_data();
    void notesStandOnTheirPages();
    void addStoresWhatWasTypedOnce_data();
    void addStoresWhatWasTypedOnce();
    void enterKeyAddsTheEntry_data();
    void enterKeyAddsTheEntry();
    void pickingAnotherEntryStoresTheTypedOne_data();
    void pickingAnotherEntryStoresTheTypedOne();
    void deleteRemovesThePickedEntry_data();
    void deleteRemovesThePickedEntry();
    void deletingThePendingEntryDeletesNothing_data();
    void deletingThePendingEntryDeletesNothing();
    void overlongEntryIsRefused_data();
    void overlongEntryIsRefused();
    void studioDetailsAreSaved_data();
    void studioDetailsAreSaved();
    void overlongStudioNameIsRefused();
    void shuffleOptionsAreSavedAndReadBack_data();
    void shuffleOptionsAreSavedAndReadBack();
    void reopeningKeepsThePageAndWhatWasTyped();
    void changesReachOtherWindowsAndConnections();

private:
    // Shows the window and waits until it is active, because the focus and Enter tests need
    // keyboard focus. A failure only warns, so tests that do not need focus still run.
    std::unique_ptr<settings::SettingsWindow> openWindow();
    // Static so that several _data slots can call it to fill in the same rows.
    static void listPages_data();

    // m_program owns the folder that holds the database file m_db opens, so m_db must go first.
    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<data::Connection> m_db;
};

// Sets the display name before each test, so every window built during that test sees the same
// value.
void SettingsWindowTest::init() {
    QApplication::setApplicationDisplayName(u"Tarvolin 4.0"_s);
    m_program = std::make_unique<test::ProgramFolderFixture>();
    // A failed fixture stops this test function here, before a connection is opened on a missing
    // file.
    QVERIFY(m_program->isValid());
    m_db = std::make_unique<data::Connection>(m_program->file(data::ProgramFolder::SettingsDatabase));
}

// Closes the connection before the fixture that holds its database file is released.
void SettingsWindowTest::cleanup() {
    m_db.reset();
    m_program.reset();
}

std::unique_ptr<settings::SettingsWindow> SettingsWindowTest::openWindow() {
    // No parent, so the returned unique_ptr alone owns and deletes the window.
    auto window = std::make_unique<settings::SettingsWindow>(*m_db, nullptr);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("settings window did not become active");
    return window;
}

// Columns hold the page index, the table and column read back, the object names of the grid, edit,
// add and delete controls, and width, the most characters an entry may hold. With the sizes row,
// for example, 31 characters are refused and 30 are stored.
void SettingsWindowTest::listPages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<int>("width");

    QTest::newRow("categories") << 0 << u"yongtu"_s << u"yongtu"_s << u"DBGrid1"_s << u"DBEdit1"_s
                                << u"Button1"_s << u"Button2"_s << 100;
    QTest::newRow("sizes") << 1 << u"asize"_s << u"asize"_s << u"DBGrid2"_s << u"DBEdit2"_s << u"Button5"_s
                           << u"Button6"_s << 30;
    QTest::newRow("designs") << 2 << u"xiupian"_s << u"xiangmu"_s << u"DBGrid3"_s << u"DBEdit3"_s
                             << u"Button3"_s << u"Button4"_s << 100;
}

// Captions and object names are checked exactly and in order. The names go from TabSheet6 straight
// to TabSheet8, so index 6 is TabSheet8.
void SettingsWindowTest::showsItsPagesInOrder() {
    auto window = openWindow();
    QCOMPARE(window->objectName(), u"TFormsysset"_s);
    QCOMPARE(window->windowTitle(), u"系统设置"_s);

    auto* pages = window->findChild<QTabWidget*>(u"PageControl1"_s);
    QVERIFY(pages);
    QStringList captions;
    QStringList names;
    for (int i = 0; i < pages->count(); ++i) {
        captions << pages->tabText(i);
        names << pages->widget(i)->objectName();
    }
    QCOMPARE(captions, (QStringList{u"制作种类设置"_s, u"制作尺寸设置"_s, u"后期设计要求设置"_s,
                                    u"影楼名称设置"_s, u"乱序排列照片"_s, u"打印设计"_s, u"软件版权"_s}));
    QCOMPARE(names, (QStringList{u"TabSheet1"_s, u"TabSheet2"_s, u"TabSheet3"_s, u"TabSheet4"_s,
                                 u"TabSheet5"_s, u"TabSheet6"_s, u"TabSheet8"_s}));
    // The window opens on its first page.
    QCOMPARE(pages->currentIndex(), 0);
    // Each list page opens on a fresh entry.
    for (const QString& edit : {u"DBEdit1"_s, u"DBEdit2"_s, u"DBEdit3"_s})
        QCOMPARE(window->findChild<QLineEdit*>(edit)->text(), QString());

    // The report designer comes with a later change: present, not usable.
    QVERIFY(!window->findChild<QPushButton*>(u"Button9"_s)->isEnabled());

    // Index 6 is the last page. The label is expected to sit centred across the page and 100 px
    // above its middle, using integer division; for example, a 600×400 page with a 300 px label
    // gives x 150 and y 100.
    pages->setCurrentIndex(6);
    auto* page = pages->widget(6);
    auto* label = window->findChild<QLabel*>(u"InformationLabel"_s);
    QVERIFY(label->isVisible());
    QVERIFY(label->text().contains(u"版权所有"_s));
    QCOMPARE(label->x(), (page->width() - label->width()) / 2);
    QCOMPARE(label->y(), page->height() / 2 - 100);
}

// Each row names a control, what to read from it and the exact expected text. "what" picks the
// reading: button text, buddy label, tooltip, or grid header.
void SettingsWindowTest::controlsCarryTheirTexts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    const QString gridHint = u"如果您想删除请先点表格里要删除的项目，然后在点‘删除’。"_s;
    const QString editHint = u"在这里输入想添加的内容，然后点添加。当这里有项目的时候，可以先点添加。"_s;
    const QList<std::tuple<const char*, const char*, QString>> rows{
        {"Button1", "text", u"添 加"_s},
        {"Button2", "text", u"删 除"_s},
        {"Button5", "text", u"增加"_s},
        {"Button6", "text", u"删除"_s},
        {"Button3", "text", u"添加"_s},
        {"Button4", "text", u"删除"_s},
        {"Button7", "text", u"保存"_s},
        {"Button8", "text", u"保存"_s},
        {"Button9", "text", u"设计打印报表"_s},
        {"CheckBox1", "text", u"1、隐藏“乱序排列”菜单，用热键CTRL+L代替，别忘记在前面打勾。"_s},
        {"CheckBox2", "text", u"2、自动打乱照片。别忘记在前面打勾。"_s},
        {"DBEdit1", "label", u"图片用途："_s},
        {"DBEdit2", "label", u"尺寸："_s},
        {"DBEdit3", "label", u"设计内容："_s},
        {"DBEdit4", "label", u"影楼名称："_s},
        {"DBEdit5", "label", u"联系电话："_s},
        {"DBEdit6", "label", u"影楼地址："_s},
        {"DBGrid1", "header", u"种类设置"_s},
        {"DBGrid2", "header", u"尺寸"_s},
        {"DBGrid3", "header", u"设计内容"_s},
        {"DBGrid1", "hint", gridHint},
        {"DBGrid3", "hint", gridHint},
        {"DBEdit1", "hint", editHint},
        {"DBEdit3", "hint", editHint},
        {"Button2", "hint", u"点左边表格，选中要删除的，然后在点‘删除’。"_s},
    };
    // Rows are named like "Button1 text". The names are plain ASCII, so fromLatin1 is enough.
    for (const auto& [control, what, expected] : rows)
        QTest::addRow("%s %s", control, what)
            << QString::fromLatin1(control) << QString::fromLatin1(what) << expected;
}

// The header case is reached only when the widget is a QTableView; for any other widget shown
// stays empty and the comparison fails.
void SettingsWindowTest::controlsCarryTheirTexts() {
    QFETCH(QString, control);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    auto window = openWindow();
    auto* widget = window->findChild<QWidget*>(control);
    QVERIFY(widget);

    QString shown;
    if (what == u"text")
        shown = qobject_cast<QAbstractButton*>(widget)->text();
    else if (what == u"label")
        shown = buddyText(window.get(), widget);
    else if (what == u"hint")
        shown = widget->toolTip();
    else if (auto* grid = qobject_cast<QTableView*>(widget))
        shown = grid->model()->headerData(visibleColumn(grid), Qt::Horizontal).toString();
    QCOMPARE(shown, expected);
}

// The notes are matched exactly, including their embedded line breaks.
void SettingsWindowTest::notesStandOnTheirPages_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("note");

    QTest::newRow("studio")
        << u"TabSheet4"_s
        << u"说明：设置好您的影楼名称、地址、联系电话后，系统会自动打印这些信息在单据的抬头上。"_s;
    QTest::newRow("hot key")
        << u"TabSheet5"_s
        << u"说明：在主界面点照片按右键会弹出乱序排列照片菜单，打乱照片可以增加购买量，但是客户看到\n"
           "有乱序排列会影响客户情绪，所以在这里可以设置隐藏，用热键Ctrl+L代替。"_s;
    QTest::newRow("automatic shuffle")
        << u"TabSheet5"_s
        << u"如果该功能打勾，那么软件在一进入照片文件夹时候自动打乱照片，在进入“已选照片”\n"
           "“未选照片”里也会自动打乱。自动打乱和手工打乱可以结合使用。"_s;
    QTest::newRow("print design")
        << u"TabSheet6"_s
        << u"说明：如果您对我们的打印设计不满意，您可以通过打印设计器自行设计打印报表样式，如\n\n"
           "设置打印字体、字号、插入图片、公司logo、纸张大小等等。"_s;
}

// Collects the text of every label under the page and looks for the whole note. On failure it
// prints all the label texts, separated by " | ".
void SettingsWindowTest::notesStandOnTheirPages() {
    QFETCH(QString, page);
    QFETCH(QString, note);
    auto window = openWindow();
    QStringList labels;
    for (const QLabel* label : window->findChild<QWidget*>(page)->findChildren<QLabel*>())
        labels << label->text();
    QVERIFY2(labels.contains(note), qPrintable(labels.join(u" | "_s)));
}

// Reuses the three list-page rows.
void SettingsWindowTest::addStoresWhatWasTypedOnce_data() {
    listPages_data();
}

// Four steps: adding with nothing typed stores nothing; adding typed text stores it once, clears
// the edit and moves the grid to a new fresh row; a further add with the edit empty stores nothing
// again; and no box appears at any point.
void SettingsWindowTest::addStoresWhatWasTypedOnce() {
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, grid);
    QFETCH(QString, edit);
    QFETCH(QString, add);
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(page);
    auto* box = window->findChild<QLineEdit*>(edit);
    auto* addButton = window->findChild<QPushButton*>(add);
    auto* view = window->findChild<QTableView*>(grid);
    const QStringList before = storedList(*m_db, table, column);

    // Created before the first click, so an unexpected box is answered and recorded instead of
    // blocking, and the final check reports it.
    BoxAnswerer answerer;
    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(storedList(*m_db, table, column), before);

    type(box, u"婚纱 36寸"_s);
    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(storedList(*m_db, table, column), before + QStringList{u"婚纱 36寸"_s});
    // The next fresh entry follows the stored one, and the grid stands on it.
    QCOMPARE(box->text(), QString());
    QCOMPARE(gridEntries(view), before + (QStringList{u"婚纱 36寸"_s, QString()}));
    // With, say, 3 stored entries before, rows 0–2 are old, row 3 is the new entry and row 4 the
    // fresh one, so the current row is before.size() + 1 = 4.
    QCOMPARE(view->currentIndex().row(), before.size() + 1);

    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(storedList(*m_db, table, column), before + QStringList{u"婚纱 36寸"_s});
    QVERIFY2(answerer.seen.isEmpty(), qPrintable(answerer.texts().join(u'\n')));
}

void SettingsWindowTest::enterKeyAddsTheEntry_data() {
    listPages_data();
}

// On the category page one Enter stores the entry. On the other pages the first Enter only moves
// focus to the add button, and a second Enter on that button stores the entry and returns focus to
// the edit.
void SettingsWindowTest::enterKeyAddsTheEntry() {
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, edit);
    QFETCH(QString, add);
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(page);
    auto* box = window->findChild<QLineEdit*>(edit);
    auto* addButton = window->findChild<QPushButton*>(add);
    const QStringList before = storedList(*m_db, table, column);
    // setFocus takes effect only in an active window; the next line checks that it did.
    box->setFocus();
    QCOMPARE(QApplication::focusWidget(), box);

    type(box, u"水晶摆台"_s);
    QTest::keyClick(box, Qt::Key_Return);
    if (page == 0) {
        // The category page's add button is the window's default: one Enter stores the entry, and
        // the next one can be typed at once.
        QCOMPARE(QApplication::focusWidget(), box);
    } else {
        // Nothing is stored after the first Enter on these pages.
        QCOMPARE(storedList(*m_db, table, column), before);
        QCOMPARE(QApplication::focusWidget(), addButton);
        // Enter goes to whatever now has focus, checked just above to be the add button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box);
    }
    QCOMPARE(storedList(*m_db, table, column), before + QStringList{u"水晶摆台"_s});
    QCOMPARE(box->text(), QString());
}

void SettingsWindowTest::pickingAnotherEntryStoresTheTypedOne_data() {
    listPages_data();
}

// Picking another row stores the typed fresh entry. Editing an existing row and picking away
// stores the change, while picking away from an unchanged row stores nothing.
void SettingsWindowTest::pickingAnotherEntryStoresTheTypedOne() {
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, grid);
    QFETCH(QString, edit);
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(page);
    auto* box = window->findChild<QLineEdit*>(edit);
    auto* view = window->findChild<QTableView*>(grid);
    QStringList expected = storedList(*m_db, table, column);

    // A typed fresh entry is stored when another entry is picked.
    type(box, u"新条目"_s);
    // Row 1 is picked; after the store the edit must show that row's stored text.
    clickGridRow(view, 1);
    expected << u"新条目"_s;
    QCOMPARE(storedList(*m_db, table, column), expected);
    QCOMPARE(box->text(), expected[1]);

    // A changed existing entry too; an unchanged one is left as it is.
    box->clear();
    type(box, u"改过的"_s);
    clickGridRow(view, 2);
    expected[1] = u"改过的"_s;
    QCOMPARE(storedList(*m_db, table, column), expected);
    QCOMPARE(box->text(), expected[2]);
    // Back on row 0 with nothing changed, store and grid must match exactly. The fresh entry was
    // stored earlier, so no trailing empty row is expected.
    clickGridRow(view, 0);
    QCOMPARE(storedList(*m_db, table, column), expected);
    QCOMPARE(gridEntries(view), expected);
    QCOMPARE(view->currentIndex().row(), 0);
}

// "asked" says whether the confirmation box appears, and "deleted" whether row 1 goes. The
// category page deletes without asking, so its No answer is never used.
void SettingsWindowTest::deleteRemovesThePickedEntry_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("category, without asking") << 0 << u"yongtu"_s << u"yongtu"_s << u"DBGrid1"_s
                                              << u"Button2"_s << QMessageBox::No << false << true;
    QTest::newRow("size, yes") << 1 << u"asize"_s << u"asize"_s << u"DBGrid2"_s << u"Button6"_s
                               << QMessageBox::Yes << true << true;
    QTest::newRow("size, no") << 1 << u"asize"_s << u"asize"_s << u"DBGrid2"_s << u"Button6"_s
                              << QMessageBox::No << true << false;
    QTest::newRow("design, yes") << 2 << u"xiupian"_s << u"xiangmu"_s << u"DBGrid3"_s << u"Button4"_s
                                 << QMessageBox::Yes << true << true;
    QTest::newRow("design, no") << 2 << u"xiupian"_s << u"xiangmu"_s << u"DBGrid3"_s << u"Button4"_s
                                << QMessageBox::No << true << false;
}

// Picks row 1, deletes it, then checks both the box seen and the stored list.
void SettingsWindowTest::deleteRemovesThePickedEntry() {
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, grid);
    QFETCH(QString, remove);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(page);
    auto* view = window->findChild<QTableView*>(grid);
    QStringList expected = storedList(*m_db, table, column);
    clickGridRow(view, 1);

    {
        // Scoped so the answerer and its timer are gone before the store is read.
        BoxAnswerer answerer(answer);
        QTest::mouseClick(window->findChild<QPushButton*>(remove), Qt::LeftButton);
        QCOMPARE(answerer.texts(), asked ? QStringList{DeleteQuestion} : QStringList{});
        if (asked)
            QCOMPARE(answerer.seen[0].icon, QMessageBox::Question);
    }
    // Row 1 is the one picked above.
    if (deleted)
        expected.removeAt(1);
    QCOMPARE(storedList(*m_db, table, column), expected);
    // No fresh entry is opened until the add button is used.
    QCOMPARE(gridEntries(view), expected);
}

// Right after opening, the current row is the fresh, unstored entry; these rows say which boxes
// deleting it must bring.
void SettingsWindowTest::deletingThePendingEntryDeletesNothing_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QStringList>("boxes");

    // Deletes by key have no key to go by: the user is told to pick an entry first.
    QTest::newRow("category") << 0 << u"yongtu"_s << u"yongtu"_s << u"DBGrid1"_s << u"Button2"_s
                              << QStringList{PickFirst};
    QTest::newRow("design") << 2 << u"xiupian"_s << u"xiangmu"_s << u"DBGrid3"_s << u"Button4"_s
                            << QStringList{PickFirst};
    // The size list drops the fresh entry itself.
    QTest::newRow("size") << 1 << u"asize"_s << u"asize"_s << u"DBGrid2"_s << u"Button6"_s
                          << QStringList{DeleteQuestion};
}

// Yes is the answer, so the size page's question is accepted; either way the stored entries must
// be unchanged.
void SettingsWindowTest::deletingThePendingEntryDeletesNothing() {
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, grid);
    QFETCH(QString, remove);
    QFETCH(QStringList, boxes);
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(page);
    const QStringList before = storedList(*m_db, table, column);

    BoxAnswerer answerer(QMessageBox::Yes);
    QTest::mouseClick(window->findChild<QPushButton*>(remove), Qt::LeftButton);
    QCOMPARE(answerer.texts(), boxes);
    QCOMPARE(storedList(*m_db, table, column), before);
    const QStringList shown = gridEntries(window->findChild<QTableView*>(grid));
    // Only the first before.size() rows are compared, so a trailing fresh row is allowed either
    // way.
    QCOMPARE(shown.mid(0, before.size()), before);
}

void SettingsWindowTest::overlongEntryIsRefused_data() {
    listPages_data();
}

// Types one character over the page's limit and expects a single error box naming that limit and
// saying nothing was stored. Removing one character then stores exactly width characters without
// any box; on the category page, for example, 101 is refused and 100 stored.
void SettingsWindowTest::overlongEntryIsRefused() {
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, edit);
    QFETCH(QString, add);
    QFETCH(int, width);
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(page);
    auto* box = window->findChild<QLineEdit*>(edit);
    auto* addButton = window->findChild<QPushButton*>(add);
    const QStringList before = storedList(*m_db, table, column);
    // width + 1 copies of one character.
    const QString tooLong(width + 1, u'长');

    {
        BoxAnswerer answerer;
        type(box, tooLong);
        QTest::mouseClick(addButton, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
        const QString message = answerer.seen[0].text;
        QVERIFY2(message.contains(u"最多只能有 %1 个字符"_s.arg(width)), qPrintable(message));
        QVERIFY2(message.contains(u"没有保存"_s), qPrintable(message));
    }
    QCOMPARE(storedList(*m_db, table, column), before);
    // The refused text stays, to be shortened.
    QCOMPARE(box->text(), tooLong);

    // Typing leaves the cursor at the end, so Backspace removes the last character, leaving
    // exactly width.
    QTest::keyClick(box, Qt::Key_Backspace);
    BoxAnswerer none;
    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(none.texts(), QStringList());
    QCOMPARE(storedList(*m_db, table, column), before + QStringList{QString(width, u'长')});
}

// Saving must work both when the gs table already has a row and when it has none.
void SettingsWindowTest::studioDetailsAreSaved_data() {
    QTest::addColumn<bool>("emptyTable");
    QTest::newRow("first row") << false;
    QTest::newRow("table without a row") << true;
}

void SettingsWindowTest::studioDetailsAreSaved() {
    QFETCH(bool, emptyTable);
    // Runs before the window opens, so the window sees a table with no row.
    if (emptyTable)
        data::Command(*m_db, u"delete from gs"_s).execute();
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(3);
    const QList<std::pair<QString, QString>> typed{{u"DBEdit4"_s, u"玫瑰婚纱摄影"_s},
                                                   {u"DBEdit5"_s, u"010-88886666"_s},
                                                   {u"DBEdit6"_s, u"解放路 18 号"_s}};
    // Each edit is cleared first because the page shows stored values and typing inserts at the
    // cursor.
    for (const auto& [edit, text] : typed) {
        auto* box = window->findChild<QLineEdit*>(edit);
        box->clear();
        type(box, text);
    }

    BoxAnswerer answerer;
    QTest::mouseClick(window->findChild<QPushButton*>(u"Button7"_s), Qt::LeftButton);
    // Exactly one information box, with this exact text.
    QCOMPARE(answerer.texts(), QStringList{u"保存成功！要重新启动后才起做用！"_s});
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Information);

    data::Query gs(*m_db, u"select * from gs"_s);
    gs.open();
    // Either case must leave exactly one row: the existing row updated, or a new one added, with
    // no duplicate.
    QCOMPARE(gs.rowCount(), 1);
    QCOMPARE(gs.text(u"GSname"_s), u"玫瑰婚纱摄影"_s);
    QCOMPARE(gs.text(u"GStel"_s), u"010-88886666"_s);
    QCOMPARE(gs.text(u"addr"_s), u"解放路 18 号"_s);
}

// 51 characters against a limit the message must state as 50. The test expects the fixture's
// single gs row to keep its empty GSname and the edit to keep what was typed.
void SettingsWindowTest::overlongStudioNameIsRefused() {
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(3);
    auto* name = window->findChild<QLineEdit*>(u"DBEdit4"_s);
    const QString tooLong(51, u'影');
    type(name, tooLong);

    BoxAnswerer answerer;
    QTest::mouseClick(window->findChild<QPushButton*>(u"Button7"_s), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
    QVERIFY2(answerer.seen[0].text.contains(u"影楼名称"_s), qPrintable(answerer.seen[0].text));
    QVERIFY2(answerer.seen[0].text.contains(u"50"_s), qPrintable(answerer.seen[0].text));
    QCOMPARE(storedList(*m_db, u"gs"_s, u"GSname"_s), QStringList{QString()});
    QCOMPARE(name->text(), tooLong);
}

// All four combinations of the two options.
void SettingsWindowTest::shuffleOptionsAreSavedAndReadBack_data() {
    QTest::addColumn<bool>("hotKey");
    QTest::addColumn<bool>("autoShuffle");
    QTest::newRow("hot key only") << true << false;
    QTest::newRow("automatic only") << false << true;
    QTest::newRow("both") << true << true;
    QTest::newRow("neither") << false << false;
}

// Stores the opposite of the target first. The page must then show that stored state, and one
// click on each box flips it to the target, so both reading and saving are checked in every
// direction; for example, hotKey true starts stored false, shows unchecked, becomes checked and
// must save as true.
void SettingsWindowTest::shuffleOptionsAreSavedAndReadBack() {
    QFETCH(bool, hotKey);
    QFETCH(bool, autoShuffle);
    // The page shows what is stored, whatever it was.
    {
        // These queries live in this scope, so they are finished with before the window opens.
        data::Query dir1(*m_db, u"select * from dir1path"_s);
        dir1.open();
        dir1.edit();
        dir1.setBoolean(u"dir1"_s, !hotKey);
        dir1.post();
        data::Query ths(*m_db, u"select * from ths"_s);
        ths.open();
        ths.edit();
        ths.setBoolean(u"luan"_s, !autoShuffle);
        ths.post();
    }
    auto window = openWindow();
    window->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(4);
    auto* hotKeyBox = window->findChild<QCheckBox*>(u"CheckBox1"_s);
    auto* autoBox = window->findChild<QCheckBox*>(u"CheckBox2"_s);
    QCOMPARE(hotKeyBox->isChecked(), !hotKey);
    QCOMPARE(autoBox->isChecked(), !autoShuffle);

    // On the tick mark: the box is wider than its text.
    for (QCheckBox* box : {hotKeyBox, autoBox})
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    BoxAnswerer answerer;
    QTest::mouseClick(window->findChild<QPushButton*>(u"Button8"_s), Qt::LeftButton);
    QCOMPARE(
        answerer.texts(),
        QStringList{u"保存成功！“隐藏乱序菜单”重新启动程序后才启作用！“自动打乱照片”切换文件夹时起作用！"_s});
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Information);

    // Reads the options back through SettingsStore rather than the raw tables.
    const data::SettingsStore store(*m_db);
    QCOMPARE(store.shuffleByHotKey(), hotKey);
    QCOMPARE(store.shuffleOnLoad(), autoShuffle);
}

// Closing the window must not store the typed entry. Showing the same object again keeps the page
// and the edit's text.
void SettingsWindowTest::reopeningKeepsThePageAndWhatWasTyped() {
    auto window = openWindow();
    auto* pages = window->findChild<QTabWidget*>(u"PageControl1"_s);
    pages->setCurrentIndex(1);
    auto* box = window->findChild<QLineEdit*>(u"DBEdit2"_s);
    type(box, u"40寸"_s);
    const QStringList before = storedList(*m_db, u"asize"_s, u"asize"_s);

    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QCOMPARE(storedList(*m_db, u"asize"_s, u"asize"_s), before);
    window->show();
    // Only waits for exposure; this test does not need focus.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(box->text(), u"40寸"_s);
}

// One window adds a category and deletes the first design entry after confirming. Then a second
// connection writes a size entry, and a second window must show all of it.
void SettingsWindowTest::changesReachOtherWindowsAndConnections() {
    auto first = openWindow();
    auto* pages = first->findChild<QTabWidget*>(u"PageControl1"_s);
    type(first->findChild<QLineEdit*>(u"DBEdit1"_s), u"相框"_s);
    QTest::mouseClick(first->findChild<QPushButton*>(u"Button1"_s), Qt::LeftButton);
    pages->setCurrentIndex(2);
    // Row 0 of the design grid; the check below assumes its text is the one shown there.
    clickGridRow(first->findChild<QTableView*>(u"DBGrid3"_s), 0);
    {
        BoxAnswerer yes(QMessageBox::Yes);
        QTest::mouseClick(first->findChild<QPushButton*>(u"Button4"_s), Qt::LeftButton);
    }

    // What the requirement dialogs will read at their next opening.
    const QStringList categories = storedList(*m_db, u"yongtu"_s, u"yongtu"_s);
    const QStringList designs = storedList(*m_db, u"xiupian"_s, u"xiangmu"_s);
    // The added category comes last in the table's row order.
    QCOMPARE(categories.last(), u"相框"_s);
    QVERIFY(!designs.contains(u"去痘"_s));

    // The open window holds no lock: another program on the same file can write at once.
    data::Connection other;
    // A zero timeout makes the write fail at once if the window's connection held a lock, instead
    // of waiting for it.
    other.setBusyTimeoutMs(0);
    other.open(m_program->file(data::ProgramFolder::SettingsDatabase));
    data::Query sizes(other, u"select * from asize"_s);
    sizes.open();
    sizes.append();
    sizes.setText(u"asize"_s, u"48寸"_s);
    sizes.post();

    // Not shown: each grid is expected to have loaded its entries at construction, plus one
    // trailing fresh row.
    auto second = std::make_unique<settings::SettingsWindow>(*m_db, nullptr);
    QCOMPARE(gridEntries(second->findChild<QTableView*>(u"DBGrid1"_s)),
             categories + (QStringList{QString()}));
    QCOMPARE(gridEntries(second->findChild<QTableView*>(u"DBGrid3"_s)), designs + (QStringList{QString()}));
    // The size grid's last two rows are the other connection's entry and the fresh row.
    QCOMPARE(gridEntries(second->findChild<QTableView*>(u"DBGrid2"_s)).last(2),
             (QStringList{u"48寸"_s, QString()}));
}

// Creates the QApplication that the widgets need and runs every private slot with its data rows.
// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsWindowTest)
#include "tst_settingswindow.moc"
