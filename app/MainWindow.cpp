/*
 * Builds and runs the main browsing window: a top bar with the customer's name and number, a
 * rollable left panel holding the folder tree and a column of action buttons, and the thumbnail
 * grid with its context menus. Picking a folder loads it through the customer session, which holds
 * the selection and its undo stack, and the grid's photo model is then filled in the session's
 * order. A rotation run and a background job that writes print rows both report through the
 * progress bar, and while a rotation runs, folder and view changes are refused. Handlers are
 * mostly wrapped in guarded. On close, the desktop association and the left panel's width are
 * written once.
 */
#include "app/MainWindow.h"

#include "app/Application.h"
#include "app/ButtonColumn.h"
#include "app/CommandLine.h"
#include "app/SidePanel.h"
#include "browse/CustomerSession.h"
#include "browse/FolderListing.h"
#include "browse/FolderTree.h"
#include "browse/PhotoFile.h"
#include "browse/PhotoListModel.h"
#include "browse/RenameDialog.h"
#include "browse/RotationRun.h"
#include "browse/ThumbnailGrid.h"
#include "data/JetDatabaseError.h"
#include "data/Query.h"
#include "data/SelectionDatabase.h"
#include "data/SettingsStore.h"
#include "data/WindowOptions.h"
#include "export/ExportContext.h"
#include "export/ExportWindows.h"
#include "export/OrderSheet.h"
#include "export/PreviewWindow.h"
#include "export/PrintRows.h"
#include "platform/DesktopAssociation.h"
#include "platform/GlobalHotKey.h"
#include "requirements/RequirementWindows.h"
#include "settings/SettingsWindow.h"
#include "tools/EffectPanel.h"
#include "tools/MoviePlayerWindow.h"
#include "tools/ShowCropWindow.h"
#include "viewer/CompareWindow.h"
#include "viewer/ShowViewer.h"
#include "widgets/ErrorBox.h"
#include "widgets/ModalDialog.h"
#include "widgets/WaitNotice.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tarvolin::app {

using widgets::guarded;
using widgets::messageOf;

namespace {

// Fixed pixel heights: the top bar, the folder tree's first share of the left splitter, and the
// progress bar.
constexpr int TopBarHeight = 47;
constexpr int FolderTreeHeight = 324;
constexpr int ProgressBarHeight = 16;

// Opened by showAbout after its two messages.
const QUrl MakerWebSite(u"https://www.tarvolin.com/"_s);

// Buttons are looked up later by object name, as the export button is in createMenus, so each name
// must stay unique.
QPushButton* makeButton(const char* objectName, const QString& caption, bool enabled) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setEnabled(enabled);
    return button;
}

} // namespace

// The order of calls matters. createMenus finds the export button made by createWidgets.
// setUpShuffleHotKey reads the settings opened just before it, and it hides the menu action that
// createMenus made.
MainWindow::MainWindow(const data::ProgramFolder& programFolder, const QStringList& arguments,
                       QWidget* parent)
    : QMainWindow(parent)
    , m_programFolder(programFolder)
    , m_arguments(arguments) {
    setObjectName(u"TFormSeeMain"_s);
    // Parented to the window, so Qt deletes the session together with it.
    m_session =
        new browse::CustomerSession(m_programFolder.file(data::ProgramFolder::SelectionTemplate), this);
    m_session->setWriteWaiting(widgets::waitNotice());
    setWindowTitle(Application::ProductTitle);

    createWidgets();
    createMenus();

    // Read after createWidgets, because the splitter built there takes its first sizes from these
    // options.
    m_windowOptions =
        std::make_unique<data::WindowOptions>(m_programFolder.file(data::ProgramFolder::WindowOptionsFile));
    // At most half the screen, so a damaged width never squeezes the grid.
    m_expandedLeftWidth = m_windowOptions->leftWidth(screen()->availableGeometry().width() / 2);
    m_splitter->setSizes({m_expandedLeftWidth, 1000});

    createUndoActions();

    openSettingsDatabase();
    setUpShuffleHotKey();

    // The window fills the primary screen's available area; without a primary screen it keeps its
    // default geometry.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

// Defined here, where the types held by the unique_ptr members are complete, so they can be
// destroyed.
MainWindow::~MainWindow() = default;

void MainWindow::createUndoActions() {
    // Our own actions rather than the stack's, so that a database error of an undo step reaches
    // the standard error box instead of escaping through Qt's frames; the stack stays where it was.
    QUndoStack* stack = m_session->undoStack();
    auto* undo = new QAction(tr("撤销"), this);
    undo->setObjectName(u"undoAction"_s);
    undo->setShortcut(QKeySequence::Undo);
    auto* redo = new QAction(tr("重做"), this);
    redo->setObjectName(u"redoAction"_s);
    // The platform's redo keys plus Ctrl+Shift+Z, each once: a key bound twice to one action is
    // ambiguous and does nothing.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    // Example: where the platform's Redo list already holds Ctrl+Shift+Z, that key is skipped, and
    // each key is bound once.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo)) {
        if (!redoKeys.contains(key))
            redoKeys << key;
    }
    redo->setShortcuts(redoKeys);
    // The first state is copied from the stack, and the two connections below keep it in step
    // afterwards.
    undo->setEnabled(stack->canUndo());
    redo->setEnabled(stack->canRedo());
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    // Each trigger runs inside guarded, so an exception thrown by an undo or redo step is caught
    // there.
    connect(undo, &QAction::triggered, this, [this] { guarded(this, [this] { m_session->undo(); }); });
    connect(redo, &QAction::triggered, this, [this] { guarded(this, [this] { m_session->redo(); }); });
    for (QAction* action : {undo, redo}) {
        // Window context: the keys work anywhere in this window but not in other top-level
        // windows.
        action->setShortcutContext(Qt::WindowShortcut);
        // The actions sit in no menu, so adding them to the window is what makes their shortcuts
        // active.
        addAction(action);
    }
}

// A column of top bar, splitter and progress bar with no margins or spacing; only the splitter,
// with stretch 1, grows vertically.
void MainWindow::createWidgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(createTopBar());

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(u"Splitter2"_s);
    m_splitter->setHandleWidth(2);
    // Neither side can be dragged down to nothing; the side panel's roll-up is the only way to
    // narrow it that far.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(createLeftPanel());
    m_splitter->addWidget(createCentre());
    // Extra width goes to the grid; the panel keeps the width the user gave it.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    m_progress = new QProgressBar(central);
    m_progress->setObjectName(u"pb"_s);
    // This is the idle range. Printing sets a range of its row count and restores this one, while
    // rotationStopped resets only the value.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(ProgressBarHeight);
    m_progress->setAccessibleName(tr("进度"));
    layout->addWidget(m_progress);

    setCentralWidget(central);
}

// The two edits hold the customer's name and number. loadFolder fills them from the folder name,
// and exportContext reads them again at each export.
QWidget* MainWindow::createTopBar() {
    auto* bar = new QFrame;
    bar->setObjectName(u"Panel1"_s);
    bar->setFixedHeight(TopBarHeight);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Button);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(6);

    auto* nameLabel = new QLabel(tr("客户姓名："), bar);
    m_customerName = new QLineEdit(bar);
    m_customerName->setObjectName(u"Edit2"_s);
    m_customerName->setFixedWidth(160);
    nameLabel->setBuddy(m_customerName);

    auto* numberLabel = new QLabel(tr("联系电话："), bar);
    m_customerNumber = new QLineEdit(bar);
    m_customerNumber->setObjectName(u"Edit1"_s);
    m_customerNumber->setFixedWidth(160);
    numberLabel->setBuddy(m_customerNumber);

    auto* help = new QToolButton(bar);
    help->setObjectName(u"SpeedButton1q"_s);
    help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    help->setAutoRaise(true);
    help->setToolTip(tr("文件夹命名说明"));
    help->setAccessibleName(tr("文件夹命名说明"));
    connect(help, &QToolButton::clicked, this, [this] { guarded(this, [this] { showFolderNamingHelp(); }); });

    auto* viewChosen = new QPushButton(tr("查看已选"), bar);
    viewChosen->setObjectName(u"BitBtn7"_s);
    viewChosen->setMinimumWidth(96);
    // A left click drops the view menu below the button, and a right click opens it at the
    // pointer.
    viewChosen->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewChosen, &QPushButton::clicked, this, [this, viewChosen] {
        m_viewMenu->popup(viewChosen->mapToGlobal(QPoint(0, viewChosen->height())));
    });
    connect(viewChosen, &QPushButton::customContextMenuRequested, this,
            [this, viewChosen](const QPoint& pos) { m_viewMenu->popup(viewChosen->mapToGlobal(pos)); });

    layout->addWidget(nameLabel);
    layout->addWidget(m_customerName);
    layout->addSpacing(18);
    layout->addWidget(numberLabel);
    layout->addWidget(m_customerNumber);
    layout->addWidget(help);
    layout->addSpacing(18);
    layout->addWidget(viewChosen);
    // The trailing stretch keeps the controls packed to the left.
    layout->addStretch(1);
    return bar;
}

// A vertical splitter with the folder tree over the scrollable button column, wrapped in a
// SidePanel whose roll-up shrinks the main splitter's left side.
QWidget* MainWindow::createLeftPanel() {
    auto* content = new QSplitter(Qt::Vertical);
    content->setChildrenCollapsible(false);

    m_folderTree = new browse::FolderTree(content);
    m_folderTree->setObjectName(u"dir1"_s);
    m_folderTree->setToolTip(tr("单击文件夹即可"));
    m_folderTree->setAccessibleName(tr("文件夹"));
    // Tree selections go straight to loadFolder, which ignores them while a rotation runs.
    connect(m_folderTree, &browse::FolderTree::folderSelected, this, &MainWindow::loadFolder);
    content->addWidget(m_folderTree);

    auto* column = new ButtonColumn;
    m_buttonColumn = column;
    m_countLabel = new QLabel(tr("当前照片张数：0张"));
    m_countLabel->setObjectName(u"Label88a"_s);
    QPalette blue = m_countLabel->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    m_countLabel->setPalette(blue);
    column->setCountLabel(m_countLabel);
    // Each button stays disabled until the feature behind it is built.
    auto* remarkButton = makeButton("BitBtn1", tr("整体备注"), true);
    connect(remarkButton, &QPushButton::clicked, this,
            [this] { requirements::editOverallRemark(this, *m_session); });
    column->addButton(remarkButton);
    auto* printButton = makeButton("BitBtn3", tr("打印照片"), true);
    connect(printButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { printPhotos(); }); });
    column->addButton(printButton);
    // No click handler here: createMenus finds this button by its object name and connects the
    // export menu to it.
    auto* exportButton = makeButton("BitBtn4", tr("倒出照片"), true);
    column->addButton(exportButton);
    auto* settingsButton = makeButton("BitBtn5", tr("系统设置"), true);
    connect(settingsButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { showSettings(); }); });
    column->addButton(settingsButton);
    auto* effectsButton = makeButton("Button1", tr("照片效果"), true);
    connect(effectsButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { m_effectPanel->toggle(screen()->geometry()); }); });
    column->addButton(effectsButton);
    auto* about = makeButton("BitBtn6", tr("关于软件"), true);
    connect(about, &QPushButton::clicked, this, [this] { guarded(this, [this] { showAbout(); }); });
    column->addButton(about);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"ScrollBox1"_s);
    scroll->setWidget(column);
    // Resizable, so the column gets the viewport's width and centres its buttons. With the
    // horizontal bar off, a narrow panel clips rather than scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::Button);
    scroll->setAccessibleName(tr("功能按钮"));
    content->addWidget(scroll);
    // The tree starts at FolderTreeHeight and the column at the height its button count gives. Any
    // extra height goes to the tree.
    content->setSizes({FolderTreeHeight, column->sizeHint().height()});
    content->setStretchFactor(0, 1);
    content->setStretchFactor(1, 0);

    m_leftPanel = new SidePanel(tr("请选择路径"), content);
    m_leftPanel->setObjectName(u"skinp1"_s);
    m_leftPanel->setAccessibleName(tr("请选择路径"));
    // Rolling up stores the current expanded width first, so that unrolling can restore it; the
    // grid takes the rest of the splitter's width.
    connect(m_leftPanel, &SidePanel::rolledUpChanged, this, [this](bool rolledUp) {
        const int total = m_splitter->width();
        if (rolledUp) {
            // value(0) yields 0 if the splitter reports no sizes.
            m_expandedLeftWidth = m_splitter->sizes().value(0);
            m_splitter->setSizes({SidePanel::RolledUpWidth, total - SidePanel::RolledUpWidth});
        } else {
            m_splitter->setSizes({m_expandedLeftWidth, total - m_expandedLeftWidth});
        }
    });
    return m_leftPanel;
}

QWidget* MainWindow::createCentre() {
    auto* centre = new QWidget;
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);

    m_grid = new browse::ThumbnailGrid(centre);
    m_grid->setObjectName(u"ImageEnMView1"_s);
    m_grid->setAccessibleName(tr("照片缩略图"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The frame image drawn around the thumbnails, read again by event() at each window
    // activation.
    m_grid->loadFrame(m_programFolder.file(u"thumb.png"_s));
    m_grid->setSession(m_session);
    connect(m_grid, &QListView::customContextMenuRequested, this, &MainWindow::showGridMenu);
    // A double click on a thumbnail opens the full-screen viewer; on empty space, nothing.
    connect(m_grid, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { guarded(this, [this, &index] { openViewer(index.row()); }); });
    layout->addWidget(m_grid);

    // The drop area of the effect previews floats over the grid, hidden until asked for.
    m_effectPanel = new tools::EffectPanel(m_programFolder.path(), this);
    // Docked only to be floated at once, so that it can sit over the grid.
    addDockWidget(Qt::BottomDockWidgetArea, m_effectPanel);
    m_effectPanel->setFloating(true);
    m_effectPanel->hide();
    // The panel reaches the player and the selection only through these callbacks, not through the
    // window or the grid.
    m_effectPanel->openPlayer = [this](const QString& movie) { tools::MoviePlayerWindow::play(movie, this); };
    // The drop uses the grid's whole selection, in the order it was made, whatever was dragged.
    m_effectPanel->selectedPhotos = [this] {
        QStringList paths;
        // Rows are turned into file paths through the grid's model at drop time, so the selection
        // at that moment is used.
        for (int row : m_grid->selectedRowsInOrder())
            paths << m_grid->photos()->filePathAt(row);
        return paths;
    };
    return centre;
}

// Items start disabled and each caller enables the ones it connects; the compare item is instead
// enabled for each popup by showGridMenu.
QAction* MainWindow::addMenuItem(QMenu* menu, const char* objectName, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(objectName));
    // Present in its place, disabled until its feature is built.
    action->setEnabled(false);
    return action;
}

// Builds three menus: the grid's context menu, the view menu behind the top bar's button, and the
// export menu behind the left column's export button.
void MainWindow::createMenus() {
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(u"PopupMenu1"_s);
    m_gridMenu->addSeparator();
    QAction* choose = addMenuItem(m_gridMenu, "N1", tr("选中该片"));
    QAction* drop = addMenuItem(m_gridMenu, "N2", tr("不要该片"));
    m_gridMenu->addSeparator();
    QAction* addRequirement = addMenuItem(m_gridMenu, "N7", tr("添加制作要求"));
    QAction* reviewRequirements = addMenuItem(m_gridMenu, "N10", tr("修改制作要求"));
    addRequirement->setEnabled(true);
    reviewRequirements->setEnabled(true);
    // With nothing selected the dialog still opens, for no photo ("共0个文件"), and stores nothing.
    connect(addRequirement, &QAction::triggered, this, [this] {
        requirements::addRequirements(this, *m_session, m_settings, m_grid->selectedKeysInOrder());
    });
    connect(reviewRequirements, &QAction::triggered, this, [this] {
        requirements::reviewRequirements(this, *m_session, m_settings, m_grid->selectedKeysInOrder());
    });
    m_gridMenu->addSeparator();
    m_shuffleAction = addMenuItem(m_gridMenu, "N9", tr("乱序排列"));
    m_gridMenu->addSeparator();
    QAction* clockwise = addMenuItem(m_gridMenu, "N11", tr("顺时针旋转"));
    QAction* counterClockwise = addMenuItem(m_gridMenu, "N12", tr("逆时针旋转"));
    // Each rotation item captures its own turn by value for the guarded call.
    for (const auto& [action, turn] : {std::pair{clockwise, browse::QuarterTurn::Clockwise},
                                       std::pair{counterClockwise, browse::QuarterTurn::CounterClockwise}}) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this,
                [this, turn] { guarded(this, [this, turn] { rotateSelected(turn); }); });
    }
    m_gridMenu->addSeparator();
    QAction* rename = addMenuItem(m_gridMenu, "N28", tr("重命名"));
    rename->setEnabled(true);
    connect(rename, &QAction::triggered, this, [this] { guarded(this, [this] { renameSelected(); }); });
    m_gridMenu->addSeparator();
    QAction* crop = addMenuItem(m_gridMenu, "N23", tr("裁剪照片"));
    crop->setEnabled(true);
    connect(crop, &QAction::triggered, this, [this] { guarded(this, [this] { cropSelected(); }); });
    m_gridMenu->addSeparator();
    QAction* exportAll = addMenuItem(m_gridMenu, "N31", tr("倒出全部挑好的照片"));
    QAction* sheetFromGrid = addMenuItem(m_gridMenu, "n32", tr("倒出制作要求到Excel"));
    m_gridMenu->addSeparator();
    QAction* selectAll = addMenuItem(m_gridMenu, "N21", tr("全选"));
    m_gridMenu->addSeparator();
    // Left disabled here; showGridMenu sets it each time from the number of selected photos.
    m_compareAction = addMenuItem(m_gridMenu, "compareAction", tr("对比照片"));
    connect(m_compareAction, &QAction::triggered, this, [this] {
        guarded(this, [this] { viewer::showCompare(this, *m_session, m_grid->selectedKeysInOrder()); });
    });
    for (QAction* action : {choose, drop, selectAll})
        action->setEnabled(true);
    connect(choose, &QAction::triggered, this, [this] { guarded(this, [this] { chooseSelected(); }); });
    connect(drop, &QAction::triggered, this, [this] { guarded(this, [this] { dropSelected(); }); });
    connect(selectAll, &QAction::triggered, m_grid, &QListView::selectAll);

    m_viewMenu = new QMenu(this);
    m_viewMenu->setObjectName(u"PopupMenu3"_s);
    QAction* unchosen = addMenuItem(m_viewMenu, "N15", tr("未选照片"));
    QAction* chosen = addMenuItem(m_viewMenu, "N16", tr("已选照片"));
    m_viewMenu->addSeparator();
    QAction* all = addMenuItem(m_viewMenu, "N18", tr("返回混合区域"));
    const std::pair<QAction*, browse::ViewMode> views[] = {{unchosen, browse::ViewMode::Unchosen},
                                                           {chosen, browse::ViewMode::Chosen},
                                                           {all, browse::ViewMode::All}};
    for (const auto& [action, mode] : views) {
        action->setEnabled(true);
        // View items pass shuffle as false; a shuffle-on-load setting is still applied inside
        // showView.
        connect(action, &QAction::triggered, this, [this, mode] { showView(int(mode), false); });
    }
    m_shuffleAction->setEnabled(true);
    // Connected without guarded, because showView wraps its own work.
    connect(m_shuffleAction, &QAction::triggered, this, &MainWindow::shuffleView);

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(u"PopupMenu2"_s);
    QAction* exportChosen = addMenuItem(m_exportMenu, "N4", tr("倒出选中的照片"));
    m_exportMenu->addSeparator();
    QAction* sheet = addMenuItem(m_exportMenu, "EXCEL1", tr("倒出制作要求到EXCEL"));
    // The menu and grid routes share one handler, and it does nothing for a session without
    // photos.
    for (QAction* action : {exportChosen, exportAll}) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this] {
            if (m_session->hasPhotos())
                exporting::exportChosenPhotos(this, exportContext());
        });
    }
    for (QAction* action : {sheet, sheetFromGrid}) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this] {
            if (m_session->hasPhotos())
                exporting::exportRequirementSheet(this, exportContext());
        });
    }

    // Depends on createLeftPanel having run first and named the button BitBtn4; if no such button
    // is found, no export handler is connected.
    if (auto* exportButton = findChild<QPushButton*>(u"BitBtn4"_s)) {
        // The export menu opens only for a folder with photos, 7 pixels right of the button's
        // lower right corner.
        connect(exportButton, &QPushButton::clicked, this, [this, exportButton] {
            if (m_session->hasPhotos())
                m_exportMenu->popup(
                    exportButton->mapToGlobal(QPoint(exportButton->width() + 7, exportButton->height())));
        });
        // A right click opens the same menu at the pointer instead.
        exportButton->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            exportButton, &QPushButton::customContextMenuRequested, this,
            [this, exportButton](const QPoint& pos) { m_exportMenu->popup(exportButton->mapToGlobal(pos)); });
    }
}

// m_settings is the connection later shared by settings reads, requirement dialogs and the print
// preview.
void MainWindow::openSettingsDatabase() {
    const QString path = m_programFolder.file(data::ProgramFolder::SettingsDatabase);
    m_settings.open(path);
    // The options row must be readable too, or the file is not ours.
    data::Query options(m_settings, u"select * from ths"_s);
    // Opening the query is the check itself; its rows are not otherwise used.
    options.open();
}

// The hot key is registered only here, at start. showGridMenu later rereads the option and sets
// the item's visibility, but not the registration.
void MainWindow::setUpShuffleHotKey() {
    m_hotKeyShuffle = data::SettingsStore(m_settings).shuffleByHotKey();
    if (!m_hotKeyShuffle)
        return;
    // Ctrl+L takes the place of the menu item; the item stays hidden even if the system
    // refuses the key to us.
    m_shuffleAction->setVisible(false);
    m_hotKey = new platform::GlobalHotKey(this, this);
    m_hotKey->registerCtrlL();
    // A key press reaches shuffleByHotKey, which refuses while a modal widget or popup is up.
    connect(m_hotKey, &platform::GlobalHotKey::activated, this, &MainWindow::shuffleByHotKey);
}

// While the panel is rolled up, the splitter's left size is only the rolled-up width, so the
// remembered expanded width is given instead; writeOnClose saves this value.
int MainWindow::leftPanelWidth() const {
    return m_leftPanel->isRolledUp() ? m_expandedLeftWidth : m_splitter->sizes().value(0);
}

bool MainWindow::event(QEvent* event) {
    // The frame picture is read again at each activation, so a new one shows without a restart.
    if (event->type() == QEvent::WindowActivate)
        m_grid->loadFrame(m_programFolder.file(u"thumb.png"_s));
    return QMainWindow::event(event);
}

void MainWindow::showPhotoCount(int count) {
    m_countLabel->setText(tr("当前照片张数：%1张").arg(count));
    // New text changes the label's width, so the column must centre it again.
    m_buttonColumn->countChanged();
}

void MainWindow::loadFolder(const QString& folder) {
    // Refused while a rotation runs, because grid rows and files are being rewritten.
    if (isRotating())
        return;
    guarded(this, [this, &folder] {
        // The customer fields follow the folder name even when the folder has no photos.
        const browse::CustomerName customer =
            browse::FolderListing::splitFolderName(QFileInfo(folder).fileName());
        m_customerNumber->setText(customer.number);
        m_customerName->setText(customer.name);
        // The grid is emptied and the count set to zero before loading, so a failed load shows an
        // empty grid rather than the previous folder.
        m_grid->photos()->clear();
        showPhotoCount(0);

        const bool shuffle = data::SettingsStore(m_settings).shuffleOnLoad();
        browse::CustomerSession::LoadResult result;
        try {
            // Only JetDatabaseError is handled here; any other error leaves to guarded.
            result = m_session->load(folder, shuffle);
        } catch (const data::JetDatabaseError& error) {
            // The old program's file is kept under another name, never deleted; the studio decides.
            const auto answer = QMessageBox::question(
                this, QApplication::applicationDisplayName(),
                error.message() + u"\n\n"_s +
                    tr("是否把它改名为“ImageTag.dll.jet”留在原处，并为这个文件夹建立新的选片记录？"
                       "原来的文件不会被删除。"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            // Answering No leaves the grid empty, with a count of zero and the file untouched.
            if (answer != QMessageBox::Yes)
                return;
            data::SelectionDatabase::setAsideJetFile(folder);
            // A second failure is not caught here and reaches guarded.
            result = m_session->load(folder, shuffle);
        }
        showPhotoCount(result.photoCount);
        if (result.photoCount == 0)
            return;
        m_grid->photos()->setPhotos(m_session->folder(), m_session->gridOrder());
        // Row 0 is selected and the view scrolled back to the top for each newly loaded folder.
        m_grid->selectRow(0);
        m_grid->scrollToTop();
        // What was repaired in the folder's selection file is said once, over the loaded grid.
        if (!result.notices.isEmpty())
            QMessageBox::information(this, QApplication::applicationDisplayName(),
                                     result.notices.join(u"\n\n"_s));
    });
}

void MainWindow::chooseSelected() {
    // The session returns each photo it would not choose, together with a reason.
    const QList<browse::CustomerSession::Refusal> refused = m_session->choose(m_grid->selectedKeysInOrder());
    if (refused.isEmpty())
        return;
    QStringList lines{tr("以下照片没有选中：")};
    for (const auto& refusal : refused)
        lines << refusal.photoKey + u"\n    "_s + refusal.reason;
    QMessageBox::information(this, QApplication::applicationDisplayName(), lines.join(u'\n'));
}

void MainWindow::dropSelected() {
    // Dropping reports nothing back to the window.
    m_session->drop(m_grid->selectedKeysInOrder());
}

bool MainWindow::isRotating() const {
    // False before the first rotation, because the run object is only made on first use.
    return m_rotation && m_rotation->isRunning();
}

void MainWindow::rotateSelected(browse::QuarterTurn turn) {
    if (isRotating())
        return;
    // Keys, not rows, are kept: m_rotatingKeys maps each progress index back to a grid row through
    // the key.
    const QStringList keys = m_grid->selectedKeysInOrder();
    if (keys.isEmpty())
        return;
    QStringList paths;
    for (const QString& key : keys)
        paths << m_session->filePath(key);
    // Signals are connected once, on first use; later runs reuse the same object and connections.
    if (!m_rotation) {
        m_rotation = new browse::RotationRun(this);
        // A photo's thumbnail is made again from its file whether or not the turn succeeded.
        const auto reload = [this](int index) {
            // The index is zero-based, so the bar shows index + 1 done; finishing the third of
            // five photos sets 3 of 5.
            m_progress->setValue(index + 1);
            m_grid->reloadThumbnail(m_grid->photos()->rowOfKey(m_rotatingKeys.value(index)));
        };
        connect(m_rotation, &browse::RotationRun::photoDone, this, reload);
        connect(m_rotation, &browse::RotationRun::photoFailed, this,
                [this, reload](int index, const QString& message) {
                    reload(index);
                    // Only the last failure's message is kept, and it is shown when the run ends.
                    m_rotationFailure = message;
                });
        connect(m_rotation, &browse::RotationRun::finished, this, &MainWindow::rotationStopped);
    }
    m_rotatingKeys = keys;
    m_rotationFailure.clear();
    // The range is the photo count, and it stays after the run; rotationStopped resets only the
    // value.
    m_progress->setRange(0, int(keys.size()));
    m_progress->setValue(0);
    // Nothing may change the grid or the folder while its files are being rewritten.
    m_grid->setEnabled(false);
    m_leftPanel->setEnabled(false);
    // The paths were resolved from the keys before the run starts.
    m_rotation->start(paths, turn);
}

// Runs on finished and re-enables what rotateSelected disabled.
void MainWindow::rotationStopped() {
    m_progress->setValue(0);
    m_grid->setEnabled(true);
    m_leftPanel->setEnabled(true);
    m_rotatingKeys.clear();
    // Disabling moved the keyboard focus away from the grid; the user goes on where he was.
    m_grid->setFocus();
    if (!m_rotationFailure.isEmpty())
        widgets::showErrorBox(this, std::exchange(m_rotationFailure, QString()));
}

void MainWindow::cropSelected() {
    if (isRotating())
        return;
    const QStringList keys = m_grid->selectedKeysInOrder();
    if (keys.isEmpty()) {
        QMessageBox::information(this, QApplication::applicationDisplayName(), tr("请先选择要裁剪的照片。"));
        return;
    }
    // Only the first selected photo is cropped.
    cropPhoto(this, keys.first());
}

// Shared by the grid menu and the viewer's crop callback; parent decides which window owns the
// crop window. Returns whether the crop was saved.
bool MainWindow::cropPhoto(QWidget* parent, const QString& photoKey) {
    const tools::CropOutcome outcome = tools::showCropWindow(parent, m_session->filePath(photoKey));
    // Made again from the file whether or not it was saved, unless it could not even be read.
    if (outcome.loaded)
        m_grid->reloadThumbnail(m_grid->photos()->rowOfKey(photoKey));
    return outcome.saved;
}

void MainWindow::renameSelected() {
    if (isRotating())
        return;
    {
        // Scoped so the dialog is destroyed before the reload below.
        browse::RenameDialog dialog(*m_session, m_grid->selectedKeysInOrder(), this);
        widgets::execCentred(dialog);
    }
    // However the dialog was closed, the grid shows the folder as it is now; the undo steps go
    // with the old names.
    if (!m_session->folder().isEmpty())
        loadFolder(m_session->folder());
}

void MainWindow::showView(int mode, bool shuffle) {
    // The grid's photos stay where they are until a rotation has ended.
    if (isRotating())
        return;
    guarded(this, [this, mode, shuffle] {
        // mode arrives as an int and is cast back here.
        const auto viewMode = browse::ViewMode(mode);
        // Chosen and Unchosen need a session with photos, while All is tried anyway.
        if (viewMode != browse::ViewMode::All && !m_session->hasPhotos())
            return;
        m_grid->photos()->clear();
        const bool shuffleOnLoad = data::SettingsStore(m_settings).shuffleOnLoad();
        // Either an explicit request or the shuffle-on-load option makes the order random.
        const auto result = m_session->showView(viewMode, shuffle || shuffleOnLoad);
        // labelCount is optional, and the count label changes only when the session supplies a
        // number.
        if (result.labelCount)
            showPhotoCount(*result.labelCount);
        // When nothing is shown, the grid stays empty after the clear above.
        if (!result.shown)
            return;
        m_grid->photos()->setPhotos(m_session->folder(), m_session->gridOrder());
        m_grid->selectRow(0);
        m_grid->scrollToTop();
    });
}

exporting::ExportContext& MainWindow::exportContext() {
    // The customer fields are read as they stand now: the studio may have corrected them.
    m_exportContext = std::make_unique<exporting::ExportContext>(
        exporting::ExportContext{*m_session,
                                 m_customerNumber->text(),
                                 m_customerName->text(),
                                 [this] { showView(int(browse::ViewMode::All), false); },
                                 {},
                                 {}});
    return *m_exportContext;
}

void MainWindow::openViewer(int row) {
    // Rows outside the model, such as -1 from an invalid index, are ignored.
    if (row < 0 || row >= m_grid->photos()->rowCount())
        return;
    viewer::ViewerOptions options =
        viewer::gridOptions(*m_grid, m_programFolder.path(), [this](QWidget* parent, const QString& key) {
            requirements::addRequirement(parent, *m_session, m_settings, key);
        });
    options.crop = [this](QWidget* parent, const QString& key) { return cropPhoto(parent, key); };
    viewer::openFromGrid(this, *m_grid, *m_session, options, row);
}

void MainWindow::showSettings() {
    // Created once and kept, so its state lasts between openings; exec shows it modally.
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<settings::SettingsWindow>(m_settings, this);
    m_settingsWindow->exec();
}

void MainWindow::shuffleView() {
    // The current view again, in a new random order; the stored option is left alone.
    showView(int(m_session->viewMode()), true);
}

void MainWindow::shuffleByHotKey() {
    // The grid must not change under an open viewer or dialog: the viewer would return to
    // another photo than the one it showed.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // Going through the action reuses the same handler as the menu item.
    m_shuffleAction->trigger();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // m_shown limits the command-line folder to the first show.
    if (m_shown)
        return;
    m_shown = true;
    guarded(this, [this] { selectFolderFromCommandLine(); });
}

void MainWindow::selectFolderFromCommandLine() {
    // An empty argument list, or one of blanks only, selects nothing.
    if (const auto folder = folderFromArguments(m_arguments))
        m_folderTree->selectFolder(*folder);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close is accepted whatever writeOnClose met.
    writeOnClose();
    event->accept();
}

void MainWindow::writeOnClose() {
    // m_closeWritten makes any later close event write nothing again.
    if (m_closeWritten)
        return;
    m_closeWritten = true;
    try {
        // The association is written first and on its own, so its failure still lets the window
        // options be saved.
        platform::writeJpegAssociation(m_programFolder.file(data::ProgramFolder::Executable),
                                       platform::AssociationPaths::fromEnvironment());
    } catch (const std::exception& error) {
        // Closing must not be held up by the desktop's file associations.
        qWarning("%s", qPrintable(messageOf(error)));
    }
    guarded(this, [this] {
        // leftPanelWidth gives the expanded width even while the panel is rolled up.
        m_windowOptions->setLeftWidth(leftPanelWidth());
        m_windowOptions->save();
    });
}

void MainWindow::showGridMenu(const QPoint& position) {
    // The hot-key option may have changed in the settings window since the menu last opened.
    guarded(this, [this] {
        m_hotKeyShuffle = data::SettingsStore(m_settings).shuffleByHotKey();
        m_shuffleAction->setVisible(!m_hotKeyShuffle);
    });
    // Enabled for each popup from the current number of selected photos.
    m_compareAction->setEnabled(viewer::CompareWindow::canCompare(m_grid->selectedKeysInOrder().size()));
    // position arrives in viewport coordinates, as a scroll area's context-menu request gives it.
    m_gridMenu->popup(m_grid->viewport()->mapToGlobal(position));
}

void MainWindow::showFolderNamingHelp() {
    QMessageBox::information(
        this, QApplication::applicationDisplayName(),
        tr("如果您在创建文件夹的时候是以客户电话和客户姓名，中间用“-”连接，如：139019999869-张小丽，"
           "那么软件会自动分离出客户姓名和电话。."));
}

// Two messages in turn, and then the maker's site opens in the default browser.
void MainWindow::showAbout() {
    QMessageBox::information(this, QApplication::applicationDisplayName(),
                             tr("Tarvolin 4.0 影楼客户选片系统\n\n"
                                "由 Tarvolin 开发组编写，供影楼在选片台使用：浏览、挑选照片，"
                                "登记制作要求，倒出照片并打印选片单。\n\n"
                                "技术支持：support@tarvolin.com"));
    QMessageBox::information(this, QApplication::applicationDisplayName(),
                             tr("访问公司网站，查看该软件有没有新版本"));
    QDesktopServices::openUrl(MakerWebSite);
}

void MainWindow::showPrintPreview() {
    data::Connection print(m_programFolder.file(data::ProgramFolder::PrintDatabase));
    // The order sheet's datasets come from the session's selection, the print database and the
    // settings.
    exporting::showOrderSheetPreview(
        this, m_programFolder.file(exporting::OrderSheet::TemplateFile),
        exporting::OrderSheet::loadDatasets(m_session->selection(), print, m_settings),
        m_customerName->text(), m_customerNumber->text());
}

void MainWindow::printPhotos() {
    // m_printing stops a second run while one is writing, and a session without photos does
    // nothing.
    if (m_printing || !m_session->hasPhotos())
        return;
    const QString printPath = m_programFolder.file(data::ProgramFolder::PrintDatabase);
    // Rows are gathered on the main thread from the session's store and a fresh listing of the
    // folder.
    std::vector<exporting::PrintableRow> rows =
        exporting::PrintRows::collect(m_session->store().connection(), m_session->listFolderNow());
    if (rows.empty()) {
        // PrintRows::empty is called on the print database before the hint is shown.
        data::Connection print(printPath);
        exporting::PrintRows::empty(print);
        QMessageBox::information(this, QApplication::applicationDisplayName(),
                                 tr("目前还没有您选中的照片，请先选中几张照片在打印。提示：点照片缩图然后按鼠"
                                    "标右键，点“选中该片”。"));
        return;
    }

    // The pictures take seconds for a large order: the window stays usable meanwhile.
    m_printing = true;
    m_progress->setRange(0, int(rows.size()));
    m_progress->setValue(0);
    // Parented to the window; deleteLater in finished removes it after its result has been read in
    // the same slot.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::progressValueChanged, m_progress, &QProgressBar::setValue);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_printing = false;
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        // An empty string means success; any other value is the worker's error message.
        const QString failure = watcher->result();
        if (!failure.isEmpty())
            widgets::showErrorBox(this, failure);
        else if (openPreview)
            openPreview();
        else
            guarded(this, [this] { showPrintPreview(); });
    });
    // The worker touches no widget: its progress reaches the bar through the watcher.
    watcher->setFuture(QtConcurrent::run(
        [printPath, folder = m_session->folder(), rows = std::move(rows)](QPromise<QString>& promise) {
            // The progress range is the row count, matching the bar's range set above.
            promise.setProgressRange(0, int(rows.size()));
            try {
                // The worker opens its own connection to the print database.
                data::Connection print(printPath);
                exporting::PrintRows::write(print, folder, rows,
                                            [&promise](int done, int) { promise.setProgressValue(done); });
                // An empty result marks success for the finished handler.
                promise.addResult(QString());
            } catch (const std::exception& error) {
                promise.addResult(widgets::messageOf(error));
            }
        }));
}

} // namespace tarvolin::app
