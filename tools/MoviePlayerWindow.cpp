/*
 * Opens a movie in a borderless, application-modal, full-screen window and keeps at most one such
 * window through the static guarded pointer s_current. play() parses the file before touching the
 * open player, so a file that fails to parse shows the error box and leaves any running player as
 * it is. Only after that does play() close the old player and build the new one. The constructor
 * installs the window as an application-wide event filter and starts the view at once. closeEvent
 * stops the view and clears s_current, and WA_DeleteOnClose then destroys the window, whose
 * destructor removes the filter again.
 */
#include "tools/MoviePlayerWindow.h"

#include "platform/Error.h"
#include "tools/MovieView.h"
#include "tools/SwfParser.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tarvolin::tools {

// A QPointer, so current() yields null once the window has been destroyed rather than a dangling
// address.
QPointer<MoviePlayerWindow> MoviePlayerWindow::s_current;

MoviePlayerWindow::MoviePlayerWindow(SwfMovie movie, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_view(new MovieView(std::move(movie), this))
    , m_menu(new QMenu(m_view)) {
    setObjectName(QStringLiteral("TFormFLASH1"));
    // Every way of closing (Esc, a left double click, the menu, a later play()) therefore also
    // deletes the window, which is what removes the event filter.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setAccessibleName(tr("效果动画"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(QStringLiteral(" "))->setEnabled(false);
    m_menu->addSeparator();
    QAction* close = m_menu->addAction(tr("关闭"));
    close->setObjectName(QStringLiteral("N1"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral(" "))->setEnabled(false);
    // With a custom policy the view emits customContextMenuRequested with a view-local point,
    // which the lambda maps to global coordinates before popping up the menu.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_view->mapToGlobal(at)); });

    // Installed on the whole application, so presses on every window of the program, not only on
    // this one, pass through eventFilter first.
    qApp->installEventFilter(this);
    // Set only once construction is complete; the next play() finds this window through it and
    // closes it.
    s_current = this;
    m_view->play();
}

MoviePlayerWindow::~MoviePlayerWindow() {
    // Pairs with the installation in the constructor.
    qApp->removeEventFilter(this);
}

MoviePlayerWindow* MoviePlayerWindow::current() {
    return s_current.data();
}

MoviePlayerWindow* MoviePlayerWindow::play(const QString& path, QWidget* parent) {
    SwfMovie movie;
    try {
        movie = SwfParser::parseFile(path);
    } catch (const Error& error) {
        widgets::showErrorBox(parent, error.message());
        return nullptr;
    }
    // close() runs closeEvent, which clears s_current before the new window sets it to itself.
    if (MoviePlayerWindow* open = current())
        open->close();
    auto* player = new MoviePlayerWindow(std::move(movie), parent);
    // Without a window manager that honours the full-screen state the window would keep its own
    // size, so it is given the whole screen as well.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // A null screen leaves the window at its own size; showFullScreen is still requested.
    if (screen)
        player->setGeometry(screen->geometry());
    player->showFullScreen();
    return player;
}

bool MoviePlayerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The menu's own clicks go through; a press anywhere else is kept from every window.
        if (mouse->button() == Qt::RightButton && watched != m_menu)
            return true;
        // Checked after the right-button test, so a right double click is swallowed without
        // closing; only a left double click anywhere closes the player, and it is consumed.
        if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
            close();
            return true;
        }
    }
    // Every other event goes on to its target unchanged.
    return QWidget::eventFilter(watched, event);
}

void MoviePlayerWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MoviePlayerWindow::closeEvent(QCloseEvent* event) {
    // Stopping the timer first means no further tick updates the view while it is being closed.
    m_view->stop();
    // Cleared only when it still names this window, so a newer player that has already registered
    // itself is not forgotten.
    if (s_current == this)
        s_current = nullptr;
    QWidget::closeEvent(event);
}

} // namespace tarvolin::tools
