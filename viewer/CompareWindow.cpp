/*
 * Full-screen frameless dialog showing up to MaxPhotos photos side by side, all sharing one zoom
 * and centre. On first show it lays out the panes and queues background decodes: fitted pictures
 * for every pane, then full resolutions. Results are posted back to the GUI thread through a
 * QPointer, so a closed window ignores them. An event filter on each pane turns presses, moves,
 * wheel turns and context menus into changes of the shared view. Choosing and dropping go through
 * the customer session, whose marksChanged signal refreshes the captions.
 */
#include "viewer/CompareWindow.h"

#include "browse/CustomerSession.h"
#include "browse/ThumbnailGeometry.h"
#include "viewer/ComparePane.h"
#include "viewer/PhotoDecoding.h"
#include "viewer/PixelBufferPool.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarvolin::viewer {

namespace {

constexpr int Gap = 3; // between the photos, in the window's dark grey
const QColor GapColour(48, 48, 48);

QAction* addItem(QMenu* menu, const char* objectName, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

// Runs `call` on the GUI thread while the window is still open.
template <typename Call> void post(const QPointer<CompareWindow>& window, Call call) {
    // Queued on qApp, which lives on the GUI thread, so the call runs there; the QPointer check
    // drops it once the window is gone.
    QMetaObject::invokeMethod(
        qApp,
        [window, call = std::move(call)] {
            if (window)
                call(window.data());
        },
        Qt::QueuedConnection);
}

} // namespace

CompareWindow::Texts CompareWindow::makeTexts() {
    Texts t;
    t.choose = tr("选中该片");
    t.drop = tr("不要该片");
    t.close = tr("关闭");
    t.chosen = tr("  （已选）");
    t.missing = tr("无法显示这张照片：文件不存在");
    t.cannotOpen = tr("无法显示这张照片：无法打开文件");
    t.notAPhoto = tr("无法显示这张照片：不是照片文件");
    t.damaged = tr("无法显示这张照片：文件已损坏");
    t.tooLarge = tr("无法显示这张照片：照片太大");
    return t;
}

CompareWindow::CompareWindow(browse::CustomerSession& session, const QStringList& photoKeys, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_texts(makeTexts())
    , m_session(session) {
    setObjectName(u"TFormCompare"_s);
    setWindowTitle(QApplication::applicationDisplayName());
    setAccessibleName(tr("对比照片"));
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, GapColour);
    setPalette(dark);

    // Keys beyond MaxPhotos are ignored.
    for (const QString& key : photoKeys.mid(0, MaxPhotos)) {
        auto* pane = new ComparePane(key, this);
        pane->setObjectName(u"comparePane%1"_s.arg(m_panes.size() + 1));
        // The filter lets handlePaneEvent see each pane's events before the pane does.
        pane->installEventFilter(this);
        m_panes << pane;
    }

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"compareMenu"_s);
    m_chooseAction = addItem(m_menu, "N7", m_texts.choose);
    m_dropAction = addItem(m_menu, "N8", m_texts.drop);
    m_menu->addSeparator();
    QAction* close = addItem(m_menu, "N5", m_texts.close);
    connect(m_chooseAction, &QAction::triggered, this,
            [this] { widgets::guarded(this, [this] { choose(); }); });
    connect(m_dropAction, &QAction::triggered, this, [this] { widgets::guarded(this, [this] { drop(); }); });
    connect(close, &QAction::triggered, this, &QWidget::close);
    // Captions follow every change of marks, whether made here or elsewhere in the session.
    connect(&m_session, &browse::CustomerSession::marksChanged, this, &CompareWindow::refreshCaptions);
    refreshCaptions();

    // Without a parent, the primary screen is used; with no screen at all, the geometry is left as
    // it is.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->geometry());
    setWindowState(Qt::WindowFullScreen);
    setFocusPolicy(Qt::StrongFocus);
}

CompareWindow::~CompareWindow() {
    // Decodes still running stop after the photo at hand; their results are dropped.
    *m_wanted = false;
}

bool CompareWindow::isComplete() const {
    // Each pane posts exactly one fullDecoded, even when decoding failed or was no longer wanted,
    // so this becomes true once all have reported.
    return m_complete == m_panes.size();
}

void CompareWindow::layoutPanes() {
    const int count = int(m_panes.size());
    if (count == 0)
        return;
    // Four photos in two rows; fewer in one.
    const int columns = count == 4 ? 2 : count;
    // Rounds up, so a partial last row still gets a row.
    const int rows = (count + columns - 1) / columns;
    const int cellWidth = (width() - (columns - 1) * Gap) / columns;
    const int cellHeight = (height() - (rows - 1) * Gap) / rows;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns, row = i / columns;
        m_panes[i]->setGeometry(column * (cellWidth + Gap), row * (cellHeight + Gap), cellWidth, cellHeight);
    }
}

void CompareWindow::startDecoding() {
    // Runs only once; later show events do not queue the decodes again.
    if (m_decodingStarted || m_panes.isEmpty())
        return;
    m_decodingStarted = true;
    const QPointer<CompareWindow> window(this);
    // Each task holds its own copy of the flag, which it can still read after the window is
    // destroyed.
    const auto wanted = m_wanted;
    const auto pool = PixelBufferPool::create(0);
    for (int i = 0; i < m_panes.size(); ++i) {
        const QString path = m_session.filePath(m_panes[i]->photoKey());
        // The box is in device pixels and at least 1 × 1, so a pane not yet sized never asks for
        // an empty box.
        const QSize box = (QSizeF(m_panes[i]->size()) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
        // The fitted photos first, for all; then the full resolutions, for zooming in.
        QThreadPool::globalInstance()->start([window, wanted, pool, path, box, i] {
            // Checked when the task starts: if the window has closed by then, nothing is decoded
            // and nothing is posted for the fitted picture.
            if (!*wanted)
                return;
            const PhotoImage fitted = decodeFitted(path, box, *pool);
            post(window, [i, fitted](CompareWindow* w) { w->fittedDecoded(i, fitted); });
        });
    }
    for (int i = 0; i < m_panes.size(); ++i) {
        const QString path = m_session.filePath(m_panes[i]->photoKey());
        QThreadPool::globalInstance()->start([window, wanted, pool, path, i] {
            QImage upright;
            if (*wanted) {
                const PhotoImage full = decodeFull(path, *pool);
                if (!full.isNull())
                    upright = browse::orientedImage(full.image, full.orientation);
            }
            // Posted even when empty, so fullDecoded still counts this pane.
            post(window, [i, upright](CompareWindow* w) { w->fullDecoded(i, upright); });
        });
    }
}

void CompareWindow::fittedDecoded(int index, const PhotoImage& photo) {
    ComparePane* pane = m_panes.value(index);
    if (!pane)
        return;
    // A decoded picture is shown; a failure picks the matching note instead.
    if (!photo.isNull()) {
        pane->setFitted(photo.image, photo.shownSize);
        return;
    }
    using Failure = PhotoImage::Failure;
    switch (photo.failure) {
    case Failure::Missing:
        pane->setNote(m_texts.missing);
        break;
    case Failure::CannotOpen:
        pane->setNote(m_texts.cannotOpen);
        break;
    case Failure::NotAPhoto:
        pane->setNote(m_texts.notAPhoto);
        break;
    case Failure::TooLarge:
        pane->setNote(m_texts.tooLarge);
        break;
    case Failure::Damaged:
    // A null picture with no failure given is reported as damaged.
    case Failure::None:
        pane->setNote(m_texts.damaged);
        break;
    }
}

void CompareWindow::fullDecoded(int index, const QImage& upright) {
    // A full picture is not attached to a pane that shows a note, so the note stays; the pane is
    // counted either way.
    if (ComparePane* pane = m_panes.value(index); pane && pane->hasPicture() && !upright.isNull())
        pane->setFull(upright);
    ++m_complete;
}

void CompareWindow::refreshCaptions() {
    for (ComparePane* pane : std::as_const(m_panes)) {
        const bool chosen = m_session.isChosen(pane->photoKey());
        // A chosen photo gets the suffix and the chosen colour.
        pane->setCaption(pane->photoKey() + (chosen ? m_texts.chosen : QString()), chosen);
    }
}

void CompareWindow::setView(qreal zoom, const QPointF& centre) {
    m_zoom = zoom;
    m_centre = centre;
    // Every pane gets the same zoom and centre, so the same relative part of each photo is shown.
    for (ComparePane* pane : std::as_const(m_panes))
        pane->setView(m_zoom, m_centre);
}

QPointF CompareWindow::clampedCentre(const ComparePane* pane, qreal zoom, const QPointF& centre) const {
    // The photo under the pointer keeps covering its pane where it is large enough to.
    const QSizeF size = QSizeF(pane->shownSize()) * pane->fitScale() * zoom;
    // Worked: a photo 2000 long in a 1000-pixel room gives half 0.25, so the centre stays within
    // [0.25, 0.75] and the photo edges reach the pane edges. A photo no longer than the room stays
    // at 0.5.
    const auto clamp = [](qreal value, qreal extent, qreal room) {
        if (extent <= room)
            return 0.5;
        const qreal half = room / 2 / extent;
        return std::clamp(value, half, 1 - half);
    };
    return {clamp(centre.x(), size.width(), pane->width()), clamp(centre.y(), size.height(), pane->height())};
}

void CompareWindow::zoomAt(ComparePane* pane, const QPointF& position, qreal factor) {
    if (!pane->hasPicture())
        return;
    // The limit is the largest actual-size zoom among the panes with pictures, times
    // MaxActualSize, and never less than 1.
    qreal furthest = 1;
    for (const ComparePane* each : std::as_const(m_panes)) {
        if (each->hasPicture())
            furthest = std::max(furthest, each->actualSizeZoom() * MaxActualSize);
    }
    const qreal zoom = std::clamp(m_zoom * factor, 1.0, furthest);
    if (zoom <= 1) {
        // At or below zoom 1 the view returns to the whole photo, centred.
        setView(1, {0.5, 0.5});
        return;
    }
    // The point under the pointer stays under it.
    const QPointF point = pane->photoPointAt(position, m_zoom, m_centre);
    const QSizeF size = QSizeF(pane->shownSize()) * pane->fitScale() * zoom;
    const QPointF offset = position - QPointF(pane->width() / 2.0, pane->height() / 2.0);
    const QPointF centre(point.x() - offset.x() / size.width(), point.y() - offset.y() / size.height());
    setView(zoom, clampedCentre(pane, zoom, centre));
}

void CompareWindow::beginActualSize(ComparePane* pane, const QPointF& position) {
    m_holding = true;
    followPointer(pane, position);
}

void CompareWindow::followPointer(ComparePane* pane, const QPointF& position) {
    // As in the viewer: the point of the fitted photo under the pointer comes under the pointer.
    const qreal zoom = std::max(1.0, pane->actualSizeZoom());
    const QPointF fitted = pane->photoPointAt(position, 1, {0.5, 0.5});
    // A pointer over the black margin maps to the nearest photo edge.
    const QPointF point(std::clamp(fitted.x(), 0.0, 1.0), std::clamp(fitted.y(), 0.0, 1.0));
    const QSizeF size = QSizeF(pane->shownSize()) * pane->fitScale() * zoom;
    const QPointF offset = position - QPointF(pane->width() / 2.0, pane->height() / 2.0);
    const QPointF centre(point.x() - offset.x() / size.width(), point.y() - offset.y() / size.height());
    setView(zoom, clampedCentre(pane, zoom, centre));
}

bool CompareWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* pane = qobject_cast<ComparePane*>(watched);
    // Only this window's own panes are handled here.
    if (pane && m_panes.contains(pane))
        return handlePaneEvent(pane, event);
    return QDialog::eventFilter(watched, event);
}

bool CompareWindow::handlePaneEvent(ComparePane* pane, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPointF position = static_cast<QMouseEvent*>(event)->position();
        m_pointed = pane;
        if (m_holding) {
            followPointer(pane, position);
        } else if (m_dragging) {
            const QRectF picture = pane->pictureRect();
            const QPointF moved = position - m_dragFrom;
            m_dragFrom = position;
            if (!picture.isEmpty()) {
                // Worked: moving the pointer right by a tenth of the picture's width moves the
                // centre 0.1 left, so the photo follows the hand.
                const QPointF centre(m_centre.x() - moved.x() / picture.width(),
                                     m_centre.y() - moved.y() / picture.height());
                setView(m_zoom, clampedCentre(pane, m_zoom, centre));
            }
        }
        // Returning true keeps the pane from handling the event itself.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pointed = pane;
        // Other buttons, and panes showing a note, are consumed without effect.
        if (mouse->button() != Qt::LeftButton || !pane->hasPicture())
            return true;
        // At zoom 1, a press shows actual size for as long as the button is held; when zoomed in,
        // it starts a drag.
        if (m_zoom <= 1) {
            beginActualSize(pane, mouse->position());
        } else {
            m_dragging = true;
            m_dragFrom = mouse->position();
            pane->setCursor(Qt::ClosedHandCursor);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return true;
        if (m_holding) {
            m_holding = false;
            // Letting go after actual size returns to the whole photo.
            setView(1, {0.5, 0.5});
        }
        if (m_dragging) {
            m_dragging = false;
            pane->unsetCursor();
        }
        return true;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        m_pointed = pane;
        // Away from the user enlarges.
        if (!m_holding && wheel->angleDelta().y() != 0)
            zoomAt(pane, wheel->position(), std::pow(WheelStep, wheel->angleDelta().y() / 120.0));
        return true;
    }
    case QEvent::ContextMenu:
        m_pointed = pane;
        openMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        // Events not handled here go on to the pane.
        return false;
    }
}

void CompareWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        widgets::guarded(this, [this] { choose(); });
        break;
    case Qt::Key_Delete:
        widgets::guarded(this, [this] { drop(); });
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CompareWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutPanes();
    // The panes change size, so the old centre may no longer keep the photos covering them; the
    // view starts over at the whole photo.
    setView(1, {0.5, 0.5});
}

void CompareWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Laid out before decoding, so the fitted pictures are decoded for the final pane sizes.
    layoutPanes();
    // Decoded for the panes' size on this screen.
    startDecoding();
    setFocus();
}

void CompareWindow::openMenu(const QPoint& globalPosition) {
    // Opening the menu ends an actual-size hold and returns to the whole photo.
    if (m_holding) {
        m_holding = false;
        setView(1, {0.5, 0.5});
    }
    const bool chosen = m_pointed && m_session.isChosen(m_pointed->photoKey());
    // Choosing is offered only for an unchosen photo and dropping only for a chosen one; both are
    // disabled when no pane has been pointed at.
    m_chooseAction->setEnabled(m_pointed && !chosen);
    m_dropAction->setEnabled(m_pointed && chosen);
    m_menu->popup(globalPosition);
}

void CompareWindow::choose() {
    if (!m_pointed)
        return;
    // When the session refuses, only the first refusal is shown.
    const QList<browse::CustomerSession::Refusal> refused = m_session.choose({m_pointed->photoKey()});
    if (!refused.isEmpty())
        QMessageBox::information(this, QApplication::applicationDisplayName(),
                                 refused.first().photoKey + u'\n' + refused.first().reason, QMessageBox::Ok);
}

void CompareWindow::drop() {
    if (m_pointed)
        m_session.drop({m_pointed->photoKey()});
}

void showCompare(QWidget* parent, browse::CustomerSession& session, const QStringList& photoKeys) {
    // A count the window cannot compare opens nothing.
    if (!CompareWindow::canCompare(photoKeys.size()))
        return;
    CompareWindow window(session, photoKeys, parent);
    // Modal. The window is destroyed on return, and its destructor stops decodes that are still
    // pending.
    window.exec();
}

} // namespace tarvolin::viewer
