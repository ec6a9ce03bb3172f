// The states a top-level window asks its window manager for on X11 (the EWMH _NET_WM_STATE
// atoms), sent on Qt's own X connection.
#pragma once

class QWindow;

namespace platform {

enum class WindowManagerState {
    Above,       // kept above other windows (_NET_WM_STATE_ABOVE and _STAYS_ON_TOP)
    SkipTaskbar, // no entry in a taskbar (_NET_WM_STATE_SKIP_TASKBAR)
};

// True where the program runs on X11 and sends these states itself. Elsewhere there is nothing
// to send: Qt's window flags give the topmost state, and an owned window has no taskbar entry.
bool HasWindowManagerStates();

// Asks the window manager for the state or withdraws it, as EWMH prescribes: a window that is not
// shown gets it in its _NET_WM_STATE property, which the window manager reads when it maps the
// window (Qt adds its own atoms to the ones it finds there); a shown window gets a _NET_WM_STATE
// message to the root window. Does nothing where HasWindowManagerStates() is false or the window
// has no native window yet.
void SetWindowManagerState(QWindow* window, WindowManagerState state, bool on);

} // namespace platform
