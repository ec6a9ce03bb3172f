// Main: the menu-bar commands that open the settings and About windows without blocking.
#include "ui/main_window.h"

#include "platform/widgets/window_rules.h"
#include "ui/windows/about_window.h"
#include "ui/windows/settings_window.h"

void Main::propaty_Click() {
    // Showing a window that is already loaded only brings it to the front.
    if (Form2* loaded = settings_.ifLoaded())
        platform::BringToFront(loaded);
    else
        settings_.get();
}

void Main::ver_Click() {
    if (frmAbout* loaded = about_.ifLoaded())
        platform::BringToFront(loaded);
    else
        about_.get();
}
