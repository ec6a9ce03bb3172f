// The display tick of Main: caption marker, entry count, title strip and the send button.
#include "ui/main_window.h"

#include "core/shared.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "resources/texts.h"
#include "ui/list_box.h"
#include "ui/title_strip.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The title strip's search for the file name pumps events for each character up to this length.
// No file name is longer than 255 characters (NAME_MAX bytes on POSIX, 255 UTF-16 units on
// Windows), so a walk that goes further is in one line of a broken playlist; with 4096 pumps a
// tick, each a visit to the window system, the idle program took 7 % of a core.
constexpr int kPumpedCharacters = 256;

bool sameEntry(const QString& a, const QString& b) {
    // Entries are never edited in place: the same characters are the same entry.
    return a.constData() == b.constData() && a.size() == b.size();
}
} // namespace

const Main::LongNameScan& Main::scanLongName(const QString& entry) {
    if (longName_.entry.isNull() || !sameEntry(longName_.entry, entry)) {
        // Far beyond any file name's length (one line of a broken playlist): the rest is searched
        // without pumping, from the end, once for this entry.
        const qsizetype last = entry.size() - kPumpedCharacters - 1; // the walk checked the rest
        longName_.entry = entry;
        longName_.separator =
            last >= 0 ? QStringView(entry).left(last + 1).lastIndexOf(platform::FolderSeparator()) : -1;
        longName_.name = longName_.separator >= 0 ? entry.mid(longName_.separator + 1) : QString();
    }
    return longName_;
}

void Main::Timer1_Timer() {
    if (shared_.ListModified == kTrue)
        setWindowTitle(texts::kAppTitleModified);
    else if (shared_.ListModified == kFalse)
        setWindowTitle(texts::kAppTitle);

    // The entry is read where the list keeps it: a reference, re-read after every pump, since a
    // handler run by the pump may change the list.
    const QString* current = &List1->CurrentEntry();
    const int n = int(current->size());
    if (!sameEntry(longName_.entry, *current))
        longName_ = LongNameScan(); // a long entry that is no longer current is let go

    // Find where the file name begins: k characters from the right. A position past the end of
    // an entry changed by a pump is no separator.
    int k = 1;
    bool longName = false;
    for (; k <= n; ++k) {
        if (k > kPumpedCharacters) {
            const LongNameScan& scan = scanLongName(*current);
            k = scan.separator >= 0 ? int(current->size() - scan.separator - 1) : n + 1;
            longName = scan.separator >= 0;
            break;
        }
        Timer1->stop();
        shared_.pump.Pump();
        current = &List1->CurrentEntry();
        if (k <= current->size() && platform::IsFolderSeparator(current->at(current->size() - k))) {
            k = k - 1;
            break;
        }
    }

    const int count = List1->ListCount();
    if (count != shownCount_) {
        SetCountCaption(QString::number(count));
        shownCount_ = count;
    }
    Pic->Cls();
    current = &List1->CurrentEntry();
    // The last k characters; for a long name, the copy made once for this entry.
    if (longName && sameEntry(longName_.entry, *current) && longName_.name.size() == k)
        Pic->Print(longName_.name);
    else
        Pic->Print(current->right(k));
    Timer1->start();
    Command1->setEnabled(count >= 1);
}
