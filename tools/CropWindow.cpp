/*
 * A dialog that loads a photo off the window's thread, lets the user crop it again and again with
 * free or proportional selections, and writes the result over the file. load starts
 * CropPhoto::load through QtConcurrent, and loaded installs the result, resetting the crop history
 * and the view. Each press on the view runs prepareSelection to read the proportion. A double
 * click applies the selection to the history, while undo and restart go back one step or read the
 * file again. save runs the write on a worker while a local event loop waits with the window
 * disabled.
 */
#include "tools/CropWindow.h"

#include "browse/PhotoCrop.h"
#include "tools/CropProportion.h"
#include "tools/CropView.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

namespace {

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Without auto-default, none of these buttons becomes the dialog's default when it takes
    // focus.
    b->setAutoDefault(false);
    b->setMinimumSize(84, 30);
    return b;
}

QComboBox* partBox(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Editable, so numbers other than the listed 1 to 6 may be typed; readPart checks them.
    box->setEditable(true);
    for (int part = 1; part <= 6; ++part)
        box->addItem(QString::number(part));
    box->setMinimumWidth(64);
    return box;
}

} // namespace

CropWindow::Texts CropWindow::makeTexts() {
    Texts t;
    t.caption = tr("裁剪照片");
    t.freeCrop = tr("自由裁剪");
    t.proportionalCrop = tr("按比例裁剪");
    t.width = tr("宽：");
    t.height = tr("高：");
    t.undo = tr("撤销");
    t.restart = tr("重来");
    t.save = tr("保存");
    t.close = tr("关闭");
    t.hint = tr("选择好裁剪区域后，双击鼠标左键即可完成裁剪！");
    t.noSelection = tr("请先选择剪切区域！选择好区域后，双击。");
    t.enterWidth = tr("请输入裁剪宽度！");
    t.enterHeight = tr("请输入裁剪高度！");
    t.badWidth = tr("裁剪宽度只能是正整数！");
    t.badHeight = tr("裁剪高度只能是正整数！");
    t.question = tr("提示：保存后原图将被覆盖，是否保存？");
    t.notLoaded = tr("照片没有读出来，不能保存。");
    t.cannotShow = tr("无法显示这张照片");
    t.loading = tr("正在读取照片……");
    t.viewName = tr("要裁剪的照片");
    t.panelName = tr("裁剪设置");
    t.frameName = tr("照片");
    return t;
}

CropWindow::CropWindow(const QString& filePath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_texts(makeTexts()) {
    setObjectName(u"TFormcutimage"_s);
    setWindowTitle(m_texts.caption);
    createWidgets();
    // The path is held in a hidden line edit, and filePath and load both read it there.
    m_path->setText(filePath);
    // Connected once here; each later load reuses this watcher and connection.
    connect(&m_loading, &QFutureWatcher<CropPhoto>::finished, this, &CropWindow::loaded);
    load();
}

CropWindow::~CropWindow() {
    // A read still running finishes on its own thread; its result is dropped with the watcher.
    m_loading.disconnect();
}

QString CropWindow::filePath() const {
    return m_path->text();
}

void CropWindow::createWidgets() {
    auto* frame = new QFrame(this);
    frame->setObjectName(u"Panel1"_s);
    frame->setAccessibleName(m_texts.frameName);
    // The view's pop-up menu is empty: a right click shows nothing.
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"PopupMenu1"_s);
    frame->setContextMenuPolicy(Qt::PreventContextMenu);

    m_view = new CropView(frame);
    m_view->setObjectName(u"cen1"_s);
    m_view->setAccessibleName(m_texts.viewName);
    m_view->setContextMenuPolicy(Qt::PreventContextMenu);
    // The view asks the window before each press, so an invalid proportion keeps a selection from
    // starting.
    m_view->beforePress = [this] { return prepareSelection(); };
    connect(m_view, &CropView::doubleClicked, this, &CropWindow::cropToSelection);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_view);

    m_path = new QLineEdit(this);
    m_path->setObjectName(u"Edit1"_s);
    m_path->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frame, 1);
    layout->addWidget(createPanel());
}

QWidget* CropWindow::createPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName(u"Panel2"_s);
    panel->setAccessibleName(m_texts.panelName);
    panel->setFixedHeight(PanelHeight);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette face = panel->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    panel->setPalette(face);

    m_free = new QRadioButton(m_texts.freeCrop, panel);
    m_free->setObjectName(u"RadioButton1"_s);
    m_free->setChecked(true);
    m_proportional = new QRadioButton(m_texts.proportionalCrop, panel);
    m_proportional->setObjectName(u"RadioButton2"_s);
    // A change of mode removes the selection; the new mode applies from the next one drawn.
    for (QRadioButton* mode : {m_free, m_proportional})
        connect(mode, &QRadioButton::clicked, m_view, &CropView::clearSelection);

    m_widthPart = partBox(u"ComboBox1"_s, panel);
    m_heightPart = partBox(u"ComboBox2"_s, panel);
    auto* widthLabel = new QLabel(m_texts.width, panel);
    widthLabel->setObjectName(u"Label1"_s);
    widthLabel->setBuddy(m_widthPart);
    auto* heightLabel = new QLabel(m_texts.height, panel);
    heightLabel->setObjectName(u"Label2"_s);
    heightLabel->setBuddy(m_heightPart);

    QPushButton* undo = button(u"Button4"_s, m_texts.undo, panel);
    QPushButton* restart = button(u"Button5"_s, m_texts.restart, panel);
    m_save = button(u"Button2"_s, m_texts.save, panel);
    QPushButton* close = button(u"Button3"_s, m_texts.close, panel);
    connect(undo, &QPushButton::clicked, this, &CropWindow::undo);
    // Restart reads the file again, dropping every crop and the undo step.
    connect(restart, &QPushButton::clicked, this, &CropWindow::load);
    connect(m_save, &QPushButton::clicked, this, &CropWindow::save);
    // Close ends the dialog as rejected; only a successful save accepts it.
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* modes = new QVBoxLayout;
    modes->setSpacing(8);
    modes->addWidget(m_free);
    modes->addWidget(m_proportional);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(24, 8, 24, 8);
    layout->setSpacing(8);
    layout->addLayout(modes);
    layout->addSpacing(24);
    for (auto [label, box] : {std::pair{widthLabel, m_widthPart}, std::pair{heightLabel, m_heightPart}}) {
        layout->addWidget(label);
        layout->addWidget(box);
        layout->addSpacing(16);
    }
    layout->addStretch(1);
    for (QPushButton* b : {undo, restart})
        layout->addWidget(b);
    layout->addSpacing(24);
    for (QPushButton* b : {m_save, close})
        layout->addWidget(b);
    return panel;
}

void CropWindow::load() {
    // A request made while a read runs is ignored, so the watcher never holds two reads.
    if (m_reading)
        return;
    m_reading = true;
    m_view->showNote(m_texts.loading);
    // QtConcurrent::run copies the path into the task.
    m_loading.setFuture(QtConcurrent::run(&CropPhoto::load, m_path->text()));
}

void CropWindow::loaded() {
    // The read has finished by now, so result() does not wait.
    CropPhoto photo = m_loading.result();
    m_reading = false;
    // A failed read again keeps nothing of the photo before: nothing of it may be saved.
    m_photo = std::move(photo);
    // Reset to the new picture's size so the history and the view agree; after a failed read the
    // picture is null.
    m_history.reset(m_photo.picture.size());
    if (m_photo.isLoaded())
        m_view->setPicture(m_photo.picture);
    else
        m_view->showNote(m_texts.cannotShow);
}

// What a press on the photo sets before a selection is drawn: free, or the typed proportion.
bool CropWindow::prepareSelection() {
    std::optional<double> proportion;
    if (m_proportional->isChecked()) {
        const auto width = readPart(m_widthPart, m_texts.enterWidth, m_texts.badWidth);
        if (!width)
            return false;
        const auto height = readPart(m_heightPart, m_texts.enterHeight, m_texts.badHeight);
        if (!height)
            return false;
        // The ratio is height over width, as CropSelection expects: width 4 and height 3 give
        // 0.75.
        proportion = double(*height) / double(*width);
    }
    // The hint about the double click is set as a tooltip from the first accepted press on.
    m_view->setToolTip(m_texts.hint);
    m_view->selection().setProportion(proportion);
    return true;
}

std::optional<int> CropWindow::readPart(QComboBox* box, const QString& empty, const QString& invalid) {
    const QString text = box->currentText();
    // An empty box gets its own message; other unusable text, such as 0 or 2.5, gets the invalid
    // one.
    if (text.isEmpty()) {
        information(empty);
        return std::nullopt;
    }
    const auto part = proportionPart(text);
    if (!part)
        information(invalid);
    return part;
}

void CropWindow::cropToSelection() {
    // The selection's bounds are the current region in whole-picture pixels, so this rectangle can
    // go straight into the history.
    const QRect selection = m_view->selection().pixelRect();
    if (selection.isEmpty()) {
        information(m_texts.noSelection);
        return;
    }
    m_history.crop(selection);
    // setRegion also clears the selection, so the next crop needs a new one.
    m_view->setRegion(m_history.region());
}

void CropWindow::undo() {
    m_history.undo();
    // Without a loaded photo the view keeps its note instead of showing a region.
    if (m_photo.isLoaded())
        m_view->setRegion(m_history.region());
}

void CropWindow::save() {
    // Checked first, so a failed read never reaches the write.
    if (!m_photo.isLoaded()) {
        information(m_texts.notLoaded);
        return;
    }
    if (QMessageBox::question(this, QApplication::applicationDisplayName(), m_texts.question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Off the window's thread: a crop off the block edges decodes the whole photo.
    QFutureWatcher<QString> writing;
    QEventLoop wait;
    connect(&writing, &QFutureWatcher<QString>::finished, &wait, &QEventLoop::quit);
    // The lambda captures copies of the file and the region, so the worker reads no window members
    // while it runs.
    writing.setFuture(QtConcurrent::run([file = *m_photo.file, region = m_history.region()]() -> QString {
        try {
            browse::saveCroppedPhoto(file, region);
            return {};
        } catch (const std::exception& error) {
            // Failures come back as text rather than exceptions, and the window shows them on its
            // own thread.
            return widgets::messageOf(error);
        }
    }));
    // Disabled so no crop, undo or second save can change state while the local loop delivers
    // events.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A write already done needs no waiting.
    if (!writing.isFinished())
        wait.exec();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // The photo stays as it was and the window open with the crops, to try again or close.
    if (const QString failure = writing.result(); !failure.isEmpty()) {
        widgets::showErrorBox(this, failure);
        return;
    }
    // m_saved marks the successful write before the dialog closes as accepted.
    m_saved = true;
    done(QDialog::Accepted);
}

void CropWindow::information(const QString& message) {
    // Every prompt takes the application's display name as its title and has one OK button.
    QMessageBox::information(this, QApplication::applicationDisplayName(), message, QMessageBox::Ok);
}

} // namespace tarvolin::tools
