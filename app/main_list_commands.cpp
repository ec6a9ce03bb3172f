// Main's list commands: delete the selected entries, delete all, open the current entry, drops.
#include "app/main_window.h"

#include "platform/desktop.h"
#include "playlist/list_box.h"
#include "resources/texts.h"

void Main::Del_One_Click() { List1->RemoveSelected(); }

void Main::dell_all_Click() {
    const auto answer = platform::MsgBox(this, texts::kDeleteAllQuestion, texts::kDeleteAllTitle,
                                         platform::MsgButtons::YesNo, platform::MsgAnswer::Yes);
    if (answer == platform::MsgAnswer::Yes)
        List1->Clear();
}

void Main::List1_DblClick() { platform::OpenWithAssociatedApp(this, List1->Text()); }

void Main::List1_OLEDragDrop(const QStringList&) {}
