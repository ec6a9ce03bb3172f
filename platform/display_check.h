// Before the application object exists: the Wayland rule and a check that there is a display.
#pragma once

namespace platform {

// On a Wayland session without a chosen Qt platform, prefers XWayland (this program places its
// windows and keeps them on top, which Wayland clients cannot do).
void PreferXWaylandOnWayland();

// Qt warns on stderr at start-up when XDG_RUNTIME_DIR is not set (it looks up a file there while
// it loads its platform); the program does not need that folder, so that warning is dropped.
// Every other message goes on as before.
void SilenceRuntimeFolderWarning();

// True when a window system is there to open windows on; otherwise false and one line on
// stderr that says so (Qt's own failure is several lines and an abort).
bool DisplayAvailable();

} // namespace platform
