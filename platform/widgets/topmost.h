// Keeping a window above the others.
#pragma once

class QWidget;

namespace platform {

// Makes the window topmost or not, in place, without re-creating it. The window manager is told
// at every call, also when the window already holds the state: it may have dropped it. On X11 the
// state is asked for again at every later show of the window (window_manager_keeper.h).
void SetTopmost(QWidget* window, bool topmost);
// The topmost state as the program last set it.
bool IsTopmost(const QWidget* window);

} // namespace platform
