#include "platform/events.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace platform {

namespace {
constexpr qint64 kWindowSystemIntervalNs = 1000000;
} // namespace

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DoEventsPaced() {
    static QElapsedTimer sinceWindowSystem;
    if (!sinceWindowSystem.isValid() || sinceWindowSystem.nsecsElapsed() >= kWindowSystemIntervalNs) {
        DoEvents();
        sinceWindowSystem.start(); // after the handlers: a long one is followed by a cheap pump
        return;
    }
    QCoreApplication::sendPostedEvents();
}

} // namespace platform
