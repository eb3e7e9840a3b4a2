#pragma once

#include <functional>

namespace tarvolin::widgets {

// What a window shows while a write waits for a file another counter holds: a wait cursor and a
// small box over the active window (the viewer, a dialog or the main window) that says why. Call
// the result with true when the wait starts, false when it ends.
std::function<void(bool waiting)> waitNotice();

} // namespace tarvolin::widgets
