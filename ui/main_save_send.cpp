// Main's save and send buttons and its unload event: the close sequence with the save question,
// and the session's end (the session manager's request, SIGTERM and SIGHUP).
#include "ui/main_window.h"

#include "core/playlist/save_playlist.h"
#include "core/playlist/send.h"
#include "core/shared.h"
#include "core/store/store.h"
#include "platform/desktop.h"
#include "platform/settings_backend.h"
#include "platform/widgets/window_rules.h"
#include "ui/list_box.h"
#include "ui/title_strip.h"
#include "ui/windows/save_confirm_window.h"

void Main::Save_playlist_Click() {
    SavePlaylist(*this);
}

void Main::Command1_Click() {
    if (List1->ListCount() == 0)
        return; // nothing written, nothing opened
    const std::optional<QString> written = Create_File();
    if (!written)
        return; // the player is not asked to open a file that was not written
    // The file just written, by its absolute path, whatever the current directory is later.
    platform::OpenWithAssociatedApp(this, *written);
}

std::optional<QString> Main::Create_File() {
    return WriteSendFile(List1->Model(), this);
}

void Main::storeAppearance() {
    // The appearance, each from the control as it stands now; the list's bold is never written.
    using namespace settings;
    platform::SettingsBackend& store = shared_.settings;
    Write(store, key::ListFont, List1->FontName());
    Write(store, key::ListFontSize, List1->FontSize());
    Write(store, key::ListFontColor, List1->ForeColor());
    Write(store, key::ListBGColor, List1->BackColor());
    Write(store, key::ListFontItalic, List1->FontItalic());
    Write(store, key::PicBGColor, Pic->BackColor());
    Write(store, key::PicFontSize, Pic->FontSize());
    Write(store, key::PicFontColor, Pic->ForeColor());
    Write(store, key::PicFontBold, Pic->FontBold());
    Write(store, key::PicFontItalic, Pic->FontItalic());
    Write(store, key::PicFont, Pic->FontName());
    Write(store, key::DelDir, 0);
}

void Main::askToSave() {
    if (saved* question = saved_.ifLoaded()) {
        platform::BringToFront(question);
    } else {
        saved_.get();
    }
}

void Main::Form_Unload(qint16& Cancel) {
    storeAppearance();
    Cancel = 0;
    if (shared_.ListModified != kFalse) {
        // Keep the window open and ask; a question already open only comes to the front.
        Cancel = 1;
        askToSave();
        return;
    }
    shared_.EndProgram();
}

bool Main::CommitSessionData(const std::function<bool()>& mayInteract) {
    storeAppearance();
    // On disk before the answer: the session may end, and the program with it, as soon as every
    // program has answered, before the event loop would have written the file.
    shared_.settings.sync();
    if (shared_.ListModified == kFalse || !mayInteract())
        return true;
    askToSave();
    return false;
}

void Main::EndOnSignal() {
    storeAppearance();
    shared_.EndProgram();
}
