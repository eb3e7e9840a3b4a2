// The main window as a user meets it, driven offscreen through its named controls.
#include "TestSupport.h"
#include "app/ErrorBox.h"
#include "app/MainWindow.h"
#include "browse/FolderTree.h"
#include "data/Connection.h"
#include "data/Error.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
    app::guarded(nullptr, [] { throw Error(u"磁盘已满"_s); });
    after = true;
    QVERIFY(after);
    QCOMPARE(seenTitle, u"Tarvolin 4.0"_s);
    QCOMPARE(seenText, u"磁盘已满"_s);
    QCOMPARE(seenIcon, QMessageBox::Critical);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
