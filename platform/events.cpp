#include "platform/events.h"

#include <QCoreApplication>

namespace platform {

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

EventPump::BeforeFullPump::BeforeFullPump(EventPump& pump, std::function<void()> work)
    : pump_(pump), work_(std::move(work)), outer_(pump.beforeFullPump_) {
    pump_.beforeFullPump_ = this;
}

EventPump::BeforeFullPump::~BeforeFullPump() {
    pump_.beforeFullPump_ = outer_;
}

void EventPump::Pump() {
    // The clock is read at every kClockCheckCalls-th call only; the window system is asked then
    // when the interval has passed since it last was (or it never was).
    if (calls_++ % kClockCheckCalls == 0 &&
        (!sinceWindowSystem_.isValid() || sinceWindowSystem_.nsecsElapsed() >= kWindowSystemIntervalNs)) {
        if (beforeFullPump_ && beforeFullPump_->work_)
            beforeFullPump_->work_();
        DoEvents();
        sinceWindowSystem_.start(); // after the handlers: a long one is followed by a cheap pump
        return;
    }
    QCoreApplication::sendPostedEvents();
}

} // namespace platform
