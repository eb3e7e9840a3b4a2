/*
 * Sets up the application object with its name, version and organisation, a 9-point window font
 * that falls back through a list of CJK faces, and event dispatch that turns an exception thrown
 * by any event handler into an error box.
 */
#include "app/Application.h"

#include "widgets/ErrorBox.h"

#include <QFont>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tarvolin::app {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(u"tarvolin"_s);
    setApplicationVersion(u"4.0"_s);
    setOrganizationName(u"Tarvolin"_s);
    // Set on the application, so widgets created afterwards start from this font.
    setFont(windowFont());
}

QFont Application::windowFont() {
    // Song-style faces first (what 宋体 is), then the sans CJK faces Debian always has.
    const QStringList songFaces{u"SimSun"_s,           u"NSimSun"_s,           u"AR PL UMing CN"_s,
                                u"AR PL UMing TW"_s,   u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s,
                                u"WenQuanYi Zen Hei"_s};
    // Registering the substitutes lets any font that names 宋体 resolve to an installed face, not
    // only the one built below.
    QFont::insertSubstitutions(u"宋体"_s, songFaces);
    QFont font(u"宋体"_s, 9);
    // The explicit family list keeps the same fallback order, with 宋体 first.
    font.setFamilies(QStringList{u"宋体"_s} + songFaces);
    return font;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        // A widget receiver gets the box over its own top-level window; any other receiver uses
        // the active window, which may be none.
        widgets::showErrorBox(widget ? widget->window() : activeWindow(), widgets::messageOf(error));
    }
    // Reached only after an exception, so the event counts as not handled.
    return false;
}

} // namespace tarvolin::app
