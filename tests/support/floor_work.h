// The least honest work of a drop, done with plain C++ and Qt: the floor that the benchmark and
// the e2e on-screen floor time Lystrel against. A playlist's bytes decoded at once and split at
// CR LF, CR or LF, each line a string of its own (a relative one with the playlist's folder in
// front); a uri-list's lines split off, "file://" taken
// away, percent-decoded into one reused buffer and each path decoded from UTF-8. Both keep their
// strings in space reserved beforehand.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <vector>

namespace floorwork {

// With a folder, a line that does not begin with "/" is kept with the folder in front of it.
inline QString InFolder(const QString& folder, const QChar* line, qsizetype length) {
    QString entry;
    entry.reserve(folder.size() + length);
    return entry.append(folder).append(line, length);
}

inline std::vector<QString> LinesOf(const QByteArray& bytes, size_t reserved,
                                    const QString& folder = QString()) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    std::vector<QString> lines;
    lines.reserve(reserved);
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const QChar* start = begin;
    for (const QChar* c = begin; c != end; ++c) {
        if (*c == u'\r' || *c == u'\n') {
            if (!folder.isEmpty() && c != start && *start != u'/')
                lines.push_back(InFolder(folder, start, c - start));
            else
                lines.emplace_back(start, c - start);
            if (*c == u'\r' && c + 1 != end && c[1] == u'\n')
                ++c;
            start = c + 1;
        }
    }
    if (start != end && !folder.isEmpty() && *start != u'/')
        lines.push_back(InFolder(folder, start, end - start));
    else if (start != end)
        lines.emplace_back(start, end - start);
    return lines;
}

inline std::vector<QString> PathsOf(const QByteArray& list, size_t reserved) {
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::vector<QString> paths;
    paths.reserve(reserved);
    std::vector<char> buffer(4096);
    constexpr QByteArrayView scheme("file://");
    const char* c = list.constData();
    const char* const end = c + list.size();
    while (c != end) {
        const char* lineEnd = c;
        while (lineEnd != end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        if (QByteArrayView(c, lineEnd - c).startsWith(scheme)) {
            if (size_t(lineEnd - c) > buffer.size())
                buffer.resize(size_t(lineEnd - c));
            char* out = buffer.data();
            for (const char* p = c + scheme.size(); p != lineEnd; ++p) {
                int high, low;
                if (*p == '%' && lineEnd - p >= 3 && (high = hex(p[1])) >= 0 && (low = hex(p[2])) >= 0) {
                    *out++ = char(high * 16 + low);
                    p += 2;
                } else {
                    *out++ = *p;
                }
            }
            paths.push_back(QString::fromUtf8(buffer.data(), out - buffer.data()));
        }
        c = lineEnd;
        while (c != end && (*c == '\r' || *c == '\n'))
            ++c;
    }
    return paths;
}

} // namespace floorwork
