// The pump at the fixed points of the long loops of a drop (the deselection, IsListedExtension,
// the importer's passes and folder search).
#pragma once

#include <QtGlobal>

#include <functional>

// Handles the events waiting at this point of a loop. Posted events (queued calls, posted input,
// repaint requests) are handled at every call, each to its end. The window system and the timers
// are polled at most once per platform::kWindowSystemIntervalNs (platform::DoEventsPaced, which
// the display tick uses too), and the clock that says so is read only at
// every kClockCheckCalls-th call: one poll costs about a microsecond, reading the clock a tenth
// of that, and these loops pump up to half a million times per drop, so either alone would
// outweigh the work; a click on 中止 is then handled within about a millisecond.
void PumpEvents();

constexpr unsigned kClockCheckCalls = 32;

// While one lives, its work runs before every full pump of PumpEvents: the window system and
// the timers can run any handler, which must find the windows up to date (the list's rows
// announced to its view). They nest; the innermost one runs.
class BeforeFullPump {
  public:
    explicit BeforeFullPump(std::function<void()> work);
    ~BeforeFullPump();
    BeforeFullPump(const BeforeFullPump&) = delete;
    BeforeFullPump& operator=(const BeforeFullPump&) = delete;

  private:
    friend void PumpEvents();
    std::function<void()> work_;
    BeforeFullPump* outer_;
};
