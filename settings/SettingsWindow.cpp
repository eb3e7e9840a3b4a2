/*
 * Builds the settings dialog as a tab widget of seven pages that all work on the caller's settings
 * connection. The three list tabs are ListPage instances, each set up by a table-and-column
 * Definition and a set of texts. The studio tab maps three line edits onto the first row of table
 * gs through a QSqlTableModel and a QDataWidgetMapper, and both hold edits until Save. The shuffle
 * tab rereads its two check boxes from the database each time it is shown, and writes both in one
 * transaction on Save. Every text comes from one lazily built Texts object, and the save buttons
 * run through widgets::guarded.
 */
#include "settings/SettingsWindow.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/SettingsStore.h"
#include "settings/ListPage.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::settings {

namespace {

// lupdate takes "ListPage::Texts name{" for the body of a ListPage member and files the texts in it
// under a wrong context; the alias keeps them under SettingsWindow.
using PageTexts = ListPage::Texts;

// Every text of the window, in one place.
struct Texts {
    QString caption = SettingsWindow::tr("系统设置");
    QString pagesName = SettingsWindow::tr("设置页");

    QString categoryPage = SettingsWindow::tr("制作种类设置");
    QString sizePage = SettingsWindow::tr("制作尺寸设置");
    QString designPage = SettingsWindow::tr("后期设计要求设置");
    QString studioPage = SettingsWindow::tr("影楼名称设置");
    QString shufflePage = SettingsWindow::tr("乱序排列照片");
    QString printDesignPage = SettingsWindow::tr("打印设计");
    QString informationPage = SettingsWindow::tr("软件版权");

    QString gridHint = SettingsWindow::tr("如果您想删除请先点表格里要删除的项目，然后在点‘删除’。");
    QString editHint =
        SettingsWindow::tr("在这里输入想添加的内容，然后点添加。当这里有项目的时候，可以先点添加。");
    QString removeHint = SettingsWindow::tr("点左边表格，选中要删除的，然后在点‘删除’。");
    QString deleteQuestion = SettingsWindow::tr("是否删除？");
    QString pickFirst = SettingsWindow::tr("请先在表格里点选要删除的项目，然后再点“删除”。");
    // Each failure format takes the list's tab caption as %1, so the category page's read error
    // names the category tab.
    QString listReadFailed = SettingsWindow::tr("无法读取“%1”的列表。");
    QString listSaveFailed = SettingsWindow::tr("无法把这一条保存到“%1”的列表。");
    QString listDeleteFailed = SettingsWindow::tr("无法从“%1”的列表删除这一条。");

    // Fills ListPage::Texts by position: label, column title, add and remove captions, the three
    // tooltips, the delete question, pickFirst, then the read, save and delete contexts. An empty
    // question here makes the category list delete without asking. gridHint, pickFirst and the
    // failure formats are declared above, so they are already constructed when copied; declared
    // below, they would be read before construction.
    PageTexts category{SettingsWindow::tr("图片用途："),
                       SettingsWindow::tr("种类设置"),
                       SettingsWindow::tr("添 加"),
                       SettingsWindow::tr("删 除"),
                       gridHint,
                       editHint,
                       removeHint,
                       {},
                       pickFirst,
                       listReadFailed.arg(categoryPage),
                       listSaveFailed.arg(categoryPage),
                       listDeleteFailed.arg(categoryPage)};
    // The size list shows no tooltips but asks before deleting.
    PageTexts size{SettingsWindow::tr("尺寸："),
                   SettingsWindow::tr("尺寸"),
                   SettingsWindow::tr("增加"),
                   SettingsWindow::tr("删除"),
                   {},
                   {},
                   {},
                   deleteQuestion,
                   pickFirst,
                   listReadFailed.arg(sizePage),
                   listSaveFailed.arg(sizePage),
                   listDeleteFailed.arg(sizePage)};
    // The design list has tooltips on the grid and the edit box only, and asks before deleting.
    PageTexts design{SettingsWindow::tr("设计内容："),
                     SettingsWindow::tr("设计内容"),
                     SettingsWindow::tr("添加"),
                     SettingsWindow::tr("删除"),
                     gridHint,
                     editHint,
                     {},
                     deleteQuestion,
                     pickFirst,
                     listReadFailed.arg(designPage),
                     listSaveFailed.arg(designPage),
                     listDeleteFailed.arg(designPage)};

    QString studioName = SettingsWindow::tr("影楼名称：");
    QString studioTel = SettingsWindow::tr("联系电话：");
    QString studioAddress = SettingsWindow::tr("影楼地址：");
    QString save = SettingsWindow::tr("保存");
    QString studioNote = SettingsWindow::tr(
        "说明：设置好您的影楼名称、地址、联系电话后，系统会自动打印这些信息在单据的抬头上。");
    QString studioSaved = SettingsWindow::tr("保存成功！要重新启动后才起做用！");
    QString studioReadFailed = SettingsWindow::tr("无法读取影楼名称、电话和地址。");
    QString studioSaveFailed = SettingsWindow::tr("无法保存影楼名称、电话和地址。");

    QString hotKeyOption = SettingsWindow::tr("1、隐藏“乱序排列”菜单，用热键CTRL+L代替，别忘记在前面打勾。");
    QString autoShuffleOption = SettingsWindow::tr("2、自动打乱照片。别忘记在前面打勾。");
    QString hotKeyNote = SettingsWindow::tr(
        "说明：在主界面点照片按右键会弹出乱序排列照片菜单，打乱照片可以增加购买量，但是客户看到\n"
        "有乱序排列会影响客户情绪，所以在这里可以设置隐藏，用热键Ctrl+L代替。");
    QString autoShuffleNote =
        SettingsWindow::tr("如果该功能打勾，那么软件在一进入照片文件夹时候自动打乱照片，在进入“已选照片”\n"
                           "“未选照片”里也会自动打乱。自动打乱和手工打乱可以结合使用。");
    QString shuffleSaved = SettingsWindow::tr(
        "保存成功！“隐藏乱序菜单”重新启动程序后才启作用！“自动打乱照片”切换文件夹时起作用！");

    QString designReport = SettingsWindow::tr("设计打印报表");
    QString printDesignNote = SettingsWindow::tr(
        "说明：如果您对我们的打印设计不满意，您可以通过打印设计器自行设计打印报表样式，如\n"
        "\n"
        "设置打印字体、字号、插入图片、公司logo、纸张大小等等。");

    QString information =
        SettingsWindow::tr("Tarvolin 4.0 影楼客户选片系统\n"
                           "\n"
                           "版权所有 © Tarvolin 开发组，保留所有权利。\n"
                           "\n"
                           "本软件受著作权法保护，未经许可，不得复制、修改或出售本软件的任何部分。\n"
                           "\n"
                           "技术支持：support@tarvolin.com");
};

// The function-local static is built on the first call, and C++ makes that initialisation
// thread-safe. Every tr() therefore runs once, with whichever translator is installed at that
// moment; later language changes do not reach these texts.
const Texts& texts() {
    static const Texts all;
    return all;
}

QLabel* makeNote(const QString& text, QWidget* parent) {
    // Notes wrap to the page's width and can be selected for copying, but not edited.
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return note;
}

// Gives the button an object name for lookup and a minimum width of its hint plus 16, never under
// 88: a hint of 60 gives max(88, 76) = 88, a hint of 100 gives 116.
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Room around the caption, as the list pages' buttons have.
    button->setMinimumWidth(std::max(88, button->sizeHint().width() + 16));
    return button;
}

// Opens the query on `sql`, puts the row it stands on into edit mode, sets the boolean column and
// posts it; nothing is appended, only that row changes.
void storeOption(data::Connection& settings, const QString& sql, const QString& column, bool value) {
    data::Query row(settings, sql);
    row.open();
    row.edit();
    row.setBoolean(column, value);
    row.post();
}

} // namespace

SettingsWindow::SettingsWindow(data::Connection& settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_pages(new QTabWidget(this)) {
    const Texts& text = texts();
    // The tests find the window by this object name.
    setObjectName(u"TFormsysset"_s);
    setWindowTitle(text.caption);
    m_pages->setObjectName(u"PageControl1"_s);
    m_pages->setAccessibleName(text.pagesName);
    m_pages->setDocumentMode(true);

    // Definition by position: table and column, the four control names, the delete statement with
    // its :a parameter, the Enter behaviour and focus after add. Categories are deleted by key,
    // and Enter goes on to the dialog.
    auto* categories =
        new ListPage(settings,
                     {u"yongtu"_s, u"yongtu"_s, u"DBGrid1"_s, u"DBEdit1"_s, u"Button1"_s, u"Button2"_s,
                      u"delete from yongtu where id=:a"_s, ListPage::EnterInEdit::ReachesDialog, false},
                     text.category);
    // Sizes have no delete statement, so an entry is removed through the grid's model; Enter in
    // the edit box moves to Add, and the edit box takes focus again after an add.
    auto* sizes = new ListPage(settings,
                               {u"asize"_s,
                                u"asize"_s,
                                u"DBGrid2"_s,
                                u"DBEdit2"_s,
                                u"Button5"_s,
                                u"Button6"_s,
                                {},
                                ListPage::EnterInEdit::FocusesAdd,
                                true},
                               text.size);
    // The design list reads column xiangmu of table xiupian, while the other two lists use a
    // column named like their table.
    auto* designs =
        new ListPage(settings,
                     {u"xiupian"_s, u"xiangmu"_s, u"DBGrid3"_s, u"DBEdit3"_s, u"Button3"_s, u"Button4"_s,
                      u"delete from xiupian where id=:a"_s, ListPage::EnterInEdit::FocusesAdd, true},
                     text.design);
    // Enter anywhere on the category page that is not a button adds the typed category.
    categories->addButton()->setDefault(true);

    // The make*Page calls run here, in list order, and create their page widgets without a parent;
    // addTab below reparents each one into the tab widget, which then owns it.
    const QList<std::pair<QWidget*, QString>> pages{{categories, text.categoryPage},
                                                    {sizes, text.sizePage},
                                                    {designs, text.designPage},
                                                    {makeStudioPage(), text.studioPage},
                                                    {makeShufflePage(), text.shufflePage},
                                                    {makePrintDesignPage(), text.printDesignPage},
                                                    {makeInformationPage(), text.informationPage}};
    // names[i] goes with pages[i], so both lists must keep the same length, seven now.
    const QStringList names{u"TabSheet1"_s, u"TabSheet2"_s, u"TabSheet3"_s, u"TabSheet4"_s,
                            u"TabSheet5"_s, u"TabSheet6"_s, u"TabSheet8"_s};
    for (qsizetype i = 0; i < pages.size(); ++i) {
        pages[i].first->setObjectName(names[i]);
        m_pages->addTab(pages[i].first, pages[i].second);
    }
    m_pages->setCurrentIndex(0);

    // An 8-pixel margin around the tab widget; the window starts at 680 by 440.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_pages);
    resize(680, 440);
}

QWidget* SettingsWindow::makeStudioPage() {
    const Texts& text = texts();
    auto* page = new QWidget;
    // The model is parented to the window and reads through the caller's connection; with
    // OnManualSubmit, changes stay in the model until submitAll in saveStudioDetails.
    m_studio = new QSqlTableModel(this, m_settings.database());
    m_studio->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_studio->setTable(u"gs"_s);
    if (!m_studio->select())
        data::DatabaseError::raise(text.studioReadFailed, m_studio->lastError());
    // select() may bring rows in batches; fetching the rest makes rowCount below count every row,
    // not only the first batch.
    while (m_studio->canFetchMore())
        m_studio->fetchMore();
    // The details live in the first row; a table without one gets it at the first save.
    if (m_studio->rowCount() == 0)
        m_studio->insertRow(0);
    m_studioMapper = new QDataWidgetMapper(this);
    m_studioMapper->setModel(m_studio);
    // With ManualSubmit, typed text stays in the edits until saveStudioDetails calls submit();
    // switching tabs writes nothing.
    m_studioMapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Each tuple is the edit's object name, its column in gs and its label caption.
    const QList<std::tuple<QString, QString, QString>> fields{{u"DBEdit4"_s, u"GSname"_s, text.studioName},
                                                              {u"DBEdit5"_s, u"GStel"_s, text.studioTel},
                                                              {u"DBEdit6"_s, u"addr"_s, text.studioAddress}};
    for (const auto& [name, column, caption] : fields) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(name);
        auto* label = new QLabel(caption, page);
        label->setBuddy(edit);
        form->addRow(label, edit);
        // The mapping uses the column number looked up in the model's record, so the edit follows
        // that column wherever it sits in the table.
        m_studioMapper->addMapping(edit, m_studio->record().indexOf(column));
    }
    // Must come after the mappings: setting the current index is what copies row 0's values into
    // the edits.
    m_studioMapper->setCurrentIndex(0);

    auto* save = makeButton(u"Button7"_s, text.save, page);
    // The save runs inside widgets::guarded, which the main-window tests show catching a thrown
    // error, showing it in a critical box and returning.
    connect(save, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { saveStudioDetails(); }); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(save);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttonRow);
    layout->addSpacing(16);
    layout->addWidget(makeNote(text.studioNote, page));
    layout->addStretch();
    return page;
}

QWidget* SettingsWindow::makeShufflePage() {
    const Texts& text = texts();
    auto* page = new QWidget;
    // Kept so eventFilter can tell this page's Show event apart from others.
    m_shufflePage = page;
    m_hotKeyBox = new QCheckBox(text.hotKeyOption, page);
    m_hotKeyBox->setObjectName(u"CheckBox1"_s);
    m_autoShuffleBox = new QCheckBox(text.autoShuffleOption, page);
    m_autoShuffleBox->setObjectName(u"CheckBox2"_s);
    auto* save = makeButton(u"Button8"_s, text.save, page);
    connect(save, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { saveShuffleOptions(); }); });

    // Each note sits under the option it explains, indented to the option's text.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 16);
    // The first pair fixes the element type as std::pair<QCheckBox*, QString>; the second brace
    // list converts to it.
    for (const auto& [box, note] :
         {std::pair{m_hotKeyBox, text.hotKeyNote}, {m_autoShuffleBox, text.autoShuffleNote}}) {
        layout->addWidget(box);
        auto* label = makeNote(note, page);
        label->setContentsMargins(indent, 0, 0, 0);
        layout->addWidget(label);
        layout->addSpacing(14);
    }
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(save);
    layout->addLayout(buttonRow);
    layout->addStretch();
    // The page's Show events reach eventFilter, which reloads both boxes from the database, so an
    // unsaved tick is lost once the tab is shown again.
    page->installEventFilter(this);
    return page;
}

QWidget* SettingsWindow::makePrintDesignPage() {
    const Texts& text = texts();
    auto* page = new QWidget;
    auto* design = makeButton(u"Button9"_s, text.designReport, page);
    // The report designer comes later; until then the button is shown but does nothing.
    design->setEnabled(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(design, 0, Qt::AlignLeft);
    layout->addSpacing(16);
    layout->addWidget(makeNote(text.printDesignNote, page));
    layout->addStretch();
    return page;
}

QWidget* SettingsWindow::makeInformationPage() {
    auto* page = new QWidget;
    m_informationPage = page;
    // The label is in no layout; placeInformation positions it by hand on each Show and Resize of
    // the page.
    m_information = new QLabel(page);
    m_information->setObjectName(u"InformationLabel"_s);
    m_information->setAlignment(Qt::AlignCenter);
    m_information->setTextInteractionFlags(Qt::TextSelectableByMouse);
    page->installEventFilter(this);
    return page;
}

// Only reacts: each event still goes on to QDialog::eventFilter, which decides the return, so
// neither page's Show or Resize is swallowed here.
bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_shufflePage && event->type() == QEvent::Show)
        widgets::guarded(this, [this] { loadShuffleOptions(); });
    if (watched == m_informationPage && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        placeInformation();
    return QDialog::eventFilter(watched, event);
}

void SettingsWindow::saveStudioDetails() {
    // submit() copies the three edits into row 0 of the model; nothing reaches the database before
    // submitAll. When nothing changed, isDirty is false and nothing is written, yet the success
    // message still shows.
    m_studioMapper->submit();
    if (m_studio->isDirty() && !m_studio->submitAll())
        data::DatabaseError::raise(texts().studioSaveFailed, m_studio->lastError());
    // After a successful submitAll the model selects again, which resets its rows and the mapper's
    // position; the rows are fetched again and the mapper put back on row 0 to show what was
    // stored.
    while (m_studio->canFetchMore())
        m_studio->fetchMore();
    m_studioMapper->setCurrentIndex(0);
    QMessageBox::information(this, QApplication::applicationDisplayName(), texts().studioSaved);
}

void SettingsWindow::loadShuffleOptions() {
    // The values are read fresh from the connection on every call, not kept from an earlier load.
    const data::SettingsStore store(m_settings);
    m_hotKeyBox->setChecked(store.shuffleByHotKey());
    m_autoShuffleBox->setChecked(store.shuffleOnLoad());
}

void SettingsWindow::saveShuffleOptions() {
    {
        data::Transaction transaction(m_settings);
        // The hot-key option is column dir1 of table dir1path, and the auto-shuffle option is
        // column luan of table ths.
        storeOption(m_settings, u"select * from dir1path"_s, u"dir1"_s, m_hotKeyBox->isChecked());
        storeOption(m_settings, u"select * from ths"_s, u"luan"_s, m_autoShuffleBox->isChecked());
        transaction.commit();
    }
    QMessageBox::information(this, QApplication::applicationDisplayName(), texts().shuffleSaved);
}

// Centred across the page, its top edge 100 pixels above the page's middle.
void SettingsWindow::placeInformation() {
    // Setting the text each time and calling adjustSize make the label exactly as large as its
    // text before it is centred.
    m_information->setText(texts().information);
    m_information->adjustSize();
    // Example: a page 640 by 400 and a label 300 wide put the label at x = 170 and y = 200 - 100 =
    // 100.
    m_information->move((m_informationPage->width() - m_information->width()) / 2,
                        m_informationPage->height() / 2 - 100);
}

} // namespace tarvolin::settings
