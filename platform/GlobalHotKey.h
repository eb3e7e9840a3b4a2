#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QShortcut;
class QWidget;

namespace tarvolin::platform {

// Ctrl+L for the whole desktop where the window system lets a program take a key for itself
// (X11), so the operator can call the program up while another one is in front; elsewhere, or
// when another program already holds the key, Ctrl+L works in every window of the program.
class GlobalHotKey : public QObject {
    Q_OBJECT

public:
    explicit GlobalHotKey(QWidget* window, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Returns whether the key was taken for the whole desktop. Calling it again changes nothing.
    bool registerCtrlL();

signals:
    void activated();

private:
    class X11Grab;

    QPointer<QWidget> m_window;
    std::unique_ptr<X11Grab> m_x11Grab;
    QPointer<QShortcut> m_shortcut;
};

} // namespace tarvolin::platform
