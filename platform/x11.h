// The X11 build's one condition and Qt's own X connection: the few messages the program sends
// to the window manager and the launcher that Qt has no call for go out through libxcb.
#pragma once

#include <QtGui/qtguiglobal.h>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && QT_CONFIG(xcb)
#define LYSTREL_X11 1
#include <xcb/xcb.h>

namespace platform::x11 {

// Qt's connection while the application runs on the xcb platform, else null.
xcb_connection_t* QtConnection();

} // namespace platform::x11
#endif
