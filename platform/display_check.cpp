// The display check and the Wayland rule.
#include "platform/display_check.h"
#include "platform/x11.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>

#ifdef LYSTREL_X11
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#endif

namespace platform {
namespace {

#ifdef LYSTREL_X11
void say(const QString& line) {
    std::fputs(qPrintable(line), stderr);
    std::fputc('\n', stderr);
}

bool acceptsConnection(const QByteArray& address) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    if (address.size() >= int(sizeof where.sun_path))
        return false;
    std::memcpy(where.sun_path, address.constData(), size_t(address.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + address.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // cannot tell: leave it to Qt
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) == 0;
    ::close(fd);
    return connected;
}

// How long the X server of DISPLAY may take to accept the connection: a display on a host that
// drops the packets, or a forwarding that accepts and then waits on a dead link, would otherwise
// keep the start (and Qt after it) waiting for minutes, or for ever.
constexpr int kXAnswerSeconds = 10;

enum class XOutcome { Open, Malformed, NoServer, Refused, NoScreen, Silent };
struct XAnswer {
    XOutcome outcome = XOutcome::NoServer;
    QByteArray reason; // a refusing server's own words
    int screen = 0;
};

// The check's connection while it is held (see EndDisplayCheck()).
xcb_connection_t* g_heldConnection = nullptr;

// While it lives, what is written to stderr goes into a pipe instead: libxcb writes a refusing
// server's reason there itself ("Authorization required, ..."), and the program's one line tells
// it instead. Made and ended before any other thread of the program runs.
class StderrCatch {
  public:
    StderrCatch() {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        for (const int fd : ends) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, O_NONBLOCK); // a long reason is cut, never waited on
        }
        std::fflush(stderr);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0); // -1 when stderr is closed
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        caught_ = ends[0];
    }
    ~StderrCatch() { finish(); }
    StderrCatch(const StderrCatch&) = delete;
    StderrCatch& operator=(const StderrCatch&) = delete;

    // Puts stderr back and gives what was written meanwhile.
    QByteArray finish() {
        QByteArray text;
        if (caught_ < 0)
            return text;
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        } else {
            ::close(STDERR_FILENO);
        }
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(caught_, buffer, sizeof buffer)) > 0)
            text.append(buffer, qsizetype(got));
        ::close(caught_);
        caught_ = -1;
        return text;
    }

  private:
    int saved_ = -1;
    int caught_ = -1;
};

// Connects to the X server of `display` as Qt's X11 plugin will (libxcb, the same address, the
// same authorisation). The connection runs on a thread of its own, so that a server that never
// answers is given up after kXAnswerSeconds; that thread is then left blocked and ends with
// the process.
XAnswer askXServer(const QByteArray& display) {
    struct Shared {
        std::mutex lock;
        std::condition_variable answered;
        bool done = false;
        xcb_connection_t* connection = nullptr;
        int screen = 0;
    };
    const auto shared = std::make_shared<Shared>();
    const auto connect = [shared, display] {
        int screen = 0;
        xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
        const std::lock_guard<std::mutex> hold(shared->lock);
        shared->connection = connection;
        shared->screen = screen;
        shared->done = true;
        shared->answered.notify_one();
    };
    StderrCatch caught;
    try {
        std::thread(connect).detach();
    } catch (const std::system_error&) {
        connect(); // no thread to be had: asked here, without the time limit
    }
    bool done = false;
    {
        std::unique_lock<std::mutex> hold(shared->lock);
        done = shared->answered.wait_for(hold, std::chrono::seconds(kXAnswerSeconds),
                                         [&] { return shared->done; });
    }
    QByteArray reason = caught.finish().simplified();
    if (!done)
        return {XOutcome::Silent, {}, 0};
    xcb_connection_t* connection = shared->connection;
    XAnswer answer{XOutcome::Open, {}, shared->screen};
    switch (xcb_connection_has_error(connection)) {
    case 0:
        if (answer.screen < 0 || answer.screen >= xcb_setup_roots_length(xcb_get_setup(connection)))
            answer.outcome = XOutcome::NoScreen;
        break;
    case XCB_CONN_CLOSED_PARSE_ERR:
        answer.outcome = XOutcome::Malformed;
        break;
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        answer.outcome = XOutcome::NoScreen;
        break;
    default:
        // The server's reason comes only from a server that answered and refused.
        answer.outcome = reason.isEmpty() ? XOutcome::NoServer : XOutcome::Refused;
        answer.reason = reason;
        break;
    }
    if (answer.outcome == XOutcome::Open)
        g_heldConnection = connection;
    else
        xcb_disconnect(connection);
    return answer;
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
    if (!acceptsConnection(name))
        return false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty() ||
           qEnvironmentVariableIsSet("QT_PLUGIN_PATH") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH");
}

// The one line for an X display that Qt could not open.
QString xFailure(const XAnswer& answer, const QString& display) {
    const QString needs = QStringLiteral("; Lystrel needs a graphical desktop.");
    switch (answer.outcome) {
    case XOutcome::Malformed:
        return QStringLiteral("lystrel: the display name %1 is not valid").arg(display) + needs;
    case XOutcome::Refused:
        return QStringLiteral("lystrel: the X server on display %1 refused the connection (%2)")
                   .arg(display, QString::fromLocal8Bit(answer.reason)) +
               needs;
    case XOutcome::NoScreen:
        return QStringLiteral("lystrel: the X server on display %1 has no screen %2")
                   .arg(display)
                   .arg(answer.screen) +
               needs;
    case XOutcome::Silent:
        return QStringLiteral("lystrel: the X server on display %1 did not answer within %2 seconds")
                   .arg(display)
                   .arg(kXAnswerSeconds) +
               needs;
    case XOutcome::Open:
    case XOutcome::NoServer:
        break;
    }
    return QStringLiteral("lystrel: no X server is running on display %1").arg(display) + needs;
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
#ifdef LYSTREL_X11
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#endif
}

bool DisplayAvailable() {
#ifdef LYSTREL_X11
    // The platforms Qt will try, in order ("xcb;wayland", "wayland:option"...).
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        platforms = "xcb";
    const QList<QByteArray> entries = platforms.split(';');
    const QByteArray display = qgetenv("DISPLAY");
    bool xcbTried = false, waylandTried = false;
    XAnswer x;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray& entry = entries[i];
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        bool there = false;
        if (name.startsWith("xcb")) {
            if (!xcbTried && !display.isEmpty())
                x = askXServer(display);
            xcbTried = true;
            there = !display.isEmpty() && x.outcome == XOutcome::Open;
        } else if (name.startsWith("wayland")) {
            waylandTried = true;
            there = waylandThere();
        } else {
            there = !name.isEmpty(); // offscreen, vnc and the like need no display
        }
        if (there) {
            if (i > 0)
                qputenv("QT_QPA_PLATFORM", entries.mid(i).join(';'));
            return true;
        }
    }
    if (xcbTried && display.isEmpty() && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !waylandTried)
        say(QStringLiteral(
            "lystrel: no display found (DISPLAY is not set); Lystrel needs a graphical desktop."));
    else if (xcbTried && !display.isEmpty())
        say(xFailure(x, QString::fromLocal8Bit(display)));
    else
        say(QStringLiteral(
            "lystrel: no display found (no X server and no Wayland compositor); Lystrel needs a "
            "graphical desktop."));
    return false;
#else
    return true;
#endif
}

void EndDisplayCheck() {
#ifdef LYSTREL_X11
    if (g_heldConnection)
        xcb_disconnect(g_heldConnection);
    g_heldConnection = nullptr;
#endif
}

} // namespace platform
