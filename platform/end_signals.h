// SIGTERM and SIGHUP: what the system sends a session's programs at logout or shutdown, and a
// terminal its programs when it closes. Both would end the process at once.
#pragma once

#include <functional>

class QObject;

namespace platform {

// From now on SIGTERM and SIGHUP no longer end the process: each calls `handler` from the event
// loop of `context`'s thread (the signal handler itself only wakes that loop through a pipe, the
// one thing it can safely do). A signal ignored when this is first called (a start under nohup)
// stays ignored. A later call replaces the handler; once `context` is destroyed the two signals
// do again what they did before. Nothing where the system has no such signals.
void HandleEndSignals(QObject* context, std::function<void()> handler);

} // namespace platform
