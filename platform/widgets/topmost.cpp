#include "platform/widgets/topmost.h"

#include "platform/widgets/window_manager_keeper.h"

#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Qt's flag on the native window. The platform window skips a change to the flags it has, so a
// state that is already set is switched off and on to reach the window system again.
void setStaysOnTopFlag(QWindow* native, bool topmost) {
    Qt::WindowFlags flags = native->flags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (flags == native->flags()) {
        Qt::WindowFlags other = flags;
        other.setFlag(Qt::WindowStaysOnTopHint, !topmost);
        native->setFlags(other);
    }
    native->setFlags(flags);
}

} // namespace

void SetTopmost(QWidget* window, bool topmost) {
    if (!window)
        return;
    window->winId(); // make sure the native window exists
    QWindow* native = window->windowHandle();
    if (!native)
        return;
    if (HasWindowManagerStates()) {
        // Not through Qt's flag on X11: Qt makes the X window anew at its next show after any
        // change of WindowStaysOnTopHint, and the window manager framed each new window where the
        // old one's client area had been, so every drop moved the window by its frame's size.
        KeepWindowManagerState(window, WindowManagerState::Above, topmost);
        return;
    }
    setStaysOnTopFlag(native, topmost);
}

bool IsTopmost(const QWidget* window) {
    if (HasWindowManagerStates())
        return KeptWindowManagerState(window, WindowManagerState::Above);
    const QWindow* native = window ? window->windowHandle() : nullptr;
    return native && native->flags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace platform
