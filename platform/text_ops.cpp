// Trim and lower case.
#include "platform/text_ops.h"

namespace platform {

QString TrimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

QString LowerCase(const QString& text) {
    return text.toLower();
}

} // namespace platform
