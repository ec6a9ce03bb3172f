// ImportPlaylist: reads a dropped playlist file into the list, with the progress window.
//
// Playlist files hold one entry per line. Lines are trimmed of spaces; "#" lines are comments;
// absolute entries are taken as they are; relative ones get the playlist's folder in front when
// they are at least as long as the playlist's file name plus one (the folder search), and are
// skipped otherwise, as blank lines are.
#pragma once

#include <QString>
#include <stdexcept>

class ListBox;
class ProgressView;

// A failure of the importer. It is not caught here: it ends the whole drop in the failure
// handler of drop processing.
class ImportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the playlist at `path` (as the drop gave it) on file channel 1, appending and selecting
// its entries. True when it was read to its end or stopped by Abort (ImportCancelled); false when
// the list was found full before a line was read (file channel 1 then stays open). Throws
// ImportFailure when the playlist cannot be opened, is empty, or has more than 32767 lines.
bool ImportPlaylist(const QString& path, ListBox& list, ProgressView& progress);

// The folder search: the length of the folder part of `playlistPath` (up to and including the
// separator in front of its file name) that a relative line of `lineLength` characters is
// completed with, or -1 when the line is too short to be completed. Pumps events once for every
// suffix length tried.
qsizetype FolderSearch(const QString& playlistPath, qsizetype lineLength);
