// The display check and the Wayland rule.
#include "platform/display_check.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace platform {
namespace {

void say(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// A local X display (":0", ":1.0", "unix:2") has its socket in /tmp/.X11-unix; a display on
// another host cannot be checked here and is left to Qt.
bool localXServerMissing(const QByteArray& display) {
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch m = local.match(QString::fromLocal8Bit(display));
    if (!m.hasMatch())
        return false;
    return !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + m.captured(1));
}
#endif

} // namespace

void PreferXWaylandOnWayland() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#endif
}

bool DisplayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    const bool windowSystem =
        platformName.isEmpty() || platformName.startsWith("xcb") || platformName.startsWith("wayland");
    if (!windowSystem)
        return true; // offscreen, vnc and the like need no display
    const QByteArray display = qgetenv("DISPLAY");
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (display.isEmpty() && !wayland) {
        say("lystrel: no display found (DISPLAY is not set); Lystrel needs a graphical desktop.");
        return false;
    }
    if (!wayland && localXServerMissing(display)) {
        say(qPrintable(QStringLiteral("lystrel: no X server is running on display %1; Lystrel needs a "
                                      "graphical desktop.")
                           .arg(QString::fromLocal8Bit(display))));
        return false;
    }
#endif
    return true;
}

} // namespace platform
