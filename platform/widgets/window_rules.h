// Placement and behaviour rules shared by the program's windows.
#pragma once

#include <QPoint>

class QWidget;

namespace platform {

// A window's outer edge (frame) position in twips, relative to the primary screen's top-left.
QPoint WindowPositionTwips(const QWidget* window);

// Places a window's outer edge at the given twips. A window that is not shown yet does not know
// its frame: once shown and framed, the frame is checked and moved again to the computed point.
void PlaceWindowTwips(QWidget* window, double leftTwips, double topTwips);

// The secondary-window rule: while `secondary` is visible, whenever `mainWindow` becomes the
// active window, beep and bring `secondary` back in front. Dialogs and other windows becoming
// active do not count. The rule ends with `secondary`.
void KeepInFrontOf(QWidget* secondary, QWidget* mainWindow);

// Shows the window, puts it above the program's other windows and makes it the active one.
void BringToFront(QWidget* window);

// A window the user cannot move: a move away from where the program placed it is undone.
void PinInPlace(QWidget* window);

// A secondary window with no taskbar entry of its own, its type, look and stacking unchanged: on
// X11 it carries _NET_WM_STATE_SKIP_TASKBAR from every show on (an owned dialog is left out by
// some taskbars only, and Qt sets the state for no window type). Elsewhere an owned window has
// no entry already.
void KeepOutOfTaskbar(QWidget* window);

} // namespace platform
