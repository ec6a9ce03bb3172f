// SavePlaylist, the shared save procedure, and the writing of the list as a playlist file that
// saving and sending share.
#pragma once

#include "platform/file_channel.h"

#include <QString>
#include <functional>

class PlaylistModel;
class MainHost;

// Shows the save dialog and writes the main window's list to the chosen file.
// A cancelled dialog changes nothing. A successful save sets ListModified to 0 and ends the
// program when ExitAfterSave is set. A save that cannot be written is reported in a message box;
// the file that was there stays as it was and ListModified keeps its value.
void SavePlaylist(MainHost& host);

// Why a playlist file could not be written.
struct WriteFailure {
    QString path;   // the file, as it was to be written
    QString reason; // in Japanese, for the user
    QString detail; // the system's own words, when it gave any
};

// Writes every entry of the list, in list order, as the playlist format writes them
// (core/playlist/m3u_format.h), to the file through the channel. The channel is closed
// first. The file is replaced only once everything was written and is on disk; a target that is
// not a regular file is refused. `links` says whether a link at the path is followed (a file the
// user chose) or replaced by the file (the send file). On failure the channel is left closed, the
// target as it was, the failure is described with the reason the system gave, and false is given.
bool WritePlaylistFile(platform::FileChannel& channel, const PlaylistModel& list, const QString& path,
                       WriteFailure& failure,
                       platform::FileChannel::Links links = platform::FileChannel::Links::Follow);

// Tests make a playlist's writes fail as a full disk would: the hook is asked before each write
// and before the commit; a non-empty answer is the failure's reason.
using WriteFaultHook = std::function<QString(const QString& path)>;
void SetWriteFaultHook(WriteFaultHook hook);

// The reason with the system's words, for a message box.
QString DescribeWriteFailure(const WriteFailure& failure);
