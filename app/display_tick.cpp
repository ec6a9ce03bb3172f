// The display tick of Main: caption marker, entry count, title strip and the send button.
#include "app/main_window.h"

#include "app/title_strip.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "playlist/list_box.h"
#include "playlist/shared.h"
#include "resources/texts.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The title strip's search for the file name pumps events for each character up to this length.
constexpr int kPumpedCharacters = 4096;
} // namespace

void Main::Timer1_Timer() {
    if (ListModified == kTrue)
        setWindowTitle(texts::kAppTitleModified);
    else if (ListModified == kFalse)
        setWindowTitle(texts::kAppTitle);

    QString current = List1->Text();
    const int n = int(current.size());

    // Find where the file name begins: k characters from the right. The list may change during a
    // pump, so the entry is read again after each; a position past its end is no separator.
    int k = 1;
    for (; k <= n; ++k) {
        if (k > kPumpedCharacters) {
            // Far beyond any file name's length (one line of a broken playlist): the rest is
            // searched without pumping, so that a tick never takes minutes.
            qsizetype at = current.size() - k;
            while (at >= 0 && !platform::IsFolderSeparator(current.at(at)))
                --at;
            k = at >= 0 ? int(current.size() - at - 1) : n + 1;
            break;
        }
        Timer1->stop();
        platform::DoEvents();
        current = List1->Text();
        if (k <= current.size() && platform::IsFolderSeparator(current.at(current.size() - k))) {
            k = k - 1;
            break;
        }
    }

    SetCountCaption(QString::number(List1->ListCount()));
    Pic->Cls();
    current = List1->Text();
    Pic->Print(current.right(k));
    Timer1->start();
    Command1->setEnabled(List1->ListCount() >= 1);
}
