// Keeping a window above the others, switched on its native window.
#pragma once

class QWidget;

namespace platform {

// Makes the window topmost or not, in place, without re-creating it.
void SetTopmost(QWidget* window, bool topmost);
// The topmost state as the native window holds it.
bool IsTopmost(const QWidget* window);

} // namespace platform
