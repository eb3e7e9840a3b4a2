#pragma once

namespace tarvolin::platform {

// Lets the calling thread give way to the program's other threads, the GUI thread above all, when
// the cores are busy; on idle cores it runs at full speed. Once per thread; later calls do nothing.
// A no-op where threads have no priority of their own.
void lowerCurrentThreadPriority();

} // namespace tarvolin::platform
