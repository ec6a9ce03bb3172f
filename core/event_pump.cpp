// PumpEvents: posted events at every call, the full pump at most once a millisecond.
#include "core/event_pump.h"

#include "platform/events.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void PumpEvents() {
    static QElapsedTimer sinceFullPump;
    if (!sinceFullPump.isValid() || sinceFullPump.nsecsElapsed() >= kFullPumpIntervalNs) {
        platform::DoEvents();
        sinceFullPump.start();
        return;
    }
    QCoreApplication::sendPostedEvents();
}
