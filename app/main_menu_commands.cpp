// Main: the menu-bar commands that open the settings and About windows.
#include "app/main_window.h"

void Main::propaty_Click() {}

void Main::ver_Click() {}
