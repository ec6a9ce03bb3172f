// SavePlaylist, the shared save procedure, and the writing of the list as a playlist file that
// saving and sending share.
#pragma once

#include "platform/file_channel.h"

#include <QString>

class ListBox;
class MainHost;

// Shows the save dialog and writes the list of the running main window to the chosen file.
// A cancelled dialog changes nothing. A successful save sets ListModified to 0 and ends the
// program when ExitAfterSave is set. A save that cannot be written is reported in a message box;
// the file that was there stays as it was and ListModified keeps its value.
void SavePlaylist();
void SavePlaylist(MainHost& host);

// The name the list is saved under: the chosen name with ".m3u" appended unless it ends in
// exactly ".m3u" (case-sensitive: "list.M3U" becomes "list.M3U.m3u").
QString WithPlaylistExtension(const QString& name);

// Why a playlist file could not be written.
struct WriteFailure {
    QString path;   // the file, as it was to be written
    QString reason; // in Japanese, for the user
    QString detail; // the system's own words, when it gave any
};

// Writes every entry of the list, in list order, each followed by CR LF, to the file through the
// channel; nothing else is written, so an empty list gives an empty file. The channel is closed
// first. The file is replaced only once everything was written and is on disk; a target that is
// not a regular file is refused. `links` says whether a link at the path is followed (a file the
// user chose) or replaced by the file (the send file). On failure the channel is left closed, the
// target as it was, the failure is described with the reason the system gave, and false is given.
bool WritePlaylistFile(platform::FileChannel& channel, const ListBox& list, const QString& path,
                       WriteFailure& failure,
                       platform::FileChannel::Links links = platform::FileChannel::Links::Follow);

// The reason with the system's words, for a message box.
QString DescribeWriteFailure(const WriteFailure& failure);
