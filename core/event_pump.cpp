// PumpEvents: posted events at every call, the full pump at most once a millisecond.
#include "core/event_pump.h"

#include "platform/events.h"

#include <QCoreApplication>

namespace {

BeforeFullPump* g_beforeFullPump = nullptr;

} // namespace

BeforeFullPump::BeforeFullPump(std::function<void()> work)
    : work_(std::move(work)), outer_(g_beforeFullPump) {
    g_beforeFullPump = this;
}

BeforeFullPump::~BeforeFullPump() {
    g_beforeFullPump = outer_;
}

void PumpEvents() {
    // The clock is read by the paced pump only at every kClockCheckCalls-th call.
    static unsigned calls = 0;
    if (calls++ % kClockCheckCalls != 0) {
        QCoreApplication::sendPostedEvents();
        return;
    }
    platform::DoEventsPaced(g_beforeFullPump ? &g_beforeFullPump->work_ : nullptr);
}
