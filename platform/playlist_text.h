// The playlist file format's reading rules in one place: which dropped files are playlists, how
// a file's bytes become text, what a line names, and which names a line can hold.
//
// Text (POSIX builds): a leading UTF-8 byte-order mark is removed; a file that is valid UTF-8 as
// a whole is UTF-8; any other file is decoded line by line, each line as UTF-8 where it is valid
// and as code page 932 otherwise, so one stray byte garbles its own line only. Windows builds
// use the system's ANSI code page.
//
// Lines: "#" lines are comments; absolute entries are taken unchanged; on POSIX builds a file URL
// is the local path it names and a line that starts with another "scheme://" is an absolute
// entry; every other line is completed with the playlist's folder. In an extended playlist
// ("#EXTM3U" first) a relative line that is a percent-encoded URL reference, as VLC writes for the
// files beside it, is decoded first; plain names are never decoded.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// True for the extensions (lower case, as the drop works them out) the importer reads: "m3u",
// and "m3u8", which Linux players write by default.
bool IsPlaylistExtension(const QString& extension);

// A playlist file's bytes as text. CR and LF bytes stay CR and LF characters.
QString DecodePlaylistText(const QByteArray& bytes);

// The entry of a trimmed line that is no comment when it is absolute: the line itself, or for a
// local file URL the path it names, percent-decoded. Nothing for a relative line.
std::optional<QString> AbsoluteEntryOfLine(const QString& line);

// Whether a playlist's first line, trimmed, marks an extended playlist: "#EXTM3U".
bool IsExtendedHeader(const QString& line);

// The name a trimmed relative line gives, to be completed with the playlist's folder: the line
// itself, or on POSIX builds, in an extended playlist, a line made only of URL characters with
// at least one percent escape ("01%20tone%20A.wav") decoded ("01 tone A.wav"), unless the
// decoded bytes are no name a line can hold.
QString RelativeNameOfLine(const QString& line, bool extended);

// The folder a relative line is completed with: the playlist's path up to and including its last
// folder separator (empty when it has none).
QString PlaylistFolder(const QString& playlistPath);

// Whether one playlist line can hold `name` so that reading it back gives the same name: no CR,
// no LF, and text that converts to the file's encoding and back unchanged (no lone surrogate).
bool LineCanHold(const QString& name);

} // namespace platform
