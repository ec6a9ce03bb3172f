// Qt's own X connection, asked through its public native interface.
#include "platform/x11.h"

#ifdef LYSTREL_X11
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace platform::x11 {

xcb_connection_t* QtConnection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace platform::x11
#endif
