// Pumping pending window events.
#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>

namespace platform {

// Handles every event already waiting, each handler to its end, before returning.
void DoEvents();

// The pump at the fixed points of the long loops: a drop's deselection, IsListedExtension, the
// importer's passes, and the display tick's walk over the current entry. Posted events (queued
// calls, posted input, repaint requests) are handled at every call, each to its end. The window
// system and the timers are asked for theirs at most once per kWindowSystemIntervalNs, and the
// clock that says so is read only at every kClockCheckCalls-th call: asking costs a system call
// (about a microsecond), reading the clock a tenth of that, and these loops pump up to half a
// million times per drop, so either alone would outweigh the work; a click on 中止 is then handled
// within about a millisecond. One pump serves the whole program, so that its one counter and its
// one clock pace every loop alike.
class EventPump {
  public:
    void Pump();

    // While one lives, its work runs before every full pump: the window system and the timers
    // can run any handler, which must find the windows up to date (the list's rows announced to
    // its view). They nest; the innermost one runs.
    class BeforeFullPump {
      public:
        BeforeFullPump(EventPump& pump, std::function<void()> work);
        ~BeforeFullPump();
        BeforeFullPump(const BeforeFullPump&) = delete;
        BeforeFullPump& operator=(const BeforeFullPump&) = delete;

      private:
        friend class EventPump;
        EventPump& pump_;
        std::function<void()> work_;
        BeforeFullPump* outer_;
    };

    static constexpr unsigned kClockCheckCalls = 32;
    // How long the window system and the timers stay unasked at most.
    static constexpr qint64 kWindowSystemIntervalNs = 1000000;

  private:
    unsigned calls_ = 0;
    QElapsedTimer sinceWindowSystem_;
    BeforeFullPump* beforeFullPump_ = nullptr;
};

} // namespace platform
