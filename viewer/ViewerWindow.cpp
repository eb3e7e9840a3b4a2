#include "viewer/ViewerWindow.h"

#include "browse/CustomerSession.h"
#include "viewer/ActualSizeView.h"
#include "viewer/FittedView.h"
#include "viewer/LookAheadDecoder.h"
#include "viewer/PhotoWriteQueue.h"
#include "viewer/PointerFile.h"
#include "viewer/ShowViewer.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::viewer {

namespace {

const QColor CaptionColour(128, 255, 0);
const QColor PanelColour(230, 230, 230);
// Both files are looked up in ViewerOptions::programFolder by setPointer; when a file is missing
// or unreadable, the arrow pointer is used instead.
const QString PhotoPointerFile = u"find.cur"_s;
const QString PanelPointerFile = u"3dgarro.cur"_s;

// Dialogs opened from the viewer get the ordinary pointer while they are open.
class OrdinaryPointer {
public:
    // Pushes the arrow onto Qt's override-cursor stack above the viewer's own pointer, and the
    // destructor pops it, so the viewer's pointer returns when the dialog closes. Copying is
    // deleted so the arrow is never popped twice.
    OrdinaryPointer() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~OrdinaryPointer() { QGuiApplication::restoreOverrideCursor(); }
    OrdinaryPointer(const OrdinaryPointer&) = delete;
    OrdinaryPointer& operator=(const OrdinaryPointer&) = delete;
};

// The object name comes from a Latin-1 literal; the action is returned so the caller can connect
// it or keep it.
QAction* addItem(QMenu* menu, const char* objectName, const QString& caption, bool enabled = true) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setEnabled(enabled);
    return action;
}

} // namespace

ViewerWindow::Texts ViewerWindow::makeTexts() {
    Texts t;
    // Inserted by showPhoto between the position and the photo name when the photo has a comment.
    t.commented = tr(" 有点评");
    t.lastPhoto =
        tr("已经到了最后一张照片了！按Backspace键或者鼠标滚轮浏览上一张照片。如果想关闭该窗口，请双击图片。");
    t.firstPhoto =
        tr("已经到了第一张图片了！按空格键或者鼠标滚轮浏览下一张照片，如果想关闭该窗口，请双击图片。");
    t.commentHelp = tr("把鼠标移动到照片最底下会弹出摄影师对该照片的拍摄点评，引导客户欣赏照片。");
    t.choose = tr("选中该片");
    t.drop = tr("不要该片");
    t.addRequirement = tr("添加制作要求");
    t.rotateClockwise = tr("顺时针旋转");
    t.rotateCounterClockwise = tr("逆时针旋转");
    t.flipHorizontal = tr("水平翻转");
    t.flipVertical = tr("垂直翻转");
    t.crop = tr("裁减照片");
    t.slideShow = tr("幻灯片播放");
    t.stopSlideShow = tr("停止幻灯片播放");
    t.comment = tr("摄影师点评");
    t.close = tr("关闭");
    t.commentPage = tr("摄影师点评");
    t.save = tr("保存");
    t.closePanel = tr("关闭");
    t.photoName = tr("照片");
    t.actualSizeName = tr("实际大小的照片");
    t.panelName = tr("摄影师点评");
    t.commentBoxName = tr("摄影师点评内容");
    t.missing = tr("无法显示这张照片：文件不存在");
    t.cannotOpen = tr("无法显示这张照片：无法打开文件");
    t.notAPhoto = tr("无法显示这张照片：不是照片文件");
    t.damaged = tr("无法显示这张照片：文件已损坏");
    t.tooLarge = tr("无法显示这张照片：照片太大");
    // Appended to the caption by showCaption while m_notWritten is set.
    t.notWritten = tr("  （改动未能存入照片文件）");
    return t;
}

ViewerWindow::ViewerWindow(browse::CustomerSession& session, const ViewerOptions& options, int startRow,
                           QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_texts(makeTexts())
    , m_session(session)
    , m_options(options)
    , m_folder(session.folder())
    , m_keys(session.gridOrder())
    , m_index(startRow)
    , m_decoder(new LookAheadDecoder(this))
    , m_comment(session.selection())
    , m_writes(options.photoWrites ? options.photoWrites : new PhotoWriteQueue(this)) {
    setObjectName(u"TFormNewMax"_s);
    setWindowTitle(QApplication::applicationDisplayName());
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // createMenu enables the crop item only when m_options.crop is set, so m_options must be
    // assigned before this call, which the initializer list already does.
    createViews();
    createPanel();
    createMenu();

    // The timer must exist before showPhoto runs at the end of the constructor, because
    // lookAheadPaths asks whether the slide show is active.
    m_slideTimer = new QTimer(this);
    m_slideTimer->setObjectName(u"Timer1"_s);
    m_slideTimer->setInterval(SlideIntervalMs);
    connect(m_slideTimer, &QTimer::timeout, this, &ViewerWindow::slideTick);
    m_fullTimer.setSingleShot(true);
    // showDecoded starts this single-shot timer once a decoded picture is on screen; when it
    // fires, the current photo's full resolution is requested ahead of any press.
    connect(&m_fullTimer, &QTimer::timeout, this, [this] { m_decoder->setFullWanted(currentPath(), false); });
    connect(m_decoder, &LookAheadDecoder::fittedReady, this, &ViewerWindow::fittedReady);
    connect(m_decoder, &LookAheadDecoder::fullReady, this, &ViewerWindow::fullReady);
    connect(m_writes, &PhotoWriteQueue::written, this, &ViewerWindow::photoWritten);
    connect(m_writes, &PhotoWriteQueue::failed, this, &ViewerWindow::photoNotWritten);

    // Full screen on the screen of the window it opens from; the photos are decoded for that size.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        setGeometry(screen->geometry());
        // The box is in device pixels: a 1920×1080 screen at ratio 1.5 gives a 2880×1620 box.
        m_decoder->setBox(screen->geometry().size() * screen->devicePixelRatio());
    }
    setWindowState(Qt::WindowFullScreen);

    // Every right-button press in the viewer opens its menu, whichever control is under the pointer.
    qApp->installEventFilter(this);

    // The viewer opens even when the first photo fails.
    widgets::guarded(parent, [this, startRow] { showPhoto(startRow); });
}

// Each adjusted photo is forgotten in the queue, because the queue may belong to the grid and
// outlive this window.
ViewerWindow::~ViewerWindow() {
    // The queue may outlive the viewer: what it could not write is not retried with another one.
    for (auto it = m_adjusted.cbegin(); it != m_adjusted.cend(); ++it)
        m_writes->forget(it.key());
    // The filter is application-wide, so it must be removed before this object is gone.
    qApp->removeEventFilter(this);
    // setPointer pushes one override cursor and changes it in place afterwards, so a single
    // restore pops everything the viewer set.
    if (m_pointerSet)
        QGuiApplication::restoreOverrideCursor();
}

void ViewerWindow::createViews() {
    m_fitted = new FittedView(this);
    m_fitted->setObjectName(u"en2"_s);
    m_fitted->setAccessibleName(m_texts.photoName);
    // Both views report their events here; eventFilter hands their mouse and wheel events to
    // handleViewEvent.
    m_fitted->installEventFilter(this);

    m_actual = new ActualSizeView(this);
    m_actual->setObjectName(u"en1"_s);
    m_actual->setAccessibleName(m_texts.actualSizeName);
    m_actual->installEventFilter(this);
    m_actual->hide();

    // A child of the fitted view, so it hides with that view while ActualSizeView is shown.
    m_caption = new QLabel(m_fitted);
    m_caption->setObjectName(u"Label300"_s);
    QFont font(u"宋体"_s);
    font.setPixelSize(12);
    m_caption->setFont(font);
    QPalette green = m_caption->palette();
    green.setColor(QPalette::WindowText, CaptionColour);
    m_caption->setPalette(green);
    m_caption->setAttribute(Qt::WA_TranslucentBackground);
    // Presses on the caption belong to the photo under it.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Room below the baseline: some Song faces draw the underscore under their descent.
    m_caption->setContentsMargins(0, 0, 0, 3);
    m_caption->move(8, 6);
    m_caption->raise();
}

void ViewerWindow::createPanel() {
    m_panel = new QFrame(this);
    m_panel->setObjectName(u"Panel1"_s);
    m_panel->setAccessibleName(m_texts.panelName);
    m_panel->setAutoFillBackground(true);
    QPalette grey = m_panel->palette();
    grey.setColor(QPalette::Window, PanelColour);
    m_panel->setPalette(grey);
    // Shown by pointerMoved when the pointer reaches the bottom band of the screen; resizeEvent
    // gives it PanelHeight across the full width.
    m_panel->hide();

    auto* pages = new QTabWidget(m_panel);
    pages->setObjectName(u"commentPages"_s);
    pages->setDocumentMode(true);
    // Button-style tabs, as the panel always had.
    pages->setStyleSheet(u"QTabBar::tab { border: 1px solid #a0a0a0; border-radius: 3px; padding: 3px 14px;"
                         " margin: 3px 2px; background: #f4f4f4; }"
                         " QTabBar::tab:selected { background: #ffffff; border-color: #707070; }"_s);

    auto* page = new QWidget;
    page->setObjectName(u"commentPage"_s);
    page->setAutoFillBackground(true);
    page->setPalette(grey);
    m_commentBox = new QPlainTextEdit(page);
    m_commentBox->setObjectName(u"DBMemo1"_s);
    m_commentBox->setAccessibleName(m_texts.commentBoxName);
    m_commentBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Read by the customer from a step back: larger than the window font.
    QFont commentFont = m_commentBox->font();
    // For example, 9 points becomes 12.
    commentFont.setPointSizeF(commentFont.pointSizeF() * 4 / 3);
    m_commentBox->setFont(commentFont);

    auto* save = new QPushButton(m_texts.save, page);
    save->setObjectName(u"BitBtn1"_s);
    // Not auto-default, so Enter in the dialog presses neither Save nor Close.
    save->setAutoDefault(false);
    save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(save, &QPushButton::clicked, this, &ViewerWindow::saveComment);
    auto* close = new QPushButton(m_texts.closePanel, page);
    close->setObjectName(u"Button4"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &ViewerWindow::hidePanel);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(close);
    buttons->addStretch(1);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 6);
    pageLayout->addWidget(m_commentBox, 1);
    pageLayout->addLayout(buttons);
    pages->addTab(page, m_texts.commentPage);

    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addWidget(pages);
}

void ViewerWindow::createMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"pp1"_s);
    // Kept as members because openMenu enables one or the other according to the current photo's
    // mark.
    m_chooseAction = addItem(m_menu, "N7", m_texts.choose);
    m_dropAction = addItem(m_menu, "N8", m_texts.drop);
    m_menu->addSeparator();
    QAction* requirement = addItem(m_menu, "N16", m_texts.addRequirement);
    m_menu->addSeparator();
    QAction* clockwise = addItem(m_menu, "N901", m_texts.rotateClockwise);
    QAction* counterClockwise = addItem(m_menu, "N1801", m_texts.rotateCounterClockwise);
    m_menu->addSeparator();
    QAction* flipHorizontal = addItem(m_menu, "N1", m_texts.flipHorizontal);
    QAction* flipVertical = addItem(m_menu, "N2", m_texts.flipVertical);
    m_menu->addSeparator();
    QAction* crop = addItem(m_menu, "N9", m_texts.crop, bool(m_options.crop));
    m_menu->addSeparator();
    QAction* slideShow = addItem(m_menu, "N13", m_texts.slideShow);
    QAction* stopSlideShow = addItem(m_menu, "N15", m_texts.stopSlideShow);
    m_menu->addSeparator();
    QAction* comment = addItem(m_menu, "N11", m_texts.comment);
    m_menu->addSeparator();
    QAction* close = addItem(m_menu, "N5", m_texts.close);

    connect(m_chooseAction, &QAction::triggered, this,
            [this] { widgets::guarded(this, [this] { choose(); }); });
    connect(m_dropAction, &QAction::triggered, this, [this] { widgets::guarded(this, [this] { drop(); }); });
    connect(requirement, &QAction::triggered, this, &ViewerWindow::addRequirement);
    using browse::PhotoPlacement;
    // Each turn or flip is paired with its PhotoPlacement step; the step is captured by value in
    // the handler, and the action is collected so openMenu can enable or disable all four
    // together.
    for (const auto& [action, step] : {std::pair{clockwise, PhotoPlacement::clockwise()},
                                       std::pair{counterClockwise, PhotoPlacement::counterClockwise()},
                                       std::pair{flipHorizontal, PhotoPlacement::horizontalFlip()},
                                       std::pair{flipVertical, PhotoPlacement::verticalFlip()}}) {
        m_adjustActions << action;
        connect(action, &QAction::triggered, this, [this, step] { adjustPhoto(step); });
    }
    connect(slideShow, &QAction::triggered, this, [this] { m_slideTimer->start(); });
    connect(stopSlideShow, &QAction::triggered, this, [this] { m_slideTimer->stop(); });
    connect(comment, &QAction::triggered, this, &ViewerWindow::showCommentHelp);
    connect(crop, &QAction::triggered, this, [this] { widgets::guarded(this, [this] { cropPhoto(); }); });
    connect(close, &QAction::triggered, this, &QWidget::close);
}

// A row outside the list gives an empty key through QList::value.
QString ViewerWindow::pathAt(int row) const {
    return QDir(m_folder).filePath(m_keys.value(row));
}

QString ViewerWindow::currentName() const {
    return m_keys.value(m_index);
}

QString ViewerWindow::currentPath() const {
    return pathAt(m_index);
}

void ViewerWindow::showPhoto(int row) {
    // The index moves first: whatever fails below, the customer can go on from this photo.
    const QString previous = m_opened ? currentPath() : QString();
    m_index = row;
    // When the photo on screen changes, the one left behind is settled, and the not-written mark
    // is cleared because it described that photo. Showing the same photo again, as cropPhoto does,
    // keeps both.
    if (previous != currentPath()) {
        settleAdjusted(previous);
        m_notWritten = false;
    }
    m_fullTimer.stop();
    // The photo the viewer opens on was chosen with a double click: its full resolution at once.
    m_fullTimer.setInterval(m_opened ? FullResolutionDelayMs : 0);
    m_opened = true;
    // Any full-resolution request for the photo left behind is withdrawn; the timer restarted in
    // showDecoded asks again for the new one.
    m_decoder->setFullWanted({}, false);
    m_holding = false;
    m_actual->clear();
    m_actual->hide();
    m_fitted->show();
    // The wanted list is set before showDecoded, so the current photo is requested even when
    // showDecoded finds nothing cached yet.
    m_decoder->setWanted(lookAheadPaths());
    showDecoded();
    setPointer(Pointer::Photo);

    // For row 4 of 120, the caption reads "5/120 name". It is shown once here, so the position
    // appears even if the comment read below is slow or skipped.
    const QString position = QString::number(row + 1) + u'/' + QString::number(m_keys.size());
    m_captionText = position + u' ' + currentName();
    showCaption();
    // A share that stopped answering would hold the window in the comment's read: the photo is
    // shown without it.
    if (!m_session.folderAnswers(browse::CustomerSession::FolderAnswerWaitMs)) {
        m_commentBox->clear();
        return;
    }
    const bool commented = m_comment.fetch(currentName());
    // The commented text goes between the position and the name only when fetch reports a comment.
    m_captionText = position + (commented ? m_texts.commented : QString()) + u' ' + currentName();
    showCaption();
    m_commentBox->setPlainText(m_comment.text());
}

// Lists the current photo first, then alternating photos after and before it out to lookAhead. For
// example, with 10 photos, index 9 and lookAhead 1, a running slide show wraps to give photos 9,
// 0, 8, while without it the list is 9, 8. A path already in the list is never added twice.
QStringList ViewerWindow::lookAheadPaths() const {
    const int count = int(m_keys.size());
    QStringList paths{currentPath()};
    const bool wraps = m_slideTimer->isActive();
    for (int distance = 1; distance <= m_options.lookAhead; ++distance) {
        int after = m_index + distance;
        if (wraps)
            after %= count;
        if (after < count && !paths.contains(pathAt(after)))
            paths << pathAt(after);
        const int before = m_index - distance;
        if (before >= 0 && !paths.contains(pathAt(before)))
            paths << pathAt(before);
    }
    return paths;
}

void ViewerWindow::showCaption() {
    m_caption->setText(m_captionText + (m_notWritten ? m_texts.notWritten : QString()));
    m_caption->adjustSize();
}

// Chooses what to show in order of precedence: the locally turned picture, then the decoded
// picture or its failure note, then the grid thumbnail or black.
void ViewerWindow::showDecoded() {
    const QString path = currentPath();
    if (const auto adjusted = m_adjusted.constFind(path); adjusted != m_adjusted.constEnd()) {
        showAdjusted(*adjusted);
        return;
    }
    const auto photo = m_decoder->fitted(path);
    // No value means the decode has not finished; a value holding a null image means the decode
    // finished and failed.
    if (!photo) {
        // Until the decode comes, the grid's thumbnail scaled up, or black.
        const QImage standIn = m_options.thumbnail ? m_options.thumbnail(path) : QImage();
        if (standIn.isNull())
            m_fitted->clear();
        else
            m_fitted->showPicture(standIn, false);
        return;
    }
    if (photo->isNull()) {
        using Failure = PhotoImage::Failure;
        switch (photo->failure) {
        case Failure::Missing:
            m_fitted->showNote(m_texts.missing);
            break;
        case Failure::CannotOpen:
            m_fitted->showNote(m_texts.cannotOpen);
            break;
        case Failure::NotAPhoto:
            m_fitted->showNote(m_texts.notAPhoto);
            break;
        case Failure::TooLarge:
            m_fitted->showNote(m_texts.tooLarge);
            break;
        case Failure::Damaged:
        // A null image without a failure reason is shown as damaged.
        case Failure::None:
            m_fitted->showNote(m_texts.damaged);
            break;
        }
        return;
    }
    m_fitted->showPicture(photo->image, true);
    // The full-resolution timer starts only for a real picture, so a failed photo never requests
    // its full resolution.
    m_fullTimer.start();
}

void ViewerWindow::adjustPhoto(const browse::PhotoPlacement& step) {
    const QString path = currentPath();
    auto adjusted = m_adjusted.find(path);
    // The first turn of a photo takes a snapshot of its decoded pictures; later turns compose onto
    // that snapshot. With nothing decoded yet, the turn is ignored and nothing is written.
    if (adjusted == m_adjusted.end()) {
        // Turned from what is on screen: the file may change under any later decode.
        const auto fitted = m_decoder->fitted(path);
        if (!fitted || fitted->isNull())
            return;
        const auto full = m_decoder->full(path);
        adjusted = m_adjusted.insert(
            path, Adjusted{*fitted, full && !full->isNull() ? full : std::nullopt, browse::PhotoPlacement()});
    }
    // Steps compose by multiplying on the left, the same way PhotoWriteQueue::change builds its
    // target. Two clockwise turns make clockwise * clockwise.
    adjusted->placement = step * adjusted->placement;
    if (m_holding)
        endActualSize();
    showAdjusted(*adjusted);
    // Only the step is passed on: the queue composes it with what it already holds for the file.
    m_writes->change(path, step);
}

void ViewerWindow::showAdjusted(const Adjusted& adjusted) {
    QImage picture = adjusted.placement.apply(adjusted.fitted.image);
    // A picture that turned from wide to tall is made smaller here; one that must grow is left to
    // the painting, which scales it smoothly.
    const QSize fitted = picture.size().scaled(m_decoder->box(), Qt::KeepAspectRatio);
    if (fitted.width() < picture.width())
        picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_fitted->showPicture(picture, true);
}

// Called with the photo just left and with photos whose write has ended. Both the queue and the
// decoder forget the path, so the next decode reads the file as written. The check on remove's
// result skips a path that was never turned.
void ViewerWindow::settleAdjusted(const QString& path) {
    // The photo is shown from its file again once it is off screen and no write of it is pending.
    if (path == currentPath() || m_writes->isBusy(path) || !m_adjusted.remove(path))
        return;
    m_writes->forget(path);
    m_decoder->forget(path);
}

void ViewerWindow::photoWritten(const QString& path) {
    if (path != currentPath()) {
        // A photo left while its write was running is settled only now.
        settleAdjusted(path);
    } else if (m_notWritten && !m_writes->isBusy(path)) {
        m_notWritten = false;
        showCaption();
    }
}

void ViewerWindow::photoNotWritten(const QString& path) {
    // No message box: the customer is looking at the photo. The caption tells the studio.
    if (path != currentPath()) {
        settleAdjusted(path);
        return;
    }
    // The turned picture stays on screen; the queue retries with the next change of this photo.
    m_notWritten = true;
    showCaption();
}

void ViewerWindow::fittedReady(const QString& path) {
    if (path != currentPath())
        return;
    // A turned photo already shows its turned picture, which must not be replaced by the file as
    // decoded before the turn.
    if (m_adjusted.contains(path))
        return;
    showDecoded();
    // A press that came before the decode magnified the thumbnail; the decode is sharper.
    if (m_holding && !m_actual->isActualSize()) {
        if (const auto photo = m_decoder->fitted(path); photo && !photo->isNull())
            m_actual->setPicture(photo->image, 1, photo->shownSize);
    }
}

void ViewerWindow::fullReady(const QString& path) {
    // Outside a press, the full image stays in the decoder and beginActualSize picks it up from
    // there.
    if (path != currentPath() || !m_holding || m_adjusted.contains(path))
        return;
    if (const auto photo = m_decoder->full(path); photo && !photo->isNull())
        m_actual->setPicture(photo->image, photo->orientation, photo->shownSize);
}

void ViewerWindow::next() {
    // The index does not wrap here; only slideTick goes from the last photo back to the first.
    if (m_index >= m_keys.size() - 1) {
        information(m_texts.lastPhoto);
        return;
    }
    showPhoto(m_index + 1);
}

void ViewerWindow::previous() {
    if (m_index <= 0) {
        information(m_texts.firstPhoto);
        return;
    }
    showPhoto(m_index - 1);
}

void ViewerWindow::slideTick() {
    // Off while the photo changes, so ticks never overlap; on again even when showing failed.
    m_slideTimer->stop();
    const auto restart = qScopeGuard([this] { m_slideTimer->start(); });
    // After the last photo, the slide show goes back to the first.
    widgets::guarded(this, [this] { showPhoto(m_index >= m_keys.size() - 1 ? 0 : m_index + 1); });
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        widgets::guarded(this, [this] { next(); });
        break;
    case Qt::Key_Backspace:
        widgets::guarded(this, [this] { previous(); });
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        // Other keys do nothing (and Enter presses no button).
        QWidget::keyPressEvent(event);
    }
}

void ViewerWindow::wheelEvent(QWheelEvent* event) {
    // One photo per wheel event, whatever its size: towards the user is the next photo.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        widgets::guarded(this, [this] { next(); });
    else if (delta > 0)
        widgets::guarded(this, [this] { previous(); });
    // Accepted in every case, including a zero vertical delta, so the wheel event never reaches
    // the parent.
    event->accept();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_fitted->setGeometry(rect());
    m_actual->setGeometry(rect());
    m_panel->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
    // QSizeF::toSize rounds: 1366×768 at ratio 1.25 gives 1708×960. The decoder is re-targeted
    // only when this device-pixel size actually changes.
    const QSize box = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (box != m_decoder->box()) {
        m_decoder->setBox(box);
        m_decoder->setWanted(lookAheadPaths());
        showDecoded();
    }
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_panel->raise();
    m_caption->raise();
    setPointer(Pointer::Photo);
    // Focus goes to the fitted view so key presses reach the window through it.
    m_fitted->setFocus();
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // Both timers stop so that no tick or full-resolution request runs after the window has
    // closed.
    m_slideTimer->stop();
    m_fullTimer.stop();
    QDialog::closeEvent(event);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees every object in the application; only widgets inside this window count, so
    // the popup menu and any dialogs keep their own right clicks.
    const bool ours = widget && widget->window() == this;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (ours && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            if (event->type() == QEvent::MouseButtonPress)
                openMenu(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            // Press, double click and release of the right button are all swallowed so the views
            // never see them; only the press opens the menu.
            return true;
        }
        break;
    case QEvent::ContextMenu:
        if (ours) {
            // The mouse's own menu came with its press; the menu key opens the viewer's menu too.
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            if (menuEvent->reason() != QContextMenuEvent::Mouse)
                openMenu(menuEvent->globalPos());
            return true;
        }
        break;
    default:
        break;
    }
    // Right-button events never reach this point, because they have already been swallowed above.
    if (watched == m_fitted || watched == m_actual)
        return handleViewEvent(watched, event);
    return QDialog::eventFilter(watched, event);
}

// Returns true for each mouse and wheel event it handles, so the views get none of them, and false
// for all other events so painting and the like proceed normally.
bool ViewerWindow::handleViewEvent(QObject* view, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only the fitted view starts a hold; a press arriving while a hold is already in progress
        // is swallowed.
        if (view == m_fitted && !m_holding)
            beginActualSize(static_cast<QMouseEvent*>(event)->position());
        return true;
    case QEvent::MouseButtonRelease:
        if (m_holding)
            endActualSize();
        return true;
    case QEvent::MouseButtonDblClick:
        // A double click arrives after a press and release of its own, so any hold those started
        // has already ended by the time the viewer closes.
        close();
        return true;
    case QEvent::Wheel:
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_holding)
            followPointer(mouse->position());
        else if (view == m_fitted)
            pointerMoved(mouse->globalPosition());
        return true;
    }
    default:
        return false;
    }
}

// Fills ActualSizeView with the best picture at hand. A turned photo uses its snapshot: the full
// image with the turn folded into its EXIF orientation, or else the on-screen picture at the
// turned full size. An unturned photo uses the cached full resolution, or else requests it and
// magnifies the screen picture until fittedReady or fullReady replaces it.
void ViewerWindow::beginActualSize(const QPointF& position) {
    if (m_fitted->picture().isNull())
        return;
    const QString path = currentPath();
    const auto full = m_decoder->full(path);
    if (const auto adjusted = m_adjusted.constFind(path); adjusted != m_adjusted.constEnd()) {
        // The full resolution of before the change, laid down as the change says, if it was at hand.
        const browse::PhotoPlacement placement = adjusted->placement;
        if (adjusted->full) {
            const auto& before = *adjusted->full;
            m_actual->setPicture(
                before.image, (placement * browse::PhotoPlacement::upright(before.orientation)).orientation(),
                placement.placedSize(before.shownSize));
        } else {
            m_actual->setPicture(m_fitted->picture(), 1, placement.placedSize(adjusted->fitted.shownSize));
        }
    } else if (full && !full->isNull()) {
        m_actual->setPicture(full->image, full->orientation, full->shownSize);
    } else {
        // Until the full resolution comes, the picture on screen magnified to the photo's size.
        m_decoder->setFullWanted(path, true);
        const auto fitted = m_decoder->fitted(path);
        const QSize shown = fitted && !fitted->isNull()
                                ? fitted->shownSize
                                : (m_fitted->pictureRect().size() * devicePixelRatioF()).toSize();
        m_actual->setPicture(m_fitted->picture(), 1, shown);
    }
    m_holding = true;
    // The view is placed before it is shown, so its first frame already has the right point under
    // the pointer.
    followPointer(position);
    m_fitted->hide();
    m_actual->show();
    setPointer(Pointer::Hidden);
}

void ViewerWindow::followPointer(const QPointF& position) {
    // The point of the photo under the pointer in the fitted view stays under the pointer.
    const QRectF picture = m_fitted->pictureRect();
    if (picture.isEmpty())
        return;
    const QSize shown = m_actual->shownSize();
    // For example, with the picture's left edge at 240, width 1440 and the pointer at x 960, the
    // fraction is 0.5; for a 6000-pixel-wide photo, photo x 3000 goes under the pointer. Positions
    // outside the picture are clamped to its edge.
    const qreal x = std::clamp((position.x() - picture.left()) / picture.width(), 0.0, 1.0);
    const qreal y = std::clamp((position.y() - picture.top()) / picture.height(), 0.0, 1.0);
    m_actual->lookAt(QPointF(x * shown.width(), y * shown.height()), position);
}

void ViewerWindow::endActualSize() {
    m_holding = false;
    m_actual->hide();
    m_fitted->show();
    m_fitted->setFocus();
    setPointer(Pointer::Photo);
}

void ViewerWindow::pointerMoved(const QPointF& globalPosition) {
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // A band BottomEdge pixels tall at the bottom of the screen, in global coordinates. Entering
    // it shows the panel once; moving above it hides the panel again.
    if (globalPosition.y() >= area.top() + area.height() - BottomEdge) {
        if (!m_panel->isVisible())
            showPanel();
    } else if (m_panel->isVisible()) {
        m_panel->hide();
        m_fitted->setFocus();
        setPointer(Pointer::Photo);
    }
}

void ViewerWindow::openMenu(const QPoint& globalPosition) {
    // The hold ends first, so the menu opens over the fitted view.
    if (m_holding)
        endActualSize();
    const bool chosen = m_session.isChosen(currentName());
    m_chooseAction->setEnabled(!chosen);
    m_dropAction->setEnabled(chosen);
    // Only a photo on screen can be turned: one that failed to load is never written.
    const auto fitted = m_decoder->fitted(currentPath());
    // A turned photo stays turnable even after its decoder entry has been forgotten.
    const bool decoded = m_adjusted.contains(currentPath()) || (fitted && !fitted->isNull());
    for (QAction* action : std::as_const(m_adjustActions))
        action->setEnabled(decoded);
    m_menu->popup(globalPosition);
}

void ViewerWindow::choose() {
    const QList<browse::CustomerSession::Refusal> refused = m_session.choose({currentName()});
    // Only the first refusal is shown, with the photo key and the reason on separate lines.
    if (!refused.isEmpty())
        information(refused.first().photoKey + u'\n' + refused.first().reason);
}

void ViewerWindow::drop() {
    m_session.drop({currentName()});
}

void ViewerWindow::addRequirement() {
    if (!m_options.addRequirement)
        return;
    // Held for as long as the dialog is open.
    const OrdinaryPointer pointer;
    m_options.addRequirement(this, currentName());
}

void ViewerWindow::showCommentHelp() {
    const OrdinaryPointer pointer;
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), m_texts.commentHelp,
                    QMessageBox::Ok, this);
    box.exec();
}

void ViewerWindow::cropPhoto() {
    // QDialog's own hide would end this window's modal loop: the window is only taken off screen.
    QWidget::setVisible(false);
    // The crop window shows its own pointers over the photo and its handles.
    if (m_pointerSet) {
        QGuiApplication::restoreOverrideCursor();
        m_pointerSet = false;
    }
    bool saved = false;
    {
        // Runs however the crop callback ends, so the viewer always comes back full screen with
        // its pointer.
        const auto showAgain = qScopeGuard([this] {
            showFullScreen();
            activateWindow();
            setPointer(Pointer::Photo);
        });
        saved = m_options.crop(parentWidget() ? parentWidget() : this, currentName());
    }
    if (!saved)
        return;
    // The cropped file is decoded afresh: the images held are of the photo before.
    m_decoder->setFullWanted({}, false);
    // Clearing the wanted list drops the decoded pictures; showPhoto on the same index then asks
    // for them again from the cropped file.
    m_decoder->setWanted({});
    showPhoto(m_index);
}

void ViewerWindow::information(const QString& message) {
    const OrdinaryPointer pointer;
    QMessageBox::information(this, QApplication::applicationDisplayName(), message, QMessageBox::Ok);
}

void ViewerWindow::showPanel() {
    m_panel->show();
    m_panel->raise();
    setPointer(Pointer::Panel);
    // Unlike showPhoto, which skips the comment when the folder does not answer in time, this
    // fetch goes through requireFolderAnswers, run inside widgets::guarded.
    widgets::guarded(this, [this] { fetchComment(); });
}

void ViewerWindow::hidePanel() {
    m_panel->hide();
    m_fitted->setFocus();
    setPointer(Pointer::Photo);
}

void ViewerWindow::fetchComment() {
    m_session.requireFolderAnswers();
    m_comment.fetch(currentName());
    m_commentBox->setPlainText(m_comment.text());
}

void ViewerWindow::saveComment() {
    // On a database error the panel stays open with the text.
    widgets::guarded(this, [this] {
        // Taken before the write; after saving, the box is refilled from what m_comment holds and
        // the panel is hidden.
        const QString text = m_commentBox->toPlainText();
        m_session.write([this, &text] { m_comment.save(currentName(), text); });
        m_commentBox->setPlainText(m_comment.text());
        hidePanel();
    });
}

void ViewerWindow::setPointer(Pointer pointer) {
    // The Hidden pointer is the blank cursor, used while the actual-size view follows the press.
    QCursor cursor(Qt::BlankCursor);
    if (pointer != Pointer::Hidden) {
        // Read from its file each time, so a studio's own pointer file shows at once.
        const QString file = pointer == Pointer::Photo ? PhotoPointerFile : PanelPointerFile;
        const auto image = readPointerFile(QDir(m_options.programFolder).filePath(file));
        cursor = image ? QCursor(QPixmap::fromImage(image->image), image->hotSpot.x(), image->hotSpot.y())
                       : QCursor(Qt::ArrowCursor);
    }
    // Only the first call pushes an override cursor; every later call replaces the top entry, so
    // the stack holds one entry for the viewer.
    if (m_pointerSet) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        m_pointerSet = true;
    }
}

} // namespace tarvolin::viewer
