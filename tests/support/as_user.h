// Permission cases as the user's machine has them. Root (as CI runs) writes wherever it likes,
// so the act under test runs in a forked child that has dropped to the unprivileged user
// nobody (uid and gid 65534) with setgroups, setgid and setuid before it acts; the files and
// folders of the case are given to that user. Run by an ordinary user, the child keeps that
// user's identity, which permissions bind already.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace asuser {

// The user id the act runs as: 65534 when the tests run as root, else the user's own.
int Uid();
int Gid();
// Gives the file or folder (not what a link points to) to that user; true when it is theirs.
bool Own(const QString& path);
// Runs `act` in a child process as that user and gives the bytes it returned, for the parent to
// check; nothing when the child could not drop its rights or did not end normally (`error` says
// why). The child shares the parent's memory as it was at the fork, the program's windows and
// state included; what it changes there is lost when it ends, so `act` reports what matters.
std::optional<QByteArray> Run(const std::function<QByteArray()>& act, QString* error = nullptr);

} // namespace asuser
