// The playlist file format (M3U) in one place: which files are playlists and which name a saved
// one gets, how a file's bytes become text and an entry's text becomes a line, what a line
// names, and which names a line can hold. The importer, saving, sending and the fuzz target use
// it; file channel 1 carries the bytes and splits the text into lines (CR LF and CR end a line,
// and on POSIX builds an LF alone; platform/file_channel.h).
//
// Text (POSIX builds): a leading UTF-8 byte-order mark is removed; a file that is valid UTF-8 as
// a whole is UTF-8; any other file is decoded line by line, each line as UTF-8 where it is valid
// and as code page 932 otherwise, so one stray byte garbles its own line only. Windows builds
// use the system's ANSI code page.
//
// Lines: trimmed of spaces, "#" lines are comments and blank lines name nothing; absolute entries
// are taken unchanged; on POSIX builds a file URL is the local path it names and a line that
// starts with another "scheme://" is an absolute entry; every other line is completed with the
// playlist's folder, whatever its length. In an extended playlist ("#EXTM3U" first) a relative
// line that is a percent-encoded URL reference, as VLC writes for the files beside it, is
// decoded first; plain names are never decoded.
//
// Writing: each entry as it is, followed by CR LF, in UTF-8 on POSIX builds (the system's ANSI
// code page on Windows builds); nothing else, so an empty list gives an empty file.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace m3u {

// True for the extensions (lower case, as the drop works them out) the importer reads: "m3u",
// and "m3u8", which Linux players write by default.
bool IsPlaylistExtension(const QString& extension);

// The extension a saved playlist gets.
inline constexpr char16_t kSaveExtension[] = u".m3u";
// The name the list is saved under: the chosen name with ".m3u" appended unless it ends in
// exactly ".m3u" (case-sensitive: "list.M3U" becomes "list.M3U.m3u").
QString WithPlaylistExtension(const QString& name);

// A playlist file's bytes as text. CR and LF bytes stay CR and LF characters.
QString DecodeText(const QByteArray& bytes);
// One entry as the bytes of its line, the line end included.
QByteArray EncodeLine(const QString& entry);

// A trimmed line that is a comment.
bool IsComment(QStringView line);
// What a trimmed line that is no comment names: its absolute entry, else its relative name
// (RelativeNameOfLine) behind the playlist's folder; nothing for a blank line. `extended`: the
// playlist's first line is the extended header.
std::optional<QString> EntryOfLine(QStringView line, const QString& folder, bool extended);

// The entry of a trimmed line that is no comment when it is absolute: the line itself, or for a
// local file URL the path it names, percent-decoded. Nothing for a relative line.
std::optional<QString> AbsoluteEntryOfLine(QStringView line);

// Whether a playlist's first line, trimmed, marks an extended playlist: "#EXTM3U".
bool IsExtendedHeader(QStringView line);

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

} // namespace m3u
