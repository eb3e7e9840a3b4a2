/*
 * A dialog that picks a target folder and runs the export there. It has two pages: the help with
 * the folder tree while choosing, and the progress labels while exporting and when done; setState
 * switches between them and decides which buttons show. startExport reads the plan from the
 * session's selection database and prepares the Exporter on the calling thread, then hands it to
 * an ExportJob whose signals move the labels and the bar. 关 闭 closes the window, offers to open
 * the finished folder, or asks to stop a running export; m_state, m_stopping and m_job together
 * decide which.
 */
#include "export/ExportWindow.h"

#include "browse/CustomerSession.h"
#include "browse/FolderPlacesModel.h"
#include "browse/FolderRoots.h"
#include "browse/FolderTree.h"
#include "export/DesktopOpen.h"
#include "export/ExportContext.h"
#include "export/ExportJob.h"
#include "export/ExportStore.h"
#include "export/Exporter.h"
#include "export/FolderNames.h"
#include "platform/Error.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// The photo being copied ends well within this even over a slow network; a share that stopped
// answering never ends it, and the window must still close. The export then ends on its own.
constexpr int StopWaitMs = 3000;

// The help wraps to lines of a comfortable length, and the layout learns the height of all its
// lines at that width: the window then never opens too small for the help, the tree and the
// buttons together.
class HelpText : public QLabel {
public:
    QSize minimumSizeHint() const override {
        // The width is 36 advances of a full-width character, and heightForWidth gives the height
        // of the wrapped help at that width.
        const int width = fontMetrics().horizontalAdvance(u'倒') * 36;
        return {width, heightForWidth(width)};
    }
};

} // namespace

// The frame asks only for a title, not for the title bar's close button. m_exportFolderName is
// fixed here from the customer's number, name and the current time, so every export path and the
// folder offered on closing share one name.
ExportWindow::ExportWindow(ExportContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
    , m_exportFolderName(
          FolderNames::exportFolder(context.customerNumber, context.customerName, QTime::currentTime()))
    , m_pages(new QStackedWidget(this))
    , m_helpPanel(new QFrame)
    , m_help(new HelpText)
    , m_tree(new browse::FolderTree)
    , m_target(new QLineEdit(this))
    , m_waitLabel(new QLabel)
    , m_progressLabel(new QLabel)
    , m_fileProgressLabel(new QLabel)
    , m_fileProgress(new QProgressBar)
    , m_okButton(new QPushButton(this))
    , m_closeButton(new QPushButton(this)) {
    setObjectName(u"TFormdaochuPATH"_s);
    m_helpPanel->setObjectName(u"Panel1"_s);
    m_help->setObjectName(u"helpText"_s);
    m_tree->setObjectName(u"ShellTreeView1"_s);
    m_target->setObjectName(u"Edit1"_s);
    m_waitLabel->setObjectName(u"Label4"_s);
    m_progressLabel->setObjectName(u"Label5"_s);
    m_fileProgressLabel->setObjectName(u"Label7"_s);
    m_fileProgress->setObjectName(u"Pb1"_s);
    m_okButton->setObjectName(u"Button2"_s);
    m_closeButton->setObjectName(u"Button1"_s);

    // Choosing: the help and the folder tree.
    m_helpPanel->setFrameShape(QFrame::StyledPanel);
    m_helpPanel->setAutoFillBackground(true);
    QPalette helpColours = m_helpPanel->palette();
    helpColours.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe6));
    helpColours.setColor(QPalette::WindowText, Qt::black);
    m_helpPanel->setPalette(helpColours);
    m_help->setWordWrap(true);
    auto* helpLayout = new QVBoxLayout(m_helpPanel);
    helpLayout->setContentsMargins(12, 10, 12, 10);
    helpLayout->addWidget(m_help);
    // The tree gets a fixed height, so the window's minimum height comes from the help, the tree
    // and the buttons together.
    m_tree->setFixedHeight(300);

    auto* choosePage = new QWidget;
    auto* chooseLayout = new QVBoxLayout(choosePage);
    chooseLayout->setContentsMargins(0, 0, 0, 0);
    chooseLayout->setSpacing(8);
    chooseLayout->addWidget(m_helpPanel);
    chooseLayout->addWidget(m_tree);

    // Exporting and done: what is being copied, and how far.
    QPalette red = m_waitLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_waitLabel->setPalette(red);
    QFont bigger = m_waitLabel->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.25);
    m_waitLabel->setFont(bigger);
    m_waitLabel->setWordWrap(true);
    m_waitLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progressLabel->setWordWrap(true);
    // Two lines are reserved, so the page does not jump when the copying text wraps.
    m_progressLabel->setMinimumHeight(m_progressLabel->fontMetrics().height() * 2);
    m_progressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The bar shows percent of the current file, as showBytesCopied computes it.
    m_fileProgress->setRange(0, 100);
    m_fileProgress->setValue(0);
    m_fileProgress->setTextVisible(false);
    m_fileProgressLabel->setBuddy(m_fileProgress);

    auto* progressPage = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->setContentsMargins(24, 0, 24, 0);
    progressLayout->setSpacing(14);
    progressLayout->addStretch(1);
    progressLayout->addWidget(m_waitLabel);
    progressLayout->addWidget(m_progressLabel);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(m_fileProgressLabel);
    barRow->addWidget(m_fileProgress, 1);
    progressLayout->addLayout(barRow);
    progressLayout->addStretch(1);

    m_pages->addWidget(choosePage);
    m_pages->addWidget(progressPage);

    // The hidden field only mirrors the chosen folder, from the tree's signal and from
    // startExport.
    m_target->setReadOnly(true);
    m_target->hide();

    m_okButton->setMinimumWidth(96);
    m_closeButton->setMinimumWidth(96);
    // Neither button becomes the default, so Enter presses neither of them.
    m_okButton->setAutoDefault(false);
    m_closeButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    // Never smaller than all of it needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(m_tree, &browse::FolderTree::folderSelected, m_target, &QLineEdit::setText);
    connect(m_okButton, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { startExport(); }); });
    connect(m_closeButton, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { closeWindow(); }); });

    setTexts();
    setState(State::Choosing);
}

ExportWindow::~ExportWindow() = default;

void ExportWindow::setTexts() {
    setWindowTitle(tr("倒出选中的图片文件"));
    m_help->setText(tr("照片可以倒出到本机的其他位置，也可以倒出到局域网中的另一台电脑上。") + u'\n' +
                    tr("倒出到修片电脑：先在文件管理器中连接那台电脑的共享文件夹（地址如 "
                       "smb://修片电脑/共享文件夹），它就会出现在下面的文件夹树中，选中它即可。") +
                    u'\n' + tr("两台电脑必须在同一个局域网内。"));
    m_helpPanel->setAccessibleName(tr("说明"));
    m_tree->setAccessibleName(tr("倒出到的文件夹"));
    m_fileProgress->setAccessibleName(tr("文件进度"));
    m_okButton->setText(tr("确 定"));
    m_closeButton->setText(tr("关 闭"));
    m_waitLabel->setText(tr("请稍候....."));
    m_fileProgressLabel->setText(tr("文件进度："));
    // Shown later.
    m_texts.copying = tr("复制文件：%1......%2KB......[ %3 ]第%4个");
    m_texts.exportedTo = tr("已选照片成功倒出到：");
    m_texts.copyingDone = tr("文件复制完成！");
    m_texts.noFolder = tr("请先在文件夹树中选中要倒出到的文件夹。");
    m_texts.chooseWritable = tr("请选择可以写入文件的文件夹。");
    m_texts.openFolder = tr("是否直接打开倒出照片所在的文件夹？");
    m_texts.stopExport = tr("正在倒出照片。是否停止倒出并关闭窗口？\n"
                            "正在复制的这张照片复制完后停止；已经倒出的照片和它们的制作要求都会保留。");
    m_texts.stopping = tr("正在停止倒出，请稍候.....");
}

void ExportWindow::showPhotoStarted(const QString& groupName, const QString& photoKey, qint64 size,
                                    int number) {
    // One multi-argument call: a "%1" in a file or group name stays as it is.
    m_progressLabel->setText(m_texts.copying.arg(photoKey, QString::number(double(size) / 1024.0, 'f', 2),
                                                 groupName, QString::number(number)));
    m_fileProgress->setValue(0);
}

void ExportWindow::finishExport(const QString& error) {
    // The job goes first, whatever the outcome. The queued connection means this runs after the
    // job's own emitting call has returned, so resetting it here does not delete the sender while
    // it is still emitting.
    m_job.reset();
    // The user already chose to stop and close, so the window closes, after any error has been
    // shown.
    if (m_stopping) {
        if (!error.isEmpty())
            widgets::showErrorBox(this, error);
        done(QDialog::Accepted);
        return;
    }
    // The bar is filled even after a stop or an error, since the export has ended.
    m_fileProgress->setValue(m_fileProgress->maximum());
    m_waitLabel->setText(m_texts.exportedTo + u'\n' + QDir::toNativeSeparators(m_exportPath));
    m_progressLabel->setText(QString(29, u' ') + m_texts.copyingDone);
    setState(State::Done);
    if (!error.isEmpty())
        widgets::showErrorBox(this, error);
}

void ExportWindow::startExport() {
    // The folder is read from the tree at the moment of the click, not from the hidden field.
    const QString target = m_tree->selectedFolder();
    m_target->setText(target);
    if (target.isEmpty()) {
        QMessageBox::information(this, QApplication::applicationDisplayName(), m_texts.noFolder);
        return;
    }
    const QString exportPath = exportPathFor(target);
    ExportStore store(m_context.session.selection());
    Exporter exporter(store.readPlan(m_context.customerNumber, m_context.customerName),
                      m_context.session.folder(), exportPath);
    try {
        // prepare runs before any thread starts. On an Error the dialog stays on the choosing
        // page, so another folder can be picked.
        exporter.prepare();
    } catch (const Error& error) {
        QMessageBox::warning(this, QApplication::applicationDisplayName(),
                             error.message() + u'\n' + m_texts.chooseWritable);
        return;
    }

    // The export path is kept only once prepare has succeeded; closeWindow offers it later.
    m_exportPath = exportPath;
    m_job = std::make_unique<ExportJob>(std::move(exporter));
    // The hook is set before start, because the thread copies it when it begins.
    m_job->setBeforeCopy(m_context.beforeCopy);
    connect(m_job.get(), &ExportJob::photoStarted, this, &ExportWindow::showPhotoStarted);
    connect(m_job.get(), &ExportJob::bytesCopied, this, &ExportWindow::showBytesCopied);
    connect(m_job.get(), &ExportJob::finished, this, &ExportWindow::finishExport, Qt::QueuedConnection);
    // The progress page is cleared before start, so no leftover text or bar value shows once the
    // first signals arrive.
    setState(State::Exporting);
    m_job->start();
}

void ExportWindow::askToStop() {
    if (m_stopping)
        return;
    // The question runs its own event loop, so the export may finish while it is open; the state
    // is checked again after the answer.
    const auto answer =
        QMessageBox::question(this, QApplication::applicationDisplayName(), m_texts.stopExport,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (m_state != State::Exporting) { // it ended while the question was open
        done(QDialog::Accepted);
        return;
    }
    // m_stopping makes finishExport close the window. The button is disabled so no second question
    // can be asked.
    m_stopping = true;
    m_closeButton->setEnabled(false);
    m_waitLabel->setText(m_texts.stopping);
    m_job->requestStop();
    // If finished has not arrived after 3000 ms, the job is dropped; its destructor waits up to
    // 2000 ms more and then leaves the thread to end on its own. If finishExport ran first, m_job
    // is null and nothing happens.
    QTimer::singleShot(StopWaitMs, this, [this] {
        if (m_job) {
            m_job.reset();
            done(QDialog::Accepted);
        }
    });
}

void ExportWindow::closeWindow() {
    if (m_state == State::Exporting) {
        askToStop();
        return;
    }
    // The path is the finished export's path, or else the one an export into the selected folder
    // would use, which may already exist from an earlier run of this window.
    const QString path = m_exportPath.isEmpty() ? exportPathFor(m_tree->selectedFolder()) : m_exportPath;
    // Only a folder that is there can be opened.
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        const auto answer =
            QMessageBox::question(this, QApplication::applicationDisplayName(), m_texts.openFolder,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            const QUrl folder = QUrl::fromLocalFile(path);
            // The recorder from the context takes the place of the desktop when set; what the
            // opening returns is ignored.
            m_context.open ? m_context.open(folder) : openWithDesktop(folder);
        }
    }
    done(QDialog::Accepted);
}

void ExportWindow::showBytesCopied(qint64 copied, qint64 size) {
    // The product is taken in qint64 before dividing: 512 of 2048 bytes gives 25. A zero-byte file
    // shows as full.
    m_fileProgress->setValue(size > 0 ? int(copied * 100 / size) : 100);
}

void ExportWindow::setState(State state) {
    m_state = state;
    // Page 0 is the choosing page; Exporting and Done share the progress page.
    m_pages->setCurrentIndex(state == State::Choosing ? 0 : 1);
    // 确 定 appears only while choosing, so an export cannot be started twice.
    m_okButton->setVisible(state == State::Choosing);
    // While it copies, 关 闭 offers to stop the export.
    m_closeButton->setVisible(true);
    if (state == State::Exporting) {
        m_progressLabel->clear();
        m_fileProgress->setValue(0);
    }
}

QString ExportWindow::exportPathFor(const QString& target) const {
    // For example, a target of /mnt/share gives /mnt/share/ followed by m_exportFolderName. An
    // empty target gives an empty path, which the callers treat as no folder.
    return target.isEmpty() ? QString() : QDir(target).filePath(m_exportFolderName);
}

bool ExportWindow::event(QEvent* event) {
    // A share connected in the file manager while the window is open shows up on return.
    if (event->type() == QEvent::WindowActivate && m_state == State::Choosing) {
        // Roots are discovered again on each activation while choosing, and each one is passed to
        // the places model.
        for (const browse::FolderRoot& root : browse::discoverFolderRoots())
            m_tree->placesModel()->addRoot(root);
    }
    return QDialog::event(event);
}

} // namespace tarvolin::exporting
