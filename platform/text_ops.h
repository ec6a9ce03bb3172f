// The text operations the list commands, the importer and the readers of escaped text rely on.
#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// Removes spaces, and only spaces (no tabs or other white space), at both ends.
QString TrimSpaces(const QString& text);
QStringView TrimSpaces(QStringView text);
// Lower-case conversion.
QString LowerCase(const QString& text);

// The value of a hexadecimal digit of either case, or -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

} // namespace platform
