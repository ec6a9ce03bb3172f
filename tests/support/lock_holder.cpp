// The forked holder of the single-instance lock.
#include "lock_holder.h"

#ifdef Q_OS_UNIX
#include "platform/program_facts.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

bool LockHolderProcess::start() {
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    pid_ = ::fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        platform::SingleInstance holder;
        const char answer = holder.tryAcquire() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    const bool taken = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    return taken;
}

void LockHolderProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
#endif
