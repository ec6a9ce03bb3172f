// ImportPlaylist: reads a dropped playlist file into the list, with the progress window.
//
// Playlist files hold one entry per line. Lines are trimmed of spaces; "#" lines are comments;
// blank lines are skipped; absolute entries (and the local paths that file URL lines name) are
// taken as they are; relative ones get the playlist's folder in front, whatever their length
// (core/playlist/m3u_format.h holds the format's rules).
#pragma once

#include <QString>
#include <stdexcept>

class PlaylistModel;
class ProgressView;
class SharedState;

// A failure of the importer. It is not caught here: it ends the whole drop in the failure
// handler of drop processing.
class ImportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the playlist at `path` (as the drop gave it) on the shared state's file channel 1,
// appending and selecting its entries. True when it was read to its end or stopped by Abort
// (ImportCancelled); false when the list was found full before a line was read (file channel 1
// then stays open). Throws
// ImportFailure when the playlist cannot be opened, is no playlist's text (it holds a NUL), is
// empty, or has more than 32767 lines.
bool ImportPlaylist(SharedState& shared, const QString& path, PlaylistModel& list, ProgressView& progress);
