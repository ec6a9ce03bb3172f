// Another process that holds the single-instance lock, as a running instance would. POSIX only:
// a forked child takes the lock and waits; the destructor kills it with SIGKILL, leaving its lock
// file behind as a crashed instance does.
#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/types.h>

class LockHolderProcess {
  public:
    LockHolderProcess() = default;
    ~LockHolderProcess() { kill(); }
    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    // Forks the holder; true once it has taken the lock.
    bool start();
    // Kills the holder at once and waits for it.
    void kill();

  private:
    pid_t pid_ = -1;
};
#endif
