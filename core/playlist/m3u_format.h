// The playlist file format (M3U) in one place: which files are playlists and which name a saved
// one gets, how a file's bytes become text and an entry's text becomes a line, what a line
// names, and which names a line can hold. The importer, saving, sending and the fuzz target use
// it; file channel 1 carries the bytes, and its line reader splits the text into lines (CR LF
// and CR end a line, and on POSIX builds an LF alone; platform/line_reader.h).
//
// Text (POSIX builds): a leading UTF-8 byte-order mark is removed; a leading FF FE or FE FF marks
// UTF-16 (little or big endian, what Windows Notepad saves as "Unicode"), decoded as such; a file
// that is valid UTF-8 as a whole is UTF-8; any other file is decoded line by line, each line as
// UTF-8 where it is valid and as code page 932 otherwise, so one stray byte garbles its own line
// only. A file whose text holds a NUL is no playlist: no name can hold one. Windows builds use the
// system's ANSI code page.
//
// Lines: trimmed of spaces, "#" lines are comments and blank lines name nothing; absolute entries
// are taken unchanged; on POSIX builds a file URL is the local path it names and a line that
// starts with another "scheme://" is an absolute entry; every other line is completed with the
// playlist's folder, whatever its length. In an extended playlist ("#EXTM3U" first) a relative
// line that is a percent-encoded URL reference, as VLC writes for the files beside it, is
// decoded first, unless the playlist's first such line names a file beside it as it is written
// ("x%20y.wav" may be a real name); plain names are never decoded.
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
bool IsPlaylistExtension(QStringView extension);

// The extension a saved playlist gets.
inline constexpr char16_t kSaveExtension[] = u".m3u";
// The name the list is saved under: the chosen name with ".m3u" appended unless it ends in
// exactly ".m3u" (case-sensitive: "list.M3U" becomes "list.M3U.m3u").
QString WithPlaylistExtension(const QString& name);

// A playlist file's bytes as text; nothing when the text holds a NUL (POSIX builds), which no
// path can hold and which an entry would carry into every file it is saved to. CR and LF bytes
// stay CR and LF characters (in UTF-16, the CR and LF characters).
std::optional<QString> DecodeText(const QByteArray& bytes);
// One entry as the bytes of its line, the line end included.
QByteArray EncodeLine(const QString& entry);

// A trimmed line that is a comment.
bool IsComment(QStringView line);

// How one playlist's percent-encoded relative lines are read, carried from line to line by its
// reader. Decided once per playlist, at its first such line: a file beside the playlist named
// exactly as that line is written keeps every line of the playlist as written.
enum class EscapedNames {
    Kept,      // not an extended playlist, or its first such line names a file as written
    Undecided, // an extended playlist before its first such line
    Decoded,   // an extended playlist whose first such line names no file as written
};
// What a playlist's first line, trimmed, makes of its escaped lines: Undecided after "#EXTM3U",
// else Kept.
EscapedNames EscapedNamesAfterFirstLine(QStringView firstLine);

// What a trimmed line that is no comment names: its absolute entry, else its relative name
// (RelativeNameOfLine) behind the playlist's folder; nothing for a blank line. `escaped` is the
// playlist's state, decided here at its first escaped relative line (one look at the file
// system for the playlist).
std::optional<QString> EntryOfLine(QStringView line, const QString& folder, EscapedNames& escaped);

// The entry of a trimmed line that is no comment when it is absolute: the line itself, or for a
// local file URL the path it names, percent-decoded. Nothing for a relative line.
std::optional<QString> AbsoluteEntryOfLine(QStringView line);

// The name a trimmed relative line gives, to be completed with the playlist's folder: the line
// itself, or on POSIX builds, while `escaped` is not Kept, a line made only of URL characters
// with at least one percent escape ("01%20tone%20A.wav") decoded ("01 tone A.wav"), unless the
// decoded bytes are no name a line can hold. At the first line that would be decoded an
// Undecided playlist is decided: Kept when `folder` holds a file named as the line is written.
QString RelativeNameOfLine(const QString& line, const QString& folder, EscapedNames& escaped);

// The folder a relative line is completed with: the playlist's path up to and including its last
// folder separator (empty when it has none).
QString PlaylistFolder(const QString& playlistPath);

// Whether one playlist line can hold `name` so that reading it back gives the same name: no CR,
// no LF, no NUL (the system cuts a name there, and a playlist holding one is refused), and text
// that converts to the file's encoding and back unchanged (no lone surrogate).
bool LineCanHold(const QString& name);

} // namespace m3u
