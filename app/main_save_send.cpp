// Main's save and send buttons and its unload event.
#include "app/main_window.h"

#include "platform/desktop.h"

void Main::Save_playlist_Click() {}

void Main::Command1_Click() {}

void Main::Create_File() {}

void Main::Form_Unload(qint16& Cancel) {
    Cancel = 0;
    platform::EndProgram();
}
