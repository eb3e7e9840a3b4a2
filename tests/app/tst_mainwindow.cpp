// The main window as a user meets it, driven offscreen through its named controls.
#include "EffectFixture.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "browse/CustomerSession.h"
#include "browse/FolderTree.h"
#include "browse/PhotoListModel.h"
#include "browse/ThumbnailGrid.h"
#include "browse/ThumbnailLoader.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "data/SettingsStore.h"
#include "platform/Error.h"
#include "platform/GlobalHotKey.h"
#include "tools/CropView.h"
#include "tools/CropWindow.h"
#include "tools/EffectPanel.h"
#include "tools/TemplateStrip.h"
#include "widgets/ErrorBox.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace tarvolin;

namespace {

// Lists a menu as "objectName text" for each action and "-" for each separator, so one comparison
// checks order, names and captions together.
QStringList itemsOf(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? u"-"_s : action->objectName() + u' ' + action->text());
    return items;
}

// Writes the hot-key shuffle option straight into the program folder's settings database, to the
// same dir1 column of dir1path that the settings window's save writes; the connection closes when
// the function returns, before a window reads the option.
void setHotKeyOption(const QString& programDir, bool on) {
    data::Connection db(QDir(programDir).filePath(data::ProgramFolder::SettingsDatabase));
    data::Query row(db, u"select * from dir1path"_s);
    row.open();
    row.edit();
    row.setBoolean(u"dir1"_s, on);
    row.post();
}

} // namespace

// Each test gets a fresh program folder and fresh desktop data folders from init, and cleanup
// releases them again.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsItsControlsWithTheirTexts();
    void menusHoldEveryItemInOrder();
    void buttonsStayCentredAtEveryWidth();
    void shuffleItemFollowsTheHotKeyOption();
    void panelWidthSurvivesARestartAndCloseWritesTheAssociation();
    void hugeStoredPanelWidthLeavesTheGridItsRoom();
    void commandLinePhotoSelectsItsFolder();
    void settingsDatabaseThatCannotOpenNamesTheFile();
    void errorsReachTheStandardErrorBox();
    void folderLoadFillsGridAndCustomerFields();
    void chooseDropUndoRedoFromTheGridMenu();
    void viewsFromTheViewMenu();
    void folderThatCannotBeLoadedKeepsTheProgramRunning();
    void settingsWindowIsCreatedOnceAndReused();
    void requirementWindowsOpenFromTheirControls();
    void exportWithNothingChosenSaysSo();
    void printWithNothingChosenSaysSoAndEmptiesThePrintDatabase();
    void printWritesTheRowsOffTheWindowThreadOnceThenOpensThePreview();
    void doubleClickOpensTheViewerOnThatPhoto();
    void countLabelShowsWholeAndCentred();
    void selectAllChoosesInGridOrderAndNamesRefusedPhotos();
    void undoErrorReachesTheErrorBox();
    void addRequirementWithNothingSelectedOpensForNoPhoto();
    void hotKeyIsIgnoredUnderAModalWindow();
    void exportMenuOpensRightOfTheButton();
    void anotherCountersChoiceShowsWithinASecond();
    void oldJetSelectionFileIsSetAsideOnRequest();
    void repairedSelectionFileIsSaid();
    void rotationTurnsTheSelectedPhotosOffTheWindowThread();
    void rotationStopsAtAReadOnlyPhotoAndSaysWhich();
    void renameTakesTheSelectionInOrderAndReloadsTheGrid();
    void cropTakesTheFirstSelectedPhotoAndRebuildsItsThumbnail();
    void effectsButtonTogglesThePanelAndADropUsesTheGridSelectionInOrder();

private:
    std::unique_ptr<app::MainWindow> makeWindow(const QStringList& arguments = {});
    // A shown window with `folder` loaded (none when empty).
    std::unique_ptr<app::MainWindow> shownWindowOn(const QString& folder);

    // Replaced in init for every test, so no test sees files that another one wrote.
    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<QTemporaryDir> m_xdg;
};

void MainWindowTest::init() {
    m_program = std::make_unique<test::ProgramFolderFixture>();
    m_xdg = std::make_unique<QTemporaryDir>();
    // The association goes into throw-away desktop folders, never the tester's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_xdg->filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_xdg->filePath(u"config"_s)));
}

void MainWindowTest::cleanup() {
    // Dropping the pointers removes both temporary folders.
    m_program.reset();
    m_xdg.reset();
}

std::unique_ptr<app::MainWindow> MainWindowTest::makeWindow(const QStringList& arguments) {
    // The splitter tests count on 1200 by 800: they give the panel a width w and the grid 1200 -
    // w.
    auto window = std::make_unique<app::MainWindow>(data::ProgramFolder(m_program->path()), arguments);
    window->resize(1200, 800);
    return window;
}

std::unique_ptr<app::MainWindow> MainWindowTest::shownWindowOn(const QString& folder) {
    auto window = makeWindow();
    window->show();
    // A warning, not QVERIFY: on failure the QTest checks return from the function with no value,
    // which a function returning a window cannot do.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the main window was not exposed");
    // An empty folder means a window with nothing loaded.
    if (!folder.isEmpty())
        window->loadFolder(folder);
    return window;
}

void MainWindowTest::showsItsControlsWithTheirTexts() {
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->objectName(), u"TFormSeeMain"_s);
    QCOMPARE(window->windowTitle(), u"Tarvolin 4.0"_s);
    // With no folder loaded, the count label shows zero.
    QCOMPARE(window->findChild<QLabel*>(u"Label88a"_s)->text(), u"当前照片张数：0张"_s);
    QCOMPARE(window->findChild<QWidget*>(u"Panel1"_s)->height(), 47);
    QCOMPARE(window->findChild<QWidget*>(u"pb"_s)->height(), 16);
    QVERIFY(window->findChild<QWidget*>(u"dir1"_s)->isVisible());
    QVERIFY(window->findChild<QWidget*>(u"ImageEnMView1"_s)->isVisible());
    // The effects panel starts hidden.
    QVERIFY(!window->findChild<QWidget*>(u"panel2aa"_s)->isVisible());
    for (const QString& edit : {u"Edit1"_s, u"Edit2"_s})
        QVERIFY(window->findChild<QWidget*>(edit));

    const QList<std::pair<QString, QString>> buttons{
        {u"BitBtn1"_s, u"整体备注"_s}, {u"BitBtn3"_s, u"打印照片"_s}, {u"BitBtn4"_s, u"倒出照片"_s},
        {u"BitBtn5"_s, u"系统设置"_s}, {u"Button1"_s, u"照片效果"_s}, {u"BitBtn6"_s, u"关于软件"_s}};
    // -1 marks that no button has been seen yet, so the spacing check starts at the second button:
    // each top edge must be 40 below the one before.
    int previousTop = -1;
    for (const auto& [name, caption] : buttons) {
        const auto* button = window->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->size(), QSize(124, 27));
        if (previousTop >= 0)
            QCOMPARE(button->y() - previousTop, 40);
        previousTop = button->y();
    }
    QCOMPARE(window->findChild<QPushButton*>(u"BitBtn7"_s)->text(), u"查看已选"_s);
}

void MainWindowTest::menusHoldEveryItemInOrder() {
    auto window = makeWindow();
    // Separators are items too, including the one the grid menu starts with.
    QCOMPARE(itemsOf(window->findChild<QMenu*>(u"PopupMenu1"_s)), (QStringList{u"-"_s,
                                                                               u"N1 选中该片"_s,
                                                                               u"N2 不要该片"_s,
                                                                               u"-"_s,
                                                                               u"N7 添加制作要求"_s,
                                                                               u"N10 修改制作要求"_s,
                                                                               u"-"_s,
                                                                               u"N9 乱序排列"_s,
                                                                               u"-"_s,
                                                                               u"N11 顺时针旋转"_s,
                                                                               u"N12 逆时针旋转"_s,
                                                                               u"-"_s,
                                                                               u"N28 重命名"_s,
                                                                               u"-"_s,
                                                                               u"N23 裁剪照片"_s,
                                                                               u"-"_s,
                                                                               u"N31 倒出全部挑好的照片"_s,
                                                                               u"n32 倒出制作要求到Excel"_s,
                                                                               u"-"_s,
                                                                               u"N21 全选"_s,
                                                                               u"-"_s,
                                                                               u"compareAction 对比照片"_s}));
    QCOMPARE(itemsOf(window->findChild<QMenu*>(u"PopupMenu3"_s)),
             (QStringList{u"N15 未选照片"_s, u"N16 已选照片"_s, u"-"_s, u"N18 返回混合区域"_s}));
    QCOMPARE(itemsOf(window->findChild<QMenu*>(u"PopupMenu2"_s)),
             (QStringList{u"N4 倒出选中的照片"_s, u"-"_s, u"EXCEL1 倒出制作要求到EXCEL"_s}));
}

void MainWindowTest::buttonsStayCentredAtEveryWidth() {
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* splitter = window->findChild<QSplitter*>(u"Splitter2"_s);
    auto* column = window->findChild<QScrollArea*>(u"ScrollBox1"_s)->widget();
    auto* label = window->findChild<QLabel*>(u"Label88a"_s);

    // At each panel width the six buttons stay centred in the column: in a column 222 wide, a
    // 124-wide button sits at x = 49.
    for (int width : {160, 222, 301, 455}) {
        splitter->setSizes({width, 1200 - width});
        // Lets the layout settle at the new width before positions are read.
        QCoreApplication::processEvents();
        for (const QString& name :
             {u"BitBtn1"_s, u"BitBtn3"_s, u"BitBtn4"_s, u"BitBtn5"_s, u"Button1"_s, u"BitBtn6"_s})
            QCOMPARE(window->findChild<QPushButton*>(name)->x(), (column->width() - 124) / 2);
        QCOMPARE(label->x(), (column->width() - label->width()) / 2);
    }
}

void MainWindowTest::shuffleItemFollowsTheHotKeyOption() {
    {
        auto window = makeWindow();
        QVERIFY(!window->hotKeyShuffle());
        QVERIFY(window->findChild<QAction*>(u"N9"_s)->isVisible());
    }
    setHotKeyOption(m_program->path(), true);
    auto window = makeWindow();
    QVERIFY(window->hotKeyShuffle());
    QVERIFY(!window->findChild<QAction*>(u"N9"_s)->isVisible());
}

void MainWindowTest::panelWidthSurvivesARestartAndCloseWritesTheAssociation() {
    const QString setDat = m_program->file(u"Set.dat"_s);
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // 222 is the width with no Set.dat.
        QCOMPARE(window->leftPanelWidth(), 222);
        window->findChild<QSplitter*>(u"Splitter2"_s)->setSizes({287, 900});
        // Closing writes the panel width to Set.dat, and the desktop entry and jpeg association
        // under the folders set in init.
        QVERIFY(window->close());
    }
    QCOMPARE(QSettings(setDat, QSettings::IniFormat).value(u"Options/LeftWidth"_s).toInt(), 287);

    QFile desktop(m_xdg->filePath(u"data/applications/tarvolin.desktop"_s));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    QVERIFY2(entry.contains(m_program->file(u"tarvolin"_s)), qPrintable(entry));
    QFile mimeApps(m_xdg->filePath(u"config/mimeapps.list"_s));
    QVERIFY(mimeApps.open(QIODevice::ReadOnly));
    // mimeapps.list must make the desktop entry the handler for jpeg files.
    QVERIFY(mimeApps.readAll().contains("image/jpeg=tarvolin.desktop"));

    {
        // A second start reads back 287; once Set.dat is removed, the third start falls back to
        // 222.
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->leftPanelWidth(), 287);
    }
    QFile::remove(setDat);
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->leftPanelWidth(), 222);
}

void MainWindowTest::hugeStoredPanelWidthLeavesTheGridItsRoom() {
    const QString setDat = m_program->file(u"Set.dat"_s);
    // An ini file with CRLF line ends and a width far wider than any screen.
    test::writeFile(setDat, "[Options]\r\nLeftWidth=50000\r\n");
    int half = 0;
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Example: on a screen 1920 wide, half is 960, so the panel may take at most 960 and the
        // grid at least 1200 - 960 - 40 = 200.
        half = window->screen()->availableGeometry().width() / 2;
        QVERIFY2(window->leftPanelWidth() <= half, qPrintable(QString::number(window->leftPanelWidth())));
        QVERIFY2(window->grid()->width() >= window->width() - half - 40,
                 qPrintable(QString::number(window->grid()->width())));
        QVERIFY(window->close());
    }
    // The sensible width is what is saved back.
    QVERIFY(QSettings(setDat, QSettings::IniFormat).value(u"Options/LeftWidth"_s).toInt() <= half);
    QFile::remove(setDat);
}

void MainWindowTest::commandLinePhotoSelectsItsFolder() {
    QTemporaryDir photos;
    const QString folder = photos.filePath(u"13901999986-张 小丽 婚纱"_s);
    test::writeFile(folder + u"/IMG 0001.jpg"_s, "x");
    // The association passes the path unquoted: it arrives cut at each space.
    const QStringList arguments = QString(folder + u"/IMG 0001.jpg"_s).split(u' ');
    // Two spaces in the folder name and one in the file name cut the path into four arguments.
    QCOMPARE(arguments.size(), 4);

    auto window = makeWindow(arguments);
    auto* tree = window->findChild<browse::FolderTree*>(u"dir1"_s);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // QTRY, because the tree selects the folder after the window is shown, not during
    // construction.
    QTRY_COMPARE(tree->selectedFolder(), folder);
}

void MainWindowTest::settingsDatabaseThatCannotOpenNamesTheFile() {
    const QString settings = m_program->file(data::ProgramFolder::SettingsDatabase);
    // Two cases: a missing file (the empty array writes nothing) and a file of plain text.
    for (const QByteArray& damage : {QByteArray(), QByteArray("this is not a database, it is a text file")}) {
        QFile::remove(settings);
        if (!damage.isEmpty())
            test::writeFile(settings, damage);
        try {
            makeWindow();
            // makeWindow must throw; reaching QFAIL means construction succeeded.
            QFAIL("the window started without its settings database");
        } catch (const Error& error) {
            // The message must name the file with native separators.
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(settings)),
                     qPrintable(error.message()));
        }
    }
}

void MainWindowTest::errorsReachTheStandardErrorBox() {
    // The box's title is expected to be this display name.
    QApplication::setApplicationDisplayName(u"Tarvolin 4.0"_s);
    QString seenTitle;
    QString seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    // Queued before guarded opens its box; the zero timer fires inside the box's own event loop,
    // records the box and closes it.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        box->accept();
    });
    // after becomes true only if guarded returns normally instead of rethrowing the error.
    bool after = false;
    widgets::guarded(nullptr, [] { throw Error(u"磁盘已满"_s); });
    after = true;
    QVERIFY(after);
    QCOMPARE(seenTitle, u"Tarvolin 4.0"_s);
    QCOMPARE(seenText, u"磁盘已满"_s);
    QCOMPARE(seenIcon, QMessageBox::Critical);
}

namespace {

// Writes count files named with a two-digit number, IMG_01.jpg, IMG_02.jpg and so on (i = 3 gives
// IMG_03.jpg); their content is no image, since only the names matter to these tests.
QString makePhotoFolder(const QTemporaryDir& dir, const QString& name, int count) {
    const QString folder = dir.filePath(name);
    for (int i = 1; i <= count; ++i)
        test::writeFile(folder + u"/IMG_%1.jpg"_s.arg(i, 2, 10, QChar(u'0')), "not a photo");
    return folder;
}

// The caption colour the grid's model gives the photo.
QString captionColourOf(app::MainWindow& window, const QString& key) {
    const int row = window.grid()->photos()->rowOfKey(key);
    const QColor colour = window.grid()->photos()->index(row).data(Qt::ForegroundRole).value<QColor>();
    if (colour == QColor(0, 0, 0))
        return u"black"_s;
    if (colour == QColor(0xff, 0, 0))
        return u"red"_s;
    if (colour == QColor(0, 0, 0xff))
        return u"blue"_s;
    return colour.name();
}

// Runs `handle` on the next modal window that opens, and records its name and text.
QStringList* answerNextModal(QObject* context, std::function<void(QWidget*)> handle) {
    auto* seen = new QStringList;
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, seen, handle = std::move(handle)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        *seen << modal->objectName();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            *seen << box->text();
        if (auto* count = modal->findChild<QLabel*>(u"Label7a"_s))
            *seen << count->text();
        // handle runs last, after the texts are read, because it may close the window.
        handle(modal);
    });
    timer->start();
    return seen;
}

} // namespace

void MainWindowTest::folderLoadFillsGridAndCustomerFields() {
    QTemporaryDir photos;
    // The folder name is split at its hyphen into the two customer fields.
    const QString folder = makePhotoFolder(photos, u"13901999986-张小丽"_s, 3);
    const QString empty = photos.filePath(u"123-abc"_s);
    QVERIFY(QDir().mkpath(empty));
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    window->loadFolder(folder);
    auto* grid = window->grid();
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(window->findChild<QLabel*>(u"Label88a"_s)->text(), u"当前照片张数：3张"_s);
    QCOMPARE(window->findChild<QLineEdit*>(u"Edit1"_s)->text(), u"13901999986"_s);
    QCOMPARE(window->findChild<QLineEdit*>(u"Edit2"_s)->text(), u"张小丽"_s);
    // Loading selects the first photo.
    QCOMPARE(grid->selectedRowsInOrder(), QList<int>{0});
    // Loading creates the selection database file in the photo folder.
    QVERIFY(QFile::exists(folder + u"/ImageTag.dll"_s));

    // A folder without photos: empty grid, count 0, customer fields from its name, and the
    // previous customer's selection database closed.
    window->loadFolder(empty);
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(window->findChild<QLabel*>(u"Label88a"_s)->text(), u"当前照片张数：0张"_s);
    QCOMPARE(window->findChild<QLineEdit*>(u"Edit1"_s)->text(), u"123"_s);
    QCOMPARE(window->findChild<QLineEdit*>(u"Edit2"_s)->text(), u"abc"_s);
    // The session is closed as well.
    QVERIFY(!window->session().isOpen());
}

void MainWindowTest::chooseDropUndoRedoFromTheGridMenu() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"c"_s, 4);
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->loadFolder(folder);
    auto* grid = window->grid();

    // Ctrl+click builds a selection in the order of the clicks.
    auto clickRow = [grid](int row, Qt::KeyboardModifiers modifiers) {
        const QRect rect = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, rect.center());
    };
    clickRow(2, Qt::NoModifier);
    clickRow(0, Qt::ControlModifier);
    clickRow(3, Qt::ControlModifier);
    // The selection keeps click order, not grid order; Ctrl-clicking row 0 again takes it out and
    // leaves 2, 3.
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 0, 3}));
    clickRow(0, Qt::ControlModifier);
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 3}));

    // A right-click keeps a multi-selection for the menu.
    const QRect third = grid->visualRect(grid->model()->index(3, 0));
    QTest::mousePress(grid->viewport(), Qt::RightButton, Qt::NoModifier, third.center());
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, Qt::NoModifier, third.center());
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 3}));

    // Rows 2 and 3, counted from 0, are IMG_03 and IMG_04; choosing them turns their captions red.
    window->findChild<QAction*>(u"N1"_s)->trigger();
    QCOMPARE(captionColourOf(*window, u"IMG_03.jpg"_s), u"red"_s);
    QCOMPARE(captionColourOf(*window, u"IMG_04.jpg"_s), u"red"_s);
    QCOMPARE(captionColourOf(*window, u"IMG_01.jpg"_s), u"black"_s);

    // Ctrl+Z undoes the choice, and Ctrl+Shift+Z redoes it.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(captionColourOf(*window, u"IMG_03.jpg"_s), u"black"_s);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(captionColourOf(*window, u"IMG_03.jpg"_s), u"red"_s);

    // A right-click with one other thumbnail selected selects the clicked one.
    clickRow(1, Qt::NoModifier);
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    QTest::mousePress(grid->viewport(), Qt::RightButton, Qt::NoModifier, first.center());
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, Qt::NoModifier, first.center());
    QCOMPARE(grid->selectedRowsInOrder(), QList<int>{0});

    // Drops every photo and turns the chosen captions back to black; one undo of that step
    // restores them, checked here on IMG_04.
    grid->selectAll();
    window->findChild<QAction*>(u"N2"_s)->trigger();
    for (const QString& key : {u"IMG_03.jpg"_s, u"IMG_04.jpg"_s})
        QCOMPARE(captionColourOf(*window, key), u"black"_s);
    window->session().undoStack()->undo();
    QCOMPARE(captionColourOf(*window, u"IMG_04.jpg"_s), u"red"_s);
}

void MainWindowTest::viewsFromTheViewMenu() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"v"_s, 10);
    auto window = makeWindow();
    // Not shown: loading and the view items work on a hidden window.
    window->loadFolder(folder);
    // Three of the ten photos are chosen straight through the store.
    for (const QString& key : {u"IMG_02.jpg"_s, u"IMG_05.jpg"_s, u"IMG_09.jpg"_s})
        window->session().store().choose(key);
    auto* label = window->findChild<QLabel*>(u"Label88a"_s);

    // The unchosen view: 10 - 3 = 7 rows.
    window->findChild<QAction*>(u"N15"_s)->trigger();
    QCOMPARE(window->grid()->model()->rowCount(), 7);
    QCOMPARE(label->text(), u"当前照片张数：7张"_s);

    // A chosen photo's file is deleted: the mixed view lists the nine files left and the chosen
    // view two rows, while the count label is expected to say 3, one more than the rows shown.
    QVERIFY(QFile::remove(folder + u"/IMG_05.jpg"_s));
    window->findChild<QAction*>(u"N18"_s)->trigger();
    QCOMPARE(window->grid()->model()->rowCount(), 9);
    window->findChild<QAction*>(u"N16"_s)->trigger();
    QCOMPARE(window->grid()->model()->rowCount(), 2);
    QCOMPARE(label->text(), u"当前照片张数：3张"_s);

    // The shuffle reorders the view it is in and leaves the stored option alone.
    window->findChild<QAction*>(u"N18"_s)->trigger();
    const QStringList nameOrder = window->grid()->photos()->keys();
    bool reordered = false;
    // A shuffle can give back the name order by chance, so up to five tries are allowed before the
    // test fails.
    for (int attempt = 0; attempt < 5 && !reordered; ++attempt) {
        window->findChild<QAction*>(u"N9"_s)->trigger();
        reordered = window->grid()->photos()->keys() != nameOrder;
    }
    QVERIFY(reordered);
    QCOMPARE(window->grid()->model()->rowCount(), 9);
    // Shuffling by hand leaves the stored auto-shuffle option off.
    QVERIFY(!data::SettingsStore(window->settingsConnection()).shuffleOnLoad());
    // Going back to the mixed view restores name order.
    window->findChild<QAction*>(u"N18"_s)->trigger();
    QCOMPARE(window->grid()->photos()->keys(), nameOrder);
}

void MainWindowTest::folderThatCannotBeLoadedKeepsTheProgramRunning() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"ro"_s, 2);
    // Without the selection template the folder cannot be opened; the error must mention the
    // template, the grid stays empty, and loadFolder returns.
    QFile::remove(m_program->file(data::ProgramFolder::SelectionTemplate));
    auto window = makeWindow();
    QString message;
    QTimer::singleShot(0, this, [&message] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->accept();
        }
    });
    window->loadFolder(folder);
    QVERIFY2(message.contains(u"模板"_s), qPrintable(message));
    QCOMPARE(window->grid()->model()->rowCount(), 0);
}

void MainWindowTest::settingsWindowIsCreatedOnceAndReused() {
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QList<QWidget*> shown;
    // Queues a zero timer before each click; mouseClick runs the dialog's exec, and the timer
    // fires inside it, records the modal window and rejects it. Both clicks must give the same
    // pointer.
    auto closeNext = [this, &shown] {
        QTimer::singleShot(0, this, [&shown] {
            QWidget* dialog = QApplication::activeModalWidget();
            shown << dialog;
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
        });
    };
    auto* button = window->findChild<QPushButton*>(u"BitBtn5"_s);
    closeNext();
    QTest::mouseClick(button, Qt::LeftButton);
    closeNext();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(shown.size(), 2);
    // A non-null first entry shows that a dialog did open.
    QVERIFY(shown.first());
    QCOMPARE(shown.first()->objectName(), u"TFormsysset"_s);
    QCOMPARE(shown.first(), shown.last());
}

void MainWindowTest::requirementWindowsOpenFromTheirControls() {
    QTemporaryDir photos;
    const QString empty = photos.filePath(u"empty"_s);
    QVERIFY(QDir().mkpath(empty));
    const QString folder = makePhotoFolder(photos, u"r"_s, 3);
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QStringList opened;
    // Records the modal window's object name and, where it has one, its Label7a file count, then
    // rejects it.
    auto recordNext = [this, &opened] {
        QTimer::singleShot(0, this, [&opened] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            QString entry = dialog->objectName();
            if (auto* count = dialog->findChild<QLabel*>(u"Label7a"_s))
                entry += u' ' + count->text();
            opened << entry;
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
        });
    };

    // The overall remark needs a folder with photos.
    window->loadFolder(empty);
    QTest::mouseClick(window->findChild<QPushButton*>(u"BitBtn1"_s), Qt::LeftButton);
    QVERIFY(opened.isEmpty());

    window->loadFolder(folder);
    // All three photos are selected, so the requirement dialog counts three files.
    window->grid()->selectAll();
    recordNext();
    window->findChild<QAction*>(u"N7"_s)->trigger();
    recordNext();
    QTest::mouseClick(window->findChild<QPushButton*>(u"BitBtn1"_s), Qt::LeftButton);
    // The requirement dialog shows its file count; the overall remark dialog has no count label.
    QCOMPARE(opened, (QStringList{u"TFormbeizhu2 共3个文件"_s, u"TFormbeizhu"_s}));
}

void MainWindowTest::exportWithNothingChosenSaysSo() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"e"_s, 2);
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->loadFolder(folder);
    QStringList messages;
    // With nothing chosen, the export item and the export-all item both report the same message.
    for (const char* item : {"N4", "N31"}) {
        QTimer::singleShot(0, this, [&messages] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        });
        window->findChild<QAction*>(QString::fromLatin1(item))->trigger();
    }
    QCOMPARE(messages, (QStringList{u"没有选中的文件。"_s, u"没有选中的文件。"_s}));
}

void MainWindowTest::printWithNothingChosenSaysSoAndEmptiesThePrintDatabase() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"p"_s, 2);
    auto window = shownWindowOn(folder);
    {
        data::Connection print(m_program->file(data::ProgramFolder::PrintDatabase));
        data::Query pic(print, u"select * from pic"_s);
        pic.open();
        pic.append();
        pic.setText(u"fname"_s, u"earlier.jpg"_s);
        pic.post();
    }
    int previews = 0;
    // Counts preview requests instead of opening a preview.
    window->openPreview = [&previews] { ++previews; };
    QStringList messages;
    QTimer::singleShot(0, this, [&messages] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->accept();
        }
    });
    auto* button = window->findChild<QPushButton*>(u"BitBtn3"_s);
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(
        messages,
        QStringList{
            u"目前还没有您选中的照片，请先选中几张照片在打印。提示：点照片缩图然后按鼠标右键，点“选中该片”。"_s});
    QCOMPARE(previews, 0);
    data::Connection print(m_program->file(data::ProgramFolder::PrintDatabase));
    // The earlier row is gone although nothing was printed.
    QCOMPARE(test::rowsOf(print, u"select * from pic"_s).size(), 0);
}

void MainWindowTest::printWritesTheRowsOffTheWindowThreadOnceThenOpensThePreview() {
    QTemporaryDir photos;
    const QString folder = photos.filePath(u"p"_s);
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s})
        QVERIFY(
            QFile::copy(QStringLiteral(TARVOLIN_FIXTURES_DIR "/photos/hopper.jpg"), folder + u'/' + name));
    auto window = shownWindowOn(folder);
    // b is chosen before a, and the print rows follow the choice order.
    window->session().choose({u"b.jpg"_s, u"a.jpg"_s});
    int previews = 0;
    window->openPreview = [&previews] { ++previews; };

    auto* button = window->findChild<QPushButton*>(u"BitBtn3"_s);
    button->click();
    auto* bar = window->findChild<QProgressBar*>(u"pb"_s);
    QCOMPARE(bar->maximum(), 2); // the bar counts the rows while they are written
    button->click();             // while the first print runs
    // Only one preview: the second click during the run started no second print. Waiting 200 ms
    // more confirms that no late one follows.
    QTRY_COMPARE(previews, 1);
    QTest::qWait(200);
    QCOMPARE(previews, 1);
    QCOMPARE(bar->value(), 0);
    data::Connection print(m_program->file(data::ProgramFolder::PrintDatabase));
    QStringList printed;
    for (const QVariantMap& row : test::rowsOf(print, u"select * from pic order by id"_s)) {
        printed << row.value(u"fname"_s).toString();
        // Each row's logo column must hold decodable JPEG data.
        QVERIFY(!QImage::fromData(row.value(u"logo"_s).toByteArray(), "JPEG").isNull());
    }
    QCOMPARE(printed, (QStringList{u"b.jpg"_s, u"a.jpg"_s}));
}

void MainWindowTest::doubleClickOpensTheViewerOnThatPhoto() {
    QTemporaryDir photos;
    const QString folder = photos.filePath(u"d"_s);
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s})
        QVERIFY(
            QFile::copy(QStringLiteral(TARVOLIN_FIXTURES_DIR "/photos/hopper.jpg"), folder + u'/' + name));
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->loadFolder(folder);
    auto* grid = window->grid();

    QStringList opened;
    // The viewer opens as a modal window; 200 ms lets it load before Space and Escape are sent.
    QTimer::singleShot(200, this, [&opened] {
        if (QWidget* viewer = QApplication::activeModalWidget()) {
            opened << viewer->objectName();
            QTest::keyClick(viewer, Qt::Key_Space); // next photo
            QTest::keyClick(viewer, Qt::Key_Escape);
        }
    });
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    // A real double click: press and release, then the second press arrives as a double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(opened, QStringList{u"TFormNewMax"_s});
    // The grid follows the photo the viewer ended on.
    QCOMPARE(grid->selectedRowsInOrder(), QList<int>{2});

    // A double click on empty grid space opens nothing.
    const QRect last = grid->visualRect(grid->model()->index(2, 0));
    // 40 pixels right of the last thumbnail, where there is no item.
    const QPoint empty(last.right() + 40, last.center().y());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    // Still only the one viewer that opened before.
    QCOMPARE(opened.size(), 1);
}

void MainWindowTest::countLabelShowsWholeAndCentred() {
    QTemporaryDir photos;
    auto window = shownWindowOn({});
    auto* label = window->findChild<QLabel*>(u"Label88a"_s);
    // A two-digit and a three-digit count; each time the label must fit its whole text and sit
    // centred, allowing 1 pixel for integer halving.
    for (int count : {60, 123}) {
        window->loadFolder(makePhotoFolder(photos, QString::number(count), count));
        QCOMPARE(label->text(), u"当前照片张数：%1张"_s.arg(count));
        QVERIFY(label->width() >= label->sizeHint().width());
        const int column = label->parentWidget()->width();
        QVERIFY(qAbs(label->x() - (column - label->width()) / 2) <= 1);
    }
}

void MainWindowTest::selectAllChoosesInGridOrderAndNamesRefusedPhotos() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"s"_s, 5);
    // Sixty identical characters plus .jpg, a name that choosing refuses.
    const QString longName = QString(60, u'长') + u".jpg"_s;
    test::writeFile(folder + u'/' + longName, "x");
    auto window = shownWindowOn(folder);
    auto* grid = window->grid();
    // A single row is selected first; select all must still give every row in grid order 0 to 5,
    // not starting from 3.
    grid->selectRow(3);
    window->findChild<QAction*>(u"N21"_s)->trigger();
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{0, 1, 2, 3, 4, 5}));

    // Set up before N1, whose refusal message opens as a modal window.
    QStringList* seen = answerNextModal(this, [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    window->findChild<QAction*>(u"N1"_s)->trigger();
    // seen[0] is the box's object name and seen[1] its text, which must name the long file.
    QVERIFY2(seen->size() >= 2 && seen->at(1).contains(longName), qPrintable(seen->join(u'|')));
    delete seen;
    const auto rows = test::rowsOf(window->session().selection(), u"select fname from pic order by id"_s);
    QStringList written;
    for (const auto& row : rows)
        written << row.value(u"fname"_s).toString();
    // Only the five IMG files are written, in grid order, so the refused name is last among the
    // keys.
    QCOMPARE(written, grid->photos()->keys().mid(0, 5));
}

void MainWindowTest::undoErrorReachesTheErrorBox() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"u"_s, 2);
    auto window = shownWindowOn(folder);
    window->grid()->selectRow(0);
    window->findChild<QAction*>(u"N1"_s)->trigger();
    // One choice means one step on the undo stack.
    QCOMPARE(window->session().undoStack()->index(), 1);
    {
        // Something else breaks the file under the step.
        data::Connection other(folder + u"/ImageTag.dll"_s);
        // Dropping table pic from a second connection makes undoing the step fail.
        QSqlQuery(other.database()).exec(u"drop table pic"_s);
    }
    QStringList* seen = answerNextModal(this, [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    window->findChild<QAction*>(u"undoAction"_s)->trigger();
    // The error must mention the table, and the undo index stays at 1: the failed undo did not
    // move it.
    QVERIFY2(seen->size() >= 2 && seen->at(1).contains(u"pic"_s), qPrintable(seen->join(u'|')));
    delete seen;
    QCOMPARE(window->session().undoStack()->index(), 1);
}

void MainWindowTest::addRequirementWithNothingSelectedOpensForNoPhoto() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"n"_s, 2);
    auto window = shownWindowOn(folder);
    window->grid()->clearSelection();
    // With nothing selected, the requirement dialog still opens and counts zero files; rejecting
    // it writes no row.
    QStringList* seen =
        answerNextModal(this, [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    window->findChild<QAction*>(u"N7"_s)->trigger();
    QCOMPARE(*seen, (QStringList{u"TFormbeizhu2"_s, u"共0个文件"_s}));
    delete seen;
    QVERIFY(test::rowsOf(window->session().selection(), u"select * from pic"_s).isEmpty());
}

void MainWindowTest::hotKeyIsIgnoredUnderAModalWindow() {
    // The option must be on before the window is made, so that the window has a hot-key object to
    // trigger.
    setHotKeyOption(m_program->path(), true);
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"h"_s, 30);
    auto window = shownWindowOn(folder);
    auto* hotKey = window->findChild<platform::GlobalHotKey*>();
    QVERIFY(hotKey);
    const QStringList order = window->grid()->photos()->keys();
    QStringList underModal;
    // The hot key fires inside the modal window's loop and the order is read there; it must not
    // change while a modal window is open.
    QStringList* seen = answerNextModal(this, [&](QWidget* box) {
        emit hotKey->activated();
        underModal = window->grid()->photos()->keys();
        static_cast<QDialog*>(box)->accept();
    });
    // information() blocks until the handler accepts the box.
    QMessageBox::information(window.get(), u"t"_s, u"modal"_s);
    delete seen;
    QCOMPARE(underModal, order);
    // Without a modal window the key shuffles (30 photos: the same order again is unlikely).
    emit hotKey->activated();
    QVERIFY(window->grid()->photos()->keys() != order);
}

void MainWindowTest::exportMenuOpensRightOfTheButton() {
    QTemporaryDir photos;
    auto window = shownWindowOn(makePhotoFolder(photos, u"m"_s, 2));
    auto* button = window->findChild<QPushButton*>(u"BitBtn4"_s);
    auto* menu = window->findChild<QMenu*>(u"PopupMenu2"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(menu->isVisible());
    // The menu's top-left corner is 7 pixels right of the button's right edge, level with its
    // bottom.
    QCOMPARE(menu->pos(), button->mapToGlobal(QPoint(button->width() + 7, button->height())));
    menu->hide();
}

void MainWindowTest::anotherCountersChoiceShowsWithinASecond() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"o"_s, 3);
    auto window = makeWindow();
    window->loadFolder(folder);
    QCOMPARE(captionColourOf(*window, u"IMG_02.jpg"_s), u"black"_s);
    // A second connection to the same selection database acts as another counter; its choice must
    // show red in the window within 1000 ms, with no call on the window.
    data::Connection other(folder + u"/ImageTag.dll"_s);
    data::SelectionStore(other).choose(u"IMG_02.jpg"_s);
    QTRY_COMPARE_WITH_TIMEOUT(captionColourOf(*window, u"IMG_02.jpg"_s), u"red"_s, 1000);
}

void MainWindowTest::oldJetSelectionFileIsSetAsideOnRequest() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"jet"_s, 2);
    // 2048 zero bytes carrying the signature text at offset 4; replace writes its 15 characters
    // there.
    QByteArray jet(2048, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    test::writeFile(folder + u"/ImageTag.dll"_s, jet);
    // No folder yet, so the question comes from loadFolder below.
    auto window = shownWindowOn({});

    // No: nothing is touched and the grid stays empty.
    QStringList* seen = answerNextModal(
        this, [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); });
    window->loadFolder(folder);
    // The question must name the old format.
    QVERIFY2(seen->value(1).contains(u"Jet"_s), qPrintable(seen->join(u'|')));
    delete seen;
    QCOMPARE(window->grid()->model()->rowCount(), 0);
    QVERIFY(!QFile::exists(folder + u"/ImageTag.dll.jet"_s));

    // Yes: the old file is kept as ImageTag.dll.jet and a new selection database opens.
    seen = answerNextModal(
        this, [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
    window->loadFolder(folder);
    delete seen;
    // After Yes the original bytes are kept unchanged beside the new database, which opens with
    // both photos.
    QCOMPARE(window->grid()->model()->rowCount(), 2);
    QFile kept(folder + u"/ImageTag.dll.jet"_s);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), jet);
    QVERIFY(window->session().isOpen());
}

void MainWindowTest::repairedSelectionFileIsSaid() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"zero"_s, 2);
    // A zero-length selection file.
    test::writeFile(folder + u"/ImageTag.dll"_s, {});
    // Set up before shownWindowOn, since the load inside it opens the message about the repaired
    // file.
    QStringList* seen = answerNextModal(this, [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    auto window = shownWindowOn(folder);
    QVERIFY2(seen->size() >= 2 && seen->at(1).contains(u"ImageTag.dll"_s), qPrintable(seen->join(u'|')));
    delete seen;
    QCOMPARE(window->grid()->model()->rowCount(), 2);
    // The repaired file takes choices.
    window->grid()->selectRow(0);
    window->findChild<QAction*>(u"N1"_s)->trigger();
    QCOMPARE(captionColourOf(*window, u"IMG_01.jpg"_s), u"red"_s);
}

namespace {

// A folder of real JPEG photos, 64x48, named IMG_01.jpg, IMG_02.jpg, ...
QString makeJpegFolder(const QTemporaryDir& dir, const QString& name, int count) {
    // Dark yellow, 64 by 48, saved once as JPEG at quality 90 and written under every name; it is
    // wider than tall, so a quarter turn shows as 48 by 64.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    const QString folder = dir.filePath(name);
    for (int i = 1; i <= count; ++i)
        test::writeFile(folder + u"/IMG_%1.jpg"_s.arg(i, 2, 10, QChar(u'0')), jpeg);
    return folder;
}

QSize imageSizeOf(const QString& path) {
    return QImage(path).size();
}

} // namespace

void MainWindowTest::rotationTurnsTheSelectedPhotosOffTheWindowThread() {
    QTemporaryDir photos;
    const QString folder = makeJpegFolder(photos, u"c"_s, 3);
    auto window = shownWindowOn(folder);
    auto* grid = window->grid();
    grid->selectRow(2);
    // Row 0 is added after row 2, so the selection order is 2, 0.
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::Select);
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 0}));
    auto* panel = window->findChild<QWidget*>(u"skinp1"_s);
    auto* progress = window->findChild<QProgressBar*>(u"pb"_s);

    window->findChild<QAction*>(u"N11"_s)->trigger();
    // The handler returns at once; the grid and the panel wait for the end of the run.
    QVERIFY(!grid->isEnabled());
    QVERIFY(!panel->isEnabled());
    // The bar's maximum is the number of photos being turned.
    QCOMPARE(progress->maximum(), 2);
    QTRY_VERIFY(grid->isEnabled());
    QVERIFY(panel->isEnabled());
    QCOMPARE(progress->value(), 0);
    // Rows 2 and 0 (IMG_03 and IMG_01) are turned; IMG_02, not selected, keeps 64 by 48.
    QCOMPARE(imageSizeOf(folder + u"/IMG_03.jpg"_s), QSize(48, 64));
    QCOMPARE(imageSizeOf(folder + u"/IMG_01.jpg"_s), QSize(48, 64));
    QCOMPARE(imageSizeOf(folder + u"/IMG_02.jpg"_s), QSize(64, 48));
    // The grid shows the turned pictures.
    QTRY_VERIFY(grid->loader()->cached(folder + u"/IMG_03.jpg"_s).has_value());
    QTRY_COMPARE(grid->loader()->cached(folder + u"/IMG_03.jpg"_s)->image.height() >
                     grid->loader()->cached(folder + u"/IMG_03.jpg"_s)->image.width(),
                 true);

    // The counter-clockwise item turns IMG_03 back to 64 by 48.
    window->findChild<QAction*>(u"N12"_s)->trigger();
    QTRY_VERIFY(grid->isEnabled());
    QCOMPARE(imageSizeOf(folder + u"/IMG_03.jpg"_s), QSize(64, 48));
}

void MainWindowTest::rotationStopsAtAReadOnlyPhotoAndSaysWhich() {
    QTemporaryDir photos;
    const QString folder = makeJpegFolder(photos, u"c"_s, 3);
    // Read-only for owner and group, so writing the turned picture fails.
    QVERIFY(QFile::setPermissions(folder + u"/IMG_02.jpg"_s, QFile::ReadOwner | QFile::ReadGroup));
    auto window = shownWindowOn(folder);
    auto* grid = window->grid();
    grid->selectAll();
    QStringList* seen = answerNextModal(this, [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    window->findChild<QAction*>(u"N11"_s)->trigger();
    // Two entries, the box's object name and its text, which must name the file and say it is
    // read-only.
    QTRY_COMPARE(seen->size(), 2);
    QVERIFY2(seen->at(1).contains(u"IMG_02.jpg"_s) && seen->at(1).contains(u"只读"_s),
             qPrintable(seen->at(1)));
    QTRY_VERIFY(grid->isEnabled());
    QVERIFY(window->findChild<QWidget*>(u"skinp1"_s)->isEnabled());
    // All three are selected and turned in order: IMG_01 is turned, the run stops at IMG_02, and
    // IMG_03 is left as it was.
    QCOMPARE(imageSizeOf(folder + u"/IMG_01.jpg"_s), QSize(48, 64));
    QCOMPARE(imageSizeOf(folder + u"/IMG_02.jpg"_s), QSize(64, 48));
    QCOMPARE(imageSizeOf(folder + u"/IMG_03.jpg"_s), QSize(64, 48));
    delete seen;
}

void MainWindowTest::renameTakesTheSelectionInOrderAndReloadsTheGrid() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"c"_s, 3);
    auto window = shownWindowOn(folder);
    auto* grid = window->grid();
    grid->selectRow(2);
    // IMG_03 is chosen before the rename.
    window->findChild<QAction*>(u"N1"_s)->trigger();
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::Select);
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 0}));

    QStringList listed;
    // Reads the photos the rename dialog lists, then clicks its Button1 to rename.
    QStringList* seen = answerNextModal(this, [&listed](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(u"lbb"_s);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        dialog->findChild<QPushButton*>(u"Button1"_s)->click();
    });
    window->findChild<QAction*>(u"N28"_s)->trigger();
    QCOMPARE(seen->value(0), u"TFormRename"_s);
    // The dialog lists in selection order, and the new names follow it: IMG_03 becomes 1.jpg and
    // IMG_01 becomes 2.jpg. The choice moves with the file, so 1.jpg is red.
    QCOMPARE(listed, (QStringList{u"IMG_03.jpg"_s, u"IMG_01.jpg"_s}));
    QCOMPARE(window->session().gridOrder(), (QStringList{u"1.jpg"_s, u"2.jpg"_s, u"IMG_02.jpg"_s}));
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(captionColourOf(*window, u"1.jpg"_s), u"red"_s);
    QCOMPARE(captionColourOf(*window, u"2.jpg"_s), u"black"_s);
    delete seen;

    // Closed without renaming: the grid is read again all the same, its selection gone.
    grid->selectAll();
    // close() without renaming.
    seen = answerNextModal(this, [](QWidget* dialog) { dialog->close(); });
    window->findChild<QAction*>(u"N28"_s)->trigger();
    QCOMPARE(seen->value(0), u"TFormRename"_s);
    QCOMPARE(grid->selectedRowsInOrder(), QList<int>{0});
    QCOMPARE(window->session().gridOrder(), (QStringList{u"1.jpg"_s, u"2.jpg"_s, u"IMG_02.jpg"_s}));
    delete seen;
}

namespace {

// A press or release carries the left button and a move carries none; the held set is the left
// button for press and move and empty after release, as a real drag reports.
void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& point) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Draws a tall selection over the photo, crops to it with a double click and saves.
void cropTallAndSave(tools::CropWindow* window) {
    auto* cen1 = window->findChild<tools::CropView*>(u"cen1"_s);
    const QRectF shown = cen1->pictureRect();
    // From 10% across and 5% down to 40% across and 95% down: a box 30% of the width by 90% of the
    // height, so on the 64 by 48 photo the crop is about 19 by 43, taller than wide.
    const QPointF from = shown.topLeft() + QPointF(shown.width() * 0.1, shown.height() * 0.05);
    const QPointF to = shown.topLeft() + QPointF(shown.width() * 0.4, shown.height() * 0.95);
    sendMouse(cen1, QEvent::MouseButtonPress, from);
    sendMouse(cen1, QEvent::MouseMove, to);
    sendMouse(cen1, QEvent::MouseButtonRelease, to);
    // The events of a real double click at the box's centre, which crops to the box.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        sendMouse(cen1, type, (from + to) / 2);
    // Later, so that the test's driver, not running then, sees the question.
    QTimer::singleShot(0, window->findChild<QPushButton*>(u"Button2"_s), &QPushButton::click);
}

} // namespace

void MainWindowTest::cropTakesTheFirstSelectedPhotoAndRebuildsItsThumbnail() {
    QTemporaryDir photos;
    const QString folder = makeJpegFolder(photos, u"c"_s, 3);
    auto window = shownWindowOn(folder);
    auto* grid = window->grid();
    QStringList seen;
    bool cropped = false;
    QTimer driver;
    driver.setInterval(20);
    // Every 20 ms the driver answers message boxes (Yes when offered, else OK) and crops once the
    // crop window has finished loading; cropped stops a second crop if that window is still up on
    // a later tick.
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->text();
            box->button(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok)
                ->click();
        } else if (auto* crop = qobject_cast<tools::CropWindow*>(modal);
                   crop && !crop->isLoading() && !cropped) {
            cropped = true;
            seen << QDir(folder).relativeFilePath(crop->filePath());
            cropTallAndSave(crop);
        }
    });
    driver.start();

    // The first try, with nothing selected, only shows a message.
    grid->clearSelection();
    window->findChild<QAction*>(u"N23"_s)->trigger();
    // Rows 2 then 0 are selected, so the crop window must open on IMG_03, the first selected.
    grid->selectRow(2);
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::Select);
    window->findChild<QAction*>(u"N23"_s)->trigger();

    // In order: the nothing-selected message, the photo that was cropped, then the overwrite
    // question, answered Yes.
    QCOMPARE(seen, (QStringList{u"请先选择要裁剪的照片。"_s, u"IMG_03.jpg"_s,
                                u"提示：保存后原图将被覆盖，是否保存？"_s}));
    const QString path = folder + u"/IMG_03.jpg"_s;
    QVERIFY(imageSizeOf(path).height() > imageSizeOf(path).width());
    // IMG_01, selected second, is untouched.
    QCOMPARE(imageSizeOf(folder + u"/IMG_01.jpg"_s), QSize(64, 48));
    // The grid shows the cropped picture.
    QTRY_VERIFY(grid->loader()->cached(path).has_value());
    QTRY_COMPARE(grid->loader()->cached(path)->image.height() > grid->loader()->cached(path)->image.width(),
                 true);
}

void MainWindowTest::effectsButtonTogglesThePanelAndADropUsesTheGridSelectionInOrder() {
    QTemporaryDir photos;
    const QString folder = photos.filePath(u"e"_s);
    // IMG_01 is red, IMG_02 green and IMG_03 blue, so the prepared files can be told apart by
    // colour.
    const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colours[i]);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(image.save(folder + u"/IMG_0%1.jpg"_s.arg(i + 1), "JPG"));
    }
    // A template with two 20 by 20 photo slots in xiaoguotu/pair.dll, listed in the catalogue with
    // a 150 by 100 preview; the strip shows this one entry.
    test::writeTemplateDatabase(m_program->file(u"xiaoguotu/pair.dll"_s),
                                test::craftTemplate(2, QSize(20, 20)).rows);
    test::addCatalogueRow(m_program->path(), test::jpegOf(QSize(150, 100), Qt::darkCyan), u"pair.dll"_s);

    auto window = shownWindowOn(folder);
    auto* panel = window->findChild<tools::EffectPanel*>(u"panel2aa"_s);
    auto* button = window->findChild<QPushButton*>(u"Button1"_s);
    QVERIFY(button->isEnabled());
    button->click();
    QVERIFY(panel->isVisible());
    QCOMPARE(
        panel->geometry(),
        QRect(tools::EffectPanel::placement(window->screen()->geometry(), QSize(641, 225)), QSize(641, 225)));
    auto* strip = panel->findChild<tools::TemplateStrip*>(u"ImageEnMView3"_s);
    QCOMPARE(strip->count(), 1);

    QStringList played;
    // Records the movie the panel would play instead of playing it.
    panel->openPlayer = [&played](const QString& movie) { played << movie; };
    auto* grid = window->grid();
    grid->selectRow(2);
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::Select);
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 0}));
    QStringList failures;
    connect(panel, &tools::EffectPanel::buildFailed, this,
            [&failures](const QString& message) { failures << message; });
    // An empty drag: the drop takes its photos from the grid selection, not from the mime data.
    QMimeData mime;
    const QPoint at = strip->visualItemRect(strip->item(0)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip->viewport(), &drop);
    // Waits up to a minute for either the movie or a build failure, then requires no failure and
    // OK.swf played.
    QTRY_VERIFY_WITH_TIMEOUT(!played.isEmpty() || !failures.isEmpty(), 60000);
    QCOMPARE(failures, QStringList());
    QCOMPARE(played, QStringList{m_program->file(u"OK.swf"_s)});
    // The first selected photo (the third of the grid) is the first prepared.
    const QImage first(m_program->file(u"photo/0.jpg"_s));
    const QImage second(m_program->file(u"photo/1.jpg"_s));
    // photo/0.jpg is blue (IMG_03) and photo/1.jpg red (IMG_01), following the selection order 2,
    // 0.
    QVERIFY(qBlue(first.pixel(10, 10)) > 200 && qRed(first.pixel(10, 10)) < 60);
    QVERIFY(qRed(second.pixel(10, 10)) > 200 && qBlue(second.pixel(10, 10)) < 60);

    // A second click hides the panel again.
    button->click();
    QVERIFY(!panel->isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
