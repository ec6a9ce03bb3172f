// ApplyShowFront: a window topmost or not, by the ShowFront setting, and made visible.
#pragma once

class QWidget;
namespace platform {
class SettingsBackend;
}

// `store` is the shared state's settings store.
void ApplyShowFront(platform::SettingsBackend& store, QWidget* window);
