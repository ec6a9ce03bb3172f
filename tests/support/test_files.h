// Files in tests: whole files read and written in one call, playlist lines made by number, a text
// as UTF-16 with its mark, the names in a folder, and whether permission bits hold for this
// process (root ignores them).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringList>

namespace testfiles {

// The file's bytes; "<unreadable>" when it cannot be opened (so that it never equals content).
QByteArray ReadAll(const QString& path);
// Replaces the file with `bytes`; true when all of them were written.
bool WriteAll(const QString& path, const QByteArray& bytes);
// `count` lines, each `pattern` with its number (from 0) for %1, in UTF-8 and `end` after each.
QByteArray NumberedLines(int count, const QString& pattern, const char* end = "\r\n");
// A text as UTF-16 with its byte-order mark, as Windows Notepad saves "Unicode".
QByteArray Utf16WithMark(QStringConverter::Encoding encoding, const QString& text);
// The names with "%D/" standing for `folder` and a separator, as the data tables write paths.
QStringList InFolder(const QStringList& names, const QString& folder);
// Every name in the folder, hidden ones included, sorted.
QStringList NamesIn(const QString& folder);
// Root reads and writes files whatever their permissions.
bool RunningAsRoot();

} // namespace testfiles
