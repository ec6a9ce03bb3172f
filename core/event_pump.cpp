// PumpEvents: posted events at every call, the full pump at most once a millisecond.
#include "core/event_pump.h"

#include "platform/events.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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
    static QElapsedTimer sinceFullPump;
    static unsigned calls = 0;
    const bool clockDue = calls++ % kClockCheckCalls == 0;
    if (clockDue && (!sinceFullPump.isValid() || sinceFullPump.nsecsElapsed() >= kFullPumpIntervalNs)) {
        if (g_beforeFullPump && g_beforeFullPump->work_)
            g_beforeFullPump->work_();
        platform::DoEvents();
        sinceFullPump.start();
        return;
    }
    QCoreApplication::sendPostedEvents();
}
