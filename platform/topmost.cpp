#include "platform/topmost.h"

#include <QWidget>
#include <QWindow>

namespace platform {

void SetTopmost(QWidget* window, bool topmost) {
    if (!window)
        return;
    window->winId(); // make sure the native window exists
    QWindow* native = window->windowHandle();
    if (!native)
        return;
    Qt::WindowFlags flags = native->flags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (flags != native->flags())
        native->setFlags(flags);
}

bool IsTopmost(const QWidget* window) {
    const QWindow* native = window ? window->windowHandle() : nullptr;
    return native && native->flags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace platform
