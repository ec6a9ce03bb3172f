// The display check and the Wayland rule.
#include "platform/display_check.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <cstdio>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

void say(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
bool acceptsConnection(const QByteArray& address, bool abstractName) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const int offset = abstractName ? 1 : 0; // an abstract name starts with a NUL byte
    if (address.size() + offset >= int(sizeof where.sun_path))
        return false;
    std::memcpy(where.sun_path + offset, address.constData(), size_t(address.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + address.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // cannot tell: leave it to Qt
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) == 0;
    ::close(fd);
    return connected;
}

// A local X display (":0", ":1.0", "unix:2") listens on /tmp/.X11-unix/X<n>, on Linux also under
// that name in the abstract namespace (some sessions offer only that one). A display on another
// host cannot be checked here and is left to Qt.
bool localXServerMissing(const QByteArray& display) {
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch m = local.match(QString::fromLocal8Bit(display));
    if (!m.hasMatch())
        return false;
    const QByteArray socketPath = "/tmp/.X11-unix/X" + m.captured(1).toLatin1();
#ifdef Q_OS_LINUX
    if (acceptsConnection(socketPath, true))
        return false;
#endif
    return !acceptsConnection(socketPath, false);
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
