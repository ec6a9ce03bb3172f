#include "ui/show_front.h"

#include "core/store/store.h"
#include "platform/widgets/topmost.h"

#include <QWidget>

void ApplyShowFront(platform::SettingsBackend& store, QWidget* window) {
    if (!window)
        return;
    // Read afresh at every call; only exactly 1 makes the window topmost.
    const bool topmost = settings::ReadAsDouble(store, settings::key::ShowFront) == 1.0;
    platform::SetTopmost(window, topmost);
    window->show(); // the position and size stay as they are
}
