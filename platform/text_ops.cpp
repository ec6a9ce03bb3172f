// Trim and lower case.
#include "platform/text_ops.h"

namespace platform {

QString TrimSpaces(const QString& text) {
    const QStringView trimmed = TrimSpaces(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView TrimSpaces(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString LowerCase(const QString& text) {
    return text.toLower();
}

} // namespace platform
