// The text operations the list commands and the importer rely on.
#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// Removes spaces, and only spaces (no tabs or other white space), at both ends.
QString TrimSpaces(const QString& text);
// Lower-case conversion.
QString LowerCase(const QString& text);
// Pattern match in which "*" stands for any run of characters (none included); every other
// character stands for itself, compared exactly (case-sensitive).
bool MatchesPattern(QStringView text, QStringView pattern);

} // namespace platform
