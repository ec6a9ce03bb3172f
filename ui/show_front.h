// ApplyShowFront: a window topmost or not, by the ShowFront setting, and made visible.
#pragma once

class QWidget;

void ApplyShowFront(QWidget* window);
