// Main's list commands: delete the selected entries, delete all, open the current entry, drops.
#include "ui/main_window.h"

#include "core/drop/drop_processing.h"
#include "platform/desktop.h"
#include "resources/texts.h"
#include "ui/list_box.h"

#include <QDragEnterEvent>
#include <QDropEvent>

void Main::Del_One_Click() {
    List1->RemoveSelected();
}

void Main::dell_all_Click() {
    // Asked also when the list is already empty.
    const auto answer = platform::MsgBox(this, texts::kDeleteAllQuestion, texts::kDeleteAllTitle,
                                         platform::MsgButtons::YesNo, platform::MsgAnswer::Yes);
    if (answer == platform::MsgAnswer::Yes)
        List1->Clear();
}

// The current entry, possibly empty, as the list holds it; the open operation resolves it.
void Main::List1_DblClick() {
    platform::OpenWithAssociatedApp(this, List1->Text());
}

void Main::List1_OLEDragDrop(const platform::DroppedFiles& paths) {
    OLEDragDrop(*this, paths);
}

void Main::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(ListBox::TakenDropAction(event));
    event->accept();
}

void Main::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(ListBox::TakenDropAction(event));
    event->accept();
}

void Main::dropEvent(QDropEvent* event) {
    event->setDropAction(ListBox::TakenDropAction(event));
    event->accept();
}
