#include "platform/paths.h"

#include <QFileInfo>

namespace platform {

QChar FolderSeparator() {
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

bool IsFolderSeparator(QChar c) {
    return c == FolderSeparator();
}

bool IsAbsoluteEntry(QStringView entry) {
    if (entry.size() >= 3 && entry.at(1) == QLatin1Char(':') && entry.at(2) == QLatin1Char('\\'))
        return true;
    if (entry.size() >= 2 && entry.at(0) == QLatin1Char('\\') && entry.at(1) == QLatin1Char('\\'))
        return true; // two backslashes, compared here rather than by a call for every line read
#ifndef Q_OS_WIN
    if (entry.startsWith(QLatin1Char('/')))
        return true;
#endif
    return false;
}

bool NameExists(const QString& path) {
    return QFileInfo::exists(path);
}

} // namespace platform
