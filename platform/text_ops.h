// The text operations the list commands and the importer rely on.
#pragma once

#include <QString>

namespace platform {

// Removes spaces, and only spaces (no tabs or other white space), at both ends.
QString TrimSpaces(const QString& text);
// Lower-case conversion.
QString LowerCase(const QString& text);

} // namespace platform
