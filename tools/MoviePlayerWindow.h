#pragma once

#include "tools/SwfMovie.h"

#include <QPointer>
#include <QWidget>

class QMenu;

namespace tarvolin::tools {

class MovieView;

// The full-screen effect player: borderless, modal, the movie looping on black. A double click
// anywhere in the program, Esc or "关闭" in its menu closes it; while it is open no right-button
// press reaches any window of the program.
class MoviePlayerWindow : public QWidget {
    Q_OBJECT

public:
    explicit MoviePlayerWindow(SwfMovie movie, QWidget* parent = nullptr);
    ~MoviePlayerWindow() override;

    // Reads the movie file and shows it full screen; when the file is refused, shows why in the
    // standard error box and returns null. An open player is closed first: there is at most one.
    static MoviePlayerWindow* play(const QString& path, QWidget* parent);

    // The player that is open, if any.
    static MoviePlayerWindow* current();

    MovieView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MovieView* m_view;
    QMenu* m_menu;
    static QPointer<MoviePlayerWindow> s_current;
};

} // namespace tarvolin::tools
