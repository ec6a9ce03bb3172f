// The display check and the Wayland rule.
#include "platform/display_check.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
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

// What xcb_connect takes as a display: [protocol/][host]:number[.screen]. Anything else (":0.5x")
// makes Qt's xcb plugin fail and abort.
const QRegularExpression& displayForm() {
    static const QRegularExpression form(
        QStringLiteral("^(?:[A-Za-z0-9_.-]*/)?([^/:]*|\\[[0-9A-Fa-f:.]*\\]|[0-9A-Fa-f:]*:)"
                       ":?(\\d+)(?:\\.\\d+)?$"));
    return form;
}

// A local X display (":0", ":1.0", "unix:2") listens on /tmp/.X11-unix/X<n>, on Linux also under
// that name in the abstract namespace (some sessions offer only that one). A display on another
// host cannot be checked here and is left to Qt.
bool xServerThere(const QByteArray& display) {
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QString text = QString::fromLocal8Bit(display);
    if (display.isEmpty() || !displayForm().match(text).hasMatch())
        return false;
    const QRegularExpressionMatch m = local.match(text);
    if (!m.hasMatch())
        return true;
    const QByteArray socketPath = "/tmp/.X11-unix/X" + m.captured(1).toLatin1();
#ifdef Q_OS_LINUX
    if (acceptsConnection(socketPath, true))
        return true;
#endif
    return acceptsConnection(socketPath, false);
}

// A Wayland compositor listens on $WAYLAND_DISPLAY (default "wayland-0"), a name in
// $XDG_RUNTIME_DIR unless it is an absolute path; Qt needs its Wayland plugin as well.
bool waylandThere() {
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        name = runtime + '/' + name;
    }
    if (!acceptsConnection(name, false))
        return false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty() ||
           qEnvironmentVariableIsSet("QT_PLUGIN_PATH") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH");
}
#endif

} // namespace

namespace {
QtMessageHandler g_previousHandler = nullptr;

void dropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

void SilenceRuntimeFolderWarning() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    g_previousHandler = qInstallMessageHandler(dropRuntimeFolderWarning);
}

void PreferXWaylandOnWayland() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#endif
}

bool DisplayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The platforms Qt will try, in order ("xcb;wayland", "wayland:option"...).
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        platforms = "xcb";
    bool xcbTried = false, waylandTried = false;
    for (const QByteArray& entry : platforms.split(';')) {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        if (name.startsWith("xcb")) {
            xcbTried = true;
            if (xServerThere(qgetenv("DISPLAY")))
                return true;
        } else if (name.startsWith("wayland")) {
            waylandTried = true;
            if (waylandThere())
                return true;
        } else if (!name.isEmpty()) {
            return true; // offscreen, vnc and the like need no display
        }
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (xcbTried && display.isEmpty() && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !waylandTried)
        say("lystrel: no display found (DISPLAY is not set); Lystrel needs a graphical desktop.");
    else if (xcbTried && !display.isEmpty() &&
             !displayForm().match(QString::fromLocal8Bit(display)).hasMatch())
        say(qPrintable(
            QStringLiteral("lystrel: the display name %1 is not valid; Lystrel needs a graphical desktop.")
                .arg(QString::fromLocal8Bit(display))));
    else if (xcbTried && !display.isEmpty())
        say(qPrintable(QStringLiteral("lystrel: no X server is running on display %1; Lystrel needs a "
                                      "graphical desktop.")
                           .arg(QString::fromLocal8Bit(display))));
    else
        say("lystrel: no display found (no X server and no Wayland compositor); Lystrel needs a graphical "
            "desktop.");
    return false;
#else
    return true;
#endif
}

} // namespace platform
