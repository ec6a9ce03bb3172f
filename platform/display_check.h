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
// stderr that says so (Qt's own failure is several lines and an abort). An X display is asked
// as Qt's X11 plugin will ask it (a connection through libxcb, which also tells a server that
// refuses this user, a screen it does not have, and one that does not answer in time); the
// connection is held until EndDisplayCheck(). When Qt would try platforms that are not there
// before the one that is (QT_QPA_PLATFORM "xcb;wayland" on a Wayland session without X), Qt is
// given the list from that one on, so that it warns about none of the others.
bool DisplayAvailable();

// Lets go of the check's connection to the X server; called once the application object has
// its own. Holding it until then keeps a server that resets or ends when its last client
// leaves (one started for this program alone) from doing so between the two connections.
void EndDisplayCheck();

} // namespace platform
