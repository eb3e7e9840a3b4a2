#include "platform/GlobalHotKey.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#if defined(TARVOLIN_HAVE_X11) && QT_CONFIG(xcb)
#define TARVOLIN_X11_GRAB
#endif

#ifdef TARVOLIN_X11_GRAB
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <vector>

// Xlib defines macros (None, Bool, KeyPress...) that clash with Qt names, so it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#endif

namespace tarvolin::platform {

using namespace Qt::StringLiterals;

#ifdef TARVOLIN_X11_GRAB

namespace {

// Xlib reports errors through one process-wide handler; this one is installed only for the
// duration of a grab, on the GUI thread.
bool grabFailed = false;

int recordGrabError(Display*, XErrorEvent*) {
    grabFailed = true;
    return 0;
}

unsigned numLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    if (map && numLock != 0) {
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
            for (int key = 0; key < map->max_keypermod; ++key) {
                if (map->modifiermap[modifier * map->max_keypermod + key] == numLock) {
                    mask = 1u << modifier;
                    break;
                }
            }
        }
    }
    if (map) {
        XFreeModifiermap(map);
    }
    return mask != 0 ? mask : Mod2Mask;
}

} // namespace

// A passive grab of Ctrl+L on the root window; X then sends every Ctrl+L to this client,
// whichever window has the focus.
class GlobalHotKey::X11Grab : public QAbstractNativeEventFilter {
public:
    static std::unique_ptr<X11Grab> tryGrab(GlobalHotKey* owner) {
        if (QGuiApplication::platformName() != "xcb"_L1) {
            return nullptr;
        }
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        Display* display = x11 ? x11->display() : nullptr;
        if (!display) {
            return nullptr;
        }
        const KeyCode keyCode = XKeysymToKeycode(display, XK_L);
        if (keyCode == 0) {
            return nullptr;
        }
        std::unique_ptr<X11Grab> grab(new X11Grab(owner, display, keyCode, numLockMask(display)));
        if (!grab->grabAll()) {
            return nullptr;
        }
        QCoreApplication::instance()->installNativeEventFilter(grab.get());
        return grab;
    }

    ~X11Grab() override {
        // The display closes with the application; a grab outliving it is already gone.
        if (qGuiApp) {
            ungrabAll();
            XFlush(m_display);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
            return false;
        }
        const auto* keyPress = reinterpret_cast<const xcb_key_press_event_t*>(event);
        const unsigned modifiers = keyPress->state & 0xff & ~(LockMask | m_numLockMask);
        if (keyPress->event != m_root || keyPress->detail != m_keyCode || modifiers != ControlMask) {
            return false;
        }
        emit m_owner->activated();
        return true;
    }

private:
    X11Grab(GlobalHotKey* owner, Display* display, KeyCode keyCode, unsigned numLock)
        : m_owner(owner)
        , m_display(display)
        , m_root(DefaultRootWindow(display))
        , m_keyCode(keyCode)
        , m_numLockMask(numLock)
        // A grab matches the modifier state exactly, so Caps Lock and Num Lock need their own.
        , m_modifierSets{ControlMask, ControlMask | LockMask, ControlMask | numLock,
                         ControlMask | LockMask | numLock} {}

    bool grabAll() {
        // Earlier errors must not be taken for a refused grab.
        XSync(m_display, False);
        grabFailed = false;
        const XErrorHandler previousHandler = XSetErrorHandler(recordGrabError);
        for (const unsigned modifiers : m_modifierSets) {
            XGrabKey(m_display, m_keyCode, modifiers, m_root, False, GrabModeAsync, GrabModeAsync);
        }
        XSync(m_display, False);
        const bool refused = grabFailed;
        if (refused) {
            // Releases only the combinations this client did get; another client's grab stays.
            ungrabAll();
            XSync(m_display, False);
        }
        XSetErrorHandler(previousHandler);
        return !refused;
    }

    void ungrabAll() {
        for (const unsigned modifiers : m_modifierSets) {
            XUngrabKey(m_display, m_keyCode, modifiers, m_root);
        }
    }

    GlobalHotKey* m_owner;
    Display* m_display;
    Window m_root;
    KeyCode m_keyCode;
    unsigned m_numLockMask;
    std::vector<unsigned> m_modifierSets;
};

#else

class GlobalHotKey::X11Grab {
public:
    static std::unique_ptr<X11Grab> tryGrab(GlobalHotKey*) { return nullptr; }
};

#endif

GlobalHotKey::GlobalHotKey(QWidget* window, QObject* parent)
    : QObject(parent)
    , m_window(window) {}

GlobalHotKey::~GlobalHotKey() {
    delete m_shortcut.data();
}

bool GlobalHotKey::registerCtrlL() {
    if (m_x11Grab) {
        return true;
    }
    if (m_shortcut) {
        return false;
    }
    m_x11Grab = X11Grab::tryGrab(this);
    if (m_x11Grab) {
        return true;
    }
    if (m_window) {
        m_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), m_window);
        m_shortcut->setContext(Qt::ApplicationShortcut);
        connect(m_shortcut, &QShortcut::activated, this, &GlobalHotKey::activated);
    }
    return false;
}

} // namespace tarvolin::platform
