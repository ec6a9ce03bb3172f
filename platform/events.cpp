#include "platform/events.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace platform {

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DoEventsPaced(const std::function<void()>* beforeWindowSystem) {
    static QElapsedTimer sinceWindowSystem;
    if (!sinceWindowSystem.isValid() || sinceWindowSystem.nsecsElapsed() >= kWindowSystemIntervalNs) {
        if (beforeWindowSystem && *beforeWindowSystem)
            (*beforeWindowSystem)();
        DoEvents();
        sinceWindowSystem.start(); // after the handlers: a long one is followed by a cheap pump
        return;
    }
    QCoreApplication::sendPostedEvents();
}

} // namespace platform
