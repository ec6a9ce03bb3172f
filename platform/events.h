// Pumping pending window events.
#pragma once

#include <QtGlobal>

#include <functional>

namespace platform {

// Handles every event already waiting, each handler to its end, before returning.
void DoEvents();

// The same for a loop that pumps many times in a row: the events posted in the program (queued
// calls, posted input, repaint requests) are handled at every call, each to its end; the window
// system and the timers are asked for theirs when a millisecond has passed since they last were
// (at the first call of a loop that starts after a pause). Asking costs a system call, dear next
// to the few microseconds a pump of an idle program takes otherwise. `beforeWindowSystem`, when
// given, runs just before the window system and the timers are asked.
void DoEventsPaced(const std::function<void()>* beforeWindowSystem = nullptr);

// How long DoEventsPaced leaves the window system and the timers unasked at most.
constexpr qint64 kWindowSystemIntervalNs = 1000000;

} // namespace platform
