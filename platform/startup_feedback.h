// The desktop's start-up feedback (the launcher's busy cursor) for a start that shows no window.
#pragma once

namespace platform {

// Keeps the start's DESKTOP_STARTUP_ID (set by a launcher whose desktop entry has
// StartupNotify=true). Called before the application object is built: Qt's X11 plugin takes the
// variable out of the environment when it connects, and ends the feedback itself only when it
// shows a window.
void KeepStartupId();

// Ends the feedback of a start that ends without a window: the startup-notification "remove"
// message for the kept id, sent to the X display's root window. Nothing without an id or off
// X11. Returns when the X server has taken the message.
void EndStartupFeedback();

} // namespace platform
