// Keeping the window manager states that a window asks for (X11) through every hide and show.
#pragma once

#include "platform/window_manager_state.h"

class QWidget;

namespace platform {

// Asks for the state now (when the window has a native window) and again at every later show:
// into the hidden window's property just before it is mapped, and once more by a message when it
// is mapped, since a window manager may clear the states of a window that is withdrawn and mapped
// again in quick succession (openbox does when it finishes the unmap after the property was
// written for the map). States asked for off are only written into the property.
void KeepWindowManagerState(QWidget* window, WindowManagerState state, bool on);

// The state as last asked for with KeepWindowManagerState; false when never asked for.
bool KeptWindowManagerState(const QWidget* window, WindowManagerState state);

} // namespace platform
