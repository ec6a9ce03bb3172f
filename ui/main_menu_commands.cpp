// Main: the menu-bar commands that open the settings and About windows without blocking.
#include "ui/main_window.h"

#include "platform/widgets/window_rules.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/about_window.h"

#include <QPointer>

namespace {

// The open secondary windows; each clears itself when its window unloads.
QPointer<Form2> g_settingsWindow;
QPointer<frmAbout> g_aboutWindow;

} // namespace

void Main::propaty_Click() {
    // Showing a window that is already loaded only brings it to the front.
    if (g_settingsWindow)
        platform::BringToFront(g_settingsWindow);
    else
        g_settingsWindow = Form2::Load(*this);
}

void Main::ver_Click() {
    if (g_aboutWindow)
        platform::BringToFront(g_aboutWindow);
    else
        g_aboutWindow = frmAbout::Load(*this);
}
