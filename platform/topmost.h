// Keeping a window above the others, switched on its native window.
#pragma once

class QWidget;

namespace platform {

// Makes the window topmost or not, in place, without re-creating it. The window manager is told
// at every call, also when the native window already holds the state: it may have dropped it.
// A topmost window asks for the state again each time it is mapped after being shown, since a
// window manager may clear it while the window is withdrawn and mapped again.
void SetTopmost(QWidget* window, bool topmost);
// The topmost state as the native window holds it.
bool IsTopmost(const QWidget* window);

} // namespace platform
