// SIGTERM and SIGHUP handled through the event loop: a self-pipe and a socket notifier.
#include "platform/end_signals.h"

#include <QObject>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>
#endif

namespace platform {

#ifdef Q_OS_UNIX
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
int g_wakeRead = -1;
int g_wakeWrite = -1;

void wakeEventLoop(int) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_wakeWrite, &byte, 1);
    errno = saved;
}

// What each signal did before it was caught, put back when it is let go.
struct sigaction g_before[std::size(kEndSignals)];
bool g_caught = false;

void catchEndSignals(bool caught) {
    if (caught == g_caught)
        return;
    g_caught = caught;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        if (!caught) {
            ::sigaction(kEndSignals[i], &g_before[i], nullptr);
            continue;
        }
        ::sigaction(kEndSignals[i], nullptr, &g_before[i]);
        if (g_before[i].sa_handler == SIG_IGN)
            continue; // ignored by whoever started the program (nohup): it stays so
        struct sigaction action {};
        action.sa_handler = wakeEventLoop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kEndSignals[i], &action, nullptr);
    }
}

bool makeWakePipe() {
    if (g_wakeRead >= 0)
        return true;
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    for (const int fd : ends) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK); // the signal handler never blocks; reading drains it
    }
    g_wakeRead = ends[0];
    g_wakeWrite = ends[1];
    return true;
}

QPointer<QSocketNotifier>& notifier() {
    static QPointer<QSocketNotifier> current;
    return current;
}

} // namespace
#endif

void HandleEndSignals(QObject* context, std::function<void()> handler) {
#ifdef Q_OS_UNIX
    if (!makeWakePipe())
        return; // the signals keep ending the process
    auto* wake = new QSocketNotifier(qintptr(g_wakeRead), QSocketNotifier::Read, context);
    delete std::exchange(notifier(), wake).data();
    QObject::connect(wake, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char bytes[64];
        while (::read(g_wakeRead, bytes, sizeof bytes) > 0) {
        }
        handler();
    });
    // The context gone, nothing would handle them: they end the process again.
    QObject::connect(wake, &QObject::destroyed, [] {
        if (notifier().isNull())
            catchEndSignals(false);
    });
    catchEndSignals(true);
#else
    Q_UNUSED(context);
    Q_UNUSED(handler);
#endif
}

} // namespace platform
