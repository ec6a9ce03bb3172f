// A child process that acts as an unprivileged user.
#include "as_user.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace asuser {
namespace {

// Runs a function in a forked child under an unprivileged identity and brings its bytes back
// through a pipe. Uid and Gid name that identity, and Own gives it a path, which must happen
// before Run because the child has no right to do so after the drop. Without Unix there is no
// child: the function runs in the calling process.
constexpr int kNobody = 65534;

} // namespace

#ifdef Q_OS_UNIX
int Uid() {
    return ::geteuid() == 0 ? kNobody : int(::geteuid());
}

int Gid() {
    return ::geteuid() == 0 ? kNobody : int(::getegid());
}

bool Own(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), uid_t(Uid()), gid_t(Gid())) == 0;
}

std::optional<QByteArray> Run(const std::function<QByteArray()>& act, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    int fds[2];
    if (::pipe(fds) != 0)
        return fail(QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail(QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            // Groups first, then the group, then the user: the last step gives up the right to
            // do the others.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(kNobody)) != 0 ||
                ::setuid(uid_t(kNobody)) != 0)
                ::_exit(3);
            if (::setuid(0) == 0) // the drop must not be undoable
                ::_exit(4);
        }
        const QByteArray result = act();
        const char* data = result.constData();
        qsizetype left = result.size();
        // One write may take only part of the data, so the pointer and the count move on by what
        // was taken.
        while (left > 0) {
            const ssize_t done = ::write(fds[1], data, size_t(left));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                ::_exit(5);
            data += done;
            left -= qsizetype(done);
        }
        ::_exit(0); // no exit handler of the parent's copy runs here
    }
    ::close(fds[1]);
    QByteArray result;
    char buffer[4096];
    // Reading ends when no write end is open, so the parent's own copy must be closed first. It
    // also has to precede waitpid: a child with more bytes than the pipe holds would block in
    // write and never exit.
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.append(buffer, qsizetype(got));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Bytes already read are dropped on failure, so no partial result gets out. The status
    // reported is the raw wait status: exit code 3 appears as 768.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(QStringLiteral("the child as uid %1 ended with status %2").arg(Uid()).arg(status));
    return result;
}
#else
int Uid() {
    return 0;
}
int Gid() {
    return 0;
}
bool Own(const QString&) {
    return true;
}
std::optional<QByteArray> Run(const std::function<QByteArray()>& act, QString*) {
    return act();
}
#endif

} // namespace asuser
