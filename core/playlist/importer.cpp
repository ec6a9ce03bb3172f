// The importer: a counting pass, then a reading pass that appends the entries.
#include "core/playlist/importer.h"

#include "core/list/playlist_model.h"
#include "core/main_host.h"
#include "core/playlist/m3u_format.h"
#include "core/shared.h"
#include "platform/file_channel.h"
#include "platform/text_ops.h"

#include <optional>

namespace {

void openOrFail(platform::FileChannel& channel, const QString& path) {
    if (!channel.OpenForInput(path, m3u::DecodeText))
        throw ImportFailure("playlist cannot be opened: " + channel.ErrorString().toStdString());
}

void appendSelected(PlaylistModel& list, QString entry) {
    list.AddItem(std::move(entry));
    list.SetSelected(list.ListCount() - 1, true);
}

} // namespace

bool ImportPlaylist(SharedState& shared, const QString& path, PlaylistModel& list, ProgressView& progress) {
    platform::FileChannel& channel = shared.channel1;
    platform::EventPump& pump = shared.pump;
    progress.Show();
    openOrFail(channel, path);
    shared.ListModified = kTrue;

    // Counting pass: every line, comments and blank lines included. The count is a 16-bit
    // number: a playlist of more lines fails here, before anything of it is appended.
    int lineCount = 0;
    for (;;) {
        pump.Pump();
        if (channel.Eof())
            break;
        channel.SkipLine();
        if (lineCount == kMaxListEntries)
            throw ImportFailure("playlist has more than 32767 lines");
        ++lineCount;
    }
    if (lineCount != 0)
        progress.SetMax(float(lineCount));

    // Closed, then opened and read again.
    channel.Close();
    openOrFail(channel, path);

    // Relative lines are completed with the playlist's folder, whatever their length.
    const QString folder = m3u::PlaylistFolder(path);

    // Reading pass. ImportCancelled is looked at before each line is read.
    QStringView line;         // into the channel's text: an entry is made once, as the list keeps it
    qint64 percentShown = -1; // the label's text is made only when its whole number changes
    // "#EXTM3U" first: relative lines may be percent-encoded, decided at the first such line.
    m3u::EscapedNames escaped = m3u::EscapedNames::Kept;
    for (bool first = true;; first = false) {
        if (shared.ImportCancelled == kTrue)
            break;
        if (list.ListCount() >= kMaxListEntries)
            return false;
        if (!channel.LineInput(line))
            throw ImportFailure("read past the end of the playlist");
        line = platform::TrimSpaces(line); // only spaces: tabs belong to the entry
        if (first)
            escaped = m3u::EscapedNamesAfterFirstLine(line);
        if (!m3u::IsComment(line)) {
            std::optional<QString> entry = m3u::EntryOfLine(line, folder, escaped);
            if (entry) { // events pumped once before each entry, so that 中止 is seen
                pump.Pump();
                appendSelected(list, std::move(*entry));
            }
            // The label shows the share read before this line; the bar then advances.
            if (lineCount == 0) // the file changed between the passes: no share can be shown
                throw ImportFailure("playlist changed while it was read");
            const float value = progress.Value();
            const qint64 percent = qint64(value / float(lineCount) * 100.0f); // fraction cut off
            if (percent != percentShown) {
                progress.SetPercText(QString::number(percent) + QLatin1Char('%'));
                percentShown = percent;
            }
            progress.SetValue(value + 1.0f);
        }
        if (channel.Eof())
            break;
    }
    channel.Close();
    return true;
}
