// The folder separator, absolute entries and whether a name is taken: the one place that knows
// the platform's path forms.
#pragma once

#include <QChar>
#include <QString>

namespace platform {

// "\" on Windows, "/" elsewhere.
QChar FolderSeparator();
bool IsFolderSeparator(QChar c);

// An entry is absolute when its characters 2 and 3 are ":\" or it begins with "\\" (Windows
// forms, kept on every build so playlists written on Windows stay as they were), or, on a POSIX
// build, when it begins with "/".
bool IsAbsoluteEntry(QStringView entry);

// Whether a file or a folder is at `path` (links followed).
bool NameExists(const QString& path);

} // namespace platform
