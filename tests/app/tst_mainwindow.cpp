// The main window as a user meets it, driven offscreen through its named controls.
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "browse/FolderTree.h"
#include "browse/PhotoListModel.h"
#include "browse/ThumbnailGrid.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "data/SettingsStore.h"
#include "platform/Error.h"
#include "widgets/ErrorBox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace tarvolin;

namespace {

QStringList itemsOf(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? u"-"_s : action->objectName() + u' ' + action->text());
    return items;
}

void setHotKeyOption(const QString& programDir, bool on) {
    data::Connection db(QDir(programDir).filePath(data::ProgramFolder::SettingsDatabase));
    data::Query row(db, u"select * from dir1path"_s);
    row.open();
    row.edit();
    row.setBoolean(u"dir1"_s, on);
    row.post();
}

} // namespace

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
    void doubleClickOpensTheViewerOnThatPhoto();

private:
    std::unique_ptr<app::MainWindow> makeWindow(const QStringList& arguments = {});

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
    m_program.reset();
    m_xdg.reset();
}

std::unique_ptr<app::MainWindow> MainWindowTest::makeWindow(const QStringList& arguments) {
    auto window = std::make_unique<app::MainWindow>(data::ProgramFolder(m_program->path()), arguments);
    window->resize(1200, 800);
    return window;
}

void MainWindowTest::showsItsControlsWithTheirTexts() {
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->objectName(), u"TFormSeeMain"_s);
    QCOMPARE(window->windowTitle(), u"Tarvolin 4.0"_s);
    QCOMPARE(window->findChild<QLabel*>(u"Label88a"_s)->text(), u"当前照片张数：0张"_s);
    QCOMPARE(window->findChild<QWidget*>(u"Panel1"_s)->height(), 47);
    QCOMPARE(window->findChild<QWidget*>(u"pb"_s)->height(), 16);
    QVERIFY(window->findChild<QWidget*>(u"dir1"_s)->isVisible());
    QVERIFY(window->findChild<QWidget*>(u"ImageEnMView1"_s)->isVisible());
    QVERIFY(!window->findChild<QWidget*>(u"panel2aa"_s)->isVisible());
    for (const QString& edit : {u"Edit1"_s, u"Edit2"_s})
        QVERIFY(window->findChild<QWidget*>(edit));

    const QList<std::pair<QString, QString>> buttons{
        {u"BitBtn1"_s, u"整体备注"_s}, {u"BitBtn3"_s, u"打印照片"_s}, {u"BitBtn4"_s, u"倒出照片"_s},
        {u"BitBtn5"_s, u"系统设置"_s}, {u"Button1"_s, u"照片效果"_s}, {u"BitBtn6"_s, u"关于软件"_s}};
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
                                                                               u"N21 全选"_s}));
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

    for (int width : {160, 222, 301, 455}) {
        splitter->setSizes({width, 1200 - width});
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
        QCOMPARE(window->leftPanelWidth(), 222);
        window->findChild<QSplitter*>(u"Splitter2"_s)->setSizes({287, 900});
        QVERIFY(window->close());
    }
    QCOMPARE(QSettings(setDat, QSettings::IniFormat).value(u"Options/LeftWidth"_s).toInt(), 287);

    QFile desktop(m_xdg->filePath(u"data/applications/tarvolin.desktop"_s));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    QVERIFY2(entry.contains(m_program->file(u"tarvolin"_s)), qPrintable(entry));
    QFile mimeApps(m_xdg->filePath(u"config/mimeapps.list"_s));
    QVERIFY(mimeApps.open(QIODevice::ReadOnly));
    QVERIFY(mimeApps.readAll().contains("image/jpeg=tarvolin.desktop"));

    {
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

void MainWindowTest::commandLinePhotoSelectsItsFolder() {
    QTemporaryDir photos;
    const QString folder = photos.filePath(u"13901999986-张 小丽 婚纱"_s);
    test::writeFile(folder + u"/IMG 0001.jpg"_s, "x");
    // The association passes the path unquoted: it arrives cut at each space.
    const QStringList arguments = QString(folder + u"/IMG 0001.jpg"_s).split(u' ');
    QCOMPARE(arguments.size(), 4);

    auto window = makeWindow(arguments);
    auto* tree = window->findChild<browse::FolderTree*>(u"dir1"_s);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(tree->selectedFolder(), folder);
}

void MainWindowTest::settingsDatabaseThatCannotOpenNamesTheFile() {
    const QString settings = m_program->file(data::ProgramFolder::SettingsDatabase);
    for (const QByteArray& damage : {QByteArray(), QByteArray("this is not a database, it is a text file")}) {
        QFile::remove(settings);
        if (!damage.isEmpty())
            test::writeFile(settings, damage);
        try {
            makeWindow();
            QFAIL("the window started without its settings database");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(settings)),
                     qPrintable(error.message()));
        }
    }
}

void MainWindowTest::errorsReachTheStandardErrorBox() {
    QApplication::setApplicationDisplayName(u"Tarvolin 4.0"_s);
    QString seenTitle;
    QString seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        box->accept();
    });
    bool after = false;
    widgets::guarded(nullptr, [] { throw Error(u"磁盘已满"_s); });
    after = true;
    QVERIFY(after);
    QCOMPARE(seenTitle, u"Tarvolin 4.0"_s);
    QCOMPARE(seenText, u"磁盘已满"_s);
    QCOMPARE(seenIcon, QMessageBox::Critical);
}

namespace {

QString makePhotoFolder(const QTemporaryDir& dir, const QString& name, int count) {
    const QString folder = dir.filePath(name);
    for (int i = 1; i <= count; ++i)
        test::writeFile(folder + u"/IMG_%1.jpg"_s.arg(i, 2, 10, QChar(u'0')), "not a photo");
    return folder;
}

QString captionColourOf(app::MainWindow& window, const QString& key) {
    const data::PhotoMark mark = window.selectionStore().markOf(key);
    switch (mark.state) {
    case data::PhotoMark::State::NotChosen:
        return u"black"_s;
    case data::PhotoMark::State::Chosen:
        return u"red"_s;
    case data::PhotoMark::State::WithRequirements:
        return u"blue"_s;
    }
    return {};
}

} // namespace

void MainWindowTest::folderLoadFillsGridAndCustomerFields() {
    QTemporaryDir photos;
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
    QCOMPARE(grid->selectedRowsInOrder(), QList<int>{0});
    QVERIFY(QFile::exists(folder + u"/ImageTag.dll"_s));

    // A folder without photos: empty grid, count 0, customer fields from its name, the previous
    // selection database still connected.
    window->loadFolder(empty);
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(window->findChild<QLabel*>(u"Label88a"_s)->text(), u"当前照片张数：0张"_s);
    QCOMPARE(window->findChild<QLineEdit*>(u"Edit1"_s)->text(), u"123"_s);
    QCOMPARE(window->findChild<QLineEdit*>(u"Edit2"_s)->text(), u"abc"_s);
    QCOMPARE(window->selectionConnection().filePath(), folder + u"/ImageTag.dll"_s);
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
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 0, 3}));
    clickRow(0, Qt::ControlModifier);
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 3}));

    // A right-click keeps a multi-selection for the menu.
    const QRect third = grid->visualRect(grid->model()->index(3, 0));
    QTest::mousePress(grid->viewport(), Qt::RightButton, Qt::NoModifier, third.center());
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, Qt::NoModifier, third.center());
    QCOMPARE(grid->selectedRowsInOrder(), (QList<int>{2, 3}));

    window->findChild<QAction*>(u"N1"_s)->trigger();
    QCOMPARE(captionColourOf(*window, u"IMG_03.jpg"_s), u"red"_s);
    QCOMPARE(captionColourOf(*window, u"IMG_04.jpg"_s), u"red"_s);
    QCOMPARE(captionColourOf(*window, u"IMG_01.jpg"_s), u"black"_s);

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

    grid->selectAll();
    window->findChild<QAction*>(u"N2"_s)->trigger();
    for (const QString& key : {u"IMG_03.jpg"_s, u"IMG_04.jpg"_s})
        QCOMPARE(captionColourOf(*window, key), u"black"_s);
    window->undoStack()->undo();
    QCOMPARE(captionColourOf(*window, u"IMG_04.jpg"_s), u"red"_s);
}

void MainWindowTest::viewsFromTheViewMenu() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"v"_s, 10);
    auto window = makeWindow();
    window->loadFolder(folder);
    for (const QString& key : {u"IMG_02.jpg"_s, u"IMG_05.jpg"_s, u"IMG_09.jpg"_s})
        window->selectionStore().choose(key);
    auto* label = window->findChild<QLabel*>(u"Label88a"_s);

    window->findChild<QAction*>(u"N15"_s)->trigger();
    QCOMPARE(window->grid()->model()->rowCount(), 7);
    QCOMPARE(label->text(), u"当前照片张数：7张"_s);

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
    for (int attempt = 0; attempt < 5 && !reordered; ++attempt) {
        window->findChild<QAction*>(u"N9"_s)->trigger();
        reordered = window->grid()->photos()->keys() != nameOrder;
    }
    QVERIFY(reordered);
    QCOMPARE(window->grid()->model()->rowCount(), 9);
    QVERIFY(!data::SettingsStore(window->settingsConnection()).shuffleOnLoad());
    window->findChild<QAction*>(u"N18"_s)->trigger();
    QCOMPARE(window->grid()->photos()->keys(), nameOrder);
}

void MainWindowTest::folderThatCannotBeLoadedKeepsTheProgramRunning() {
    QTemporaryDir photos;
    const QString folder = makePhotoFolder(photos, u"ro"_s, 2);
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
    window->grid()->selectAll();
    recordNext();
    window->findChild<QAction*>(u"N7"_s)->trigger();
    recordNext();
    QTest::mouseClick(window->findChild<QPushButton*>(u"BitBtn1"_s), Qt::LeftButton);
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
    const QPoint empty(last.right() + 40, last.center().y());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QCOMPARE(opened.size(), 1);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
