// Drop processing: the busy state, the selection, the walk over the dropped paths, the list-full
// stop and the one failure handler.
#include "core/drop/drop_processing.h"

#include "core/list/playlist_model.h"
#include "core/main_host.h"
#include "core/playlist/importer.h"
#include "core/playlist/m3u_format.h"
#include "core/shared.h"
#include "core/store/store.h"
#include "platform/desktop.h"
#include "platform/file_channel.h"
#include "platform/text_ops.h"
#include "resources/texts.h"

namespace {

enum class DropEnd { Normal, ListFull, Failure };

// The dropped files whose names a playlist line cannot hold, in their order.
using RefusedNames = QStringList;

// A name that would go into the list (or be read as a playlist) as a line of a playlist: false
// for a name with CR or LF (it would come back as two entries), with NUL (the system cuts the
// name there: "secret.txt%00.m3u" would read secret.txt) or with bytes that are not UTF-8 (the
// text would name no file).
bool nameFitsALine(const platform::DroppedFile& file) {
    return !file.bytesNotUtf8 && m3u::LineCanHold(file.path);
}

DropEnd walkDrop(MainHost& host, const platform::DroppedFiles& paths, RefusedNames& refused) {
    PlaylistModel& list = host.List();
    SharedState& shared = host.Shared();

    // Busy state.
    host.SetBusyControlsEnabled(false);
    shared.ListModified = kTrue;
    shared.ImportCancelled = kFalse;
    host.SetTimerEnabled(false);

    // The selected flags stay with the entries until the end of the drop, and the rows reach
    // the view in batches: before each playlist, before every full pump (whose handlers could
    // show or read the list) and on every way out of the drop.
    list.BeginSelectionBatch();
    const platform::EventPump::BeforeFullPump flushRows(shared.pump, [&list] { list.FlushRows(); });
    const int count = list.ListCount();
    for (int i = 0; i < count; ++i) {
        shared.pump.Pump();
        list.SetSelected(i, false);
    }

    if (paths.size() > kMaxDropPaths)
        return DropEnd::Failure;

    const QString space = QStringLiteral(" ");
    for (const platform::DroppedFile& file : paths) {
        const QString& path = file.path;
        ProgressView& progress = host.Progress();
        progress.Reset(); // the first one loads the progress window, which hides the main window
        QString lowered;
        const QStringView extension = PathExtension(path, lowered);
        // Looked at only for a path that is read or appended, and named once.
        bool fits = true;
        auto fitsALine = [&] {
            if (fits && !nameFitsALine(file)) {
                fits = false;
                refused.append(path);
            }
            return fits;
        };
        if (m3u::IsPlaylistExtension(extension) && fitsALine()) {
            list.FlushRows();
            if (!ImportPlaylist(shared, path, list, progress))
                return DropEnd::ListFull;
        }
        const QString extensions = settings::Read(shared.settings, settings::key::ExTextForDrop);
        if (IsListedExtension(shared.pump, extensions, extension, space) == kFalse)
            continue;
        // A refused name is not appended: a full list is no reason to stop for it.
        if (!fitsALine())
            continue;
        if (list.ListCount() >= kMaxListEntries)
            return DropEnd::ListFull;
        list.AddItem(path);
        list.SetSelected(list.ListCount() - 1, true);
        shared.ListModified = kTrue;
    }
    return DropEnd::Normal;
}

// The names as the message shows them: one a line, so a CR or LF in a name is shown as "↵"
// (the control pictures U+240D and U+240A are in none of the fonts the program installs), and a
// NUL, which a label would cut the name at, as U+FFFD, as bytes that are not UTF-8 are already.
QString refusedNamesText(const RefusedNames& refused) {
    constexpr int kNamesShown = 10;
    QString text = texts::kRefusedNamesMessage;
    for (int i = 0; i < refused.size() && i < kNamesShown; ++i) {
        QString name = refused.at(i);
        name.replace(QLatin1Char('\r'), QChar(0x21B5)).replace(QLatin1Char('\n'), QChar(0x21B5));
        name.replace(QChar(u'\0'), QChar::ReplacementCharacter);
        text += QLatin1Char('\n') + name;
    }
    if (refused.size() > kNamesShown)
        text += QLatin1Char('\n') + texts::kRefusedNamesMore.arg(refused.size() - kNamesShown);
    return text;
}

void processDrop(MainHost& host, const platform::DroppedFiles& paths) {
    DropEnd end = DropEnd::Failure;
    RefusedNames refused;
    try {
        end = walkDrop(host, paths, refused);
    } catch (...) {
        // Every failure of the drop, the importer's included, ends here.
        end = DropEnd::Failure;
    }
    // The message is shown over a list that holds every entry appended so far.
    host.List().FlushRows();
    if (end == DropEnd::ListFull)
        platform::MsgBox(host.Window(), texts::kListFullMessage, texts::kListFullTitle);
    else if (end == DropEnd::Failure)
        platform::MsgBox(host.Window(), texts::kInvalidFileMessage, texts::kInvalidFileTitle);
    RestoreAfterDrop(host);
    if (!refused.isEmpty())
        platform::MsgBox(host.Window(), refusedNamesText(refused), texts::kRefusedNamesTitle);
}

} // namespace

void OLEDragDrop(MainHost& host, const platform::DroppedFiles& paths) {
    SharedState& shared = host.Shared();
    if (shared.dropRunning) {
        // A drop that reached the list before the running one disabled it; its turn comes next.
        shared.waitingDrops.push_back(paths);
        return;
    }
    shared.dropRunning = true;
    processDrop(host, paths);
    shared.dropRunning = false;
    if (!shared.waitingDrops.empty()) {
        platform::DroppedFiles next = std::move(shared.waitingDrops.front());
        shared.waitingDrops.pop_front();
        host.Later([&host, next] { OLEDragDrop(host, next); });
    }
}

void RestoreAfterDrop(MainHost& host) {
    host.List().EndSelectionBatch();
    host.SetTimerEnabled(true);
    host.SetBusyControlsEnabled(true);
    host.ShowWindow();
    host.Progress().Unload();
    platform::FileChannel& channel = host.Shared().channel1;
    if (channel.mode() == platform::FileChannel::Mode::Output)
        channel.Abandon(); // a save that failed half-way: its target stays as it was
    else
        channel.Close();
}

QStringView PathExtension(const QString& path, QString& lowered) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype k = dot < 0 ? path.size() : path.size() - dot - 1;
    const QStringView extension = platform::TrimSpaces(QStringView(path)).right(k);
    // Most extensions are lower-case ASCII already: the full conversion only for the others.
    for (const QChar c : extension) {
        if (c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z')) {
            lowered = platform::LowerCase(extension.toString());
            return lowered;
        }
    }
    return extension;
}

qint16 IsListedExtension(platform::EventPump& pump, const QString& list, QStringView word,
                         const QString& separator) {
    qsizetype start = 0; // 0-based start of the word being read
    qsizetype characters = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        pump.Pump();
        ++characters;
        if (separator.size() == 1 && list.at(i) == separator.at(0)) {
            if (QStringView(list).mid(start, characters - 1) == word)
                return kTrue;
            start = i + 1;
            characters = 0;
        }
    }
    return kFalse;
}
