// The playlist format: extensions, decoding and encoding, line forms, names a line can hold.
#include "core/playlist/m3u_format.h"

#include "platform/paths.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LYSTREL_LINE_SSE2 1
#endif

namespace m3u {
namespace {

#ifndef Q_OS_WIN
// Code page 932, as the Windows program writes it on a Japanese system.
QStringDecoder codePage932() {
    QStringDecoder cp932("windows-31j", QStringConverter::Flag::ConvertInitialBom);
    if (!cp932.isValid())
        cp932 = QStringDecoder("Shift_JIS", QStringConverter::Flag::ConvertInitialBom);
    return cp932;
}

// One piece of bytes as code page 932. A lead byte at the very end would wait for a trail byte
// and vanish: an LF behind it (never a trail byte) makes the decoder give it out as U+001A and
// leaves the decoder with nothing pending for the next piece.
QString decodeCodePage932(QStringDecoder& cp932, QByteArrayView bytes) {
    QString decoded = cp932(bytes.toByteArray() + '\n');
    if (decoded.endsWith(QLatin1Char('\n')))
        decoded.chop(1);
    return decoded;
}

bool isUtf8(QByteArrayView bytes, QString& text) {
    // Stateless: a sequence cut off at the end counts as an error instead of being dropped.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    text = utf8(bytes);
    return !utf8.hasError();
}

// UTF-16 in the given byte order, after its mark: each pair of bytes one code unit; a surrogate
// without its other half, and a byte left over, are U+FFFD, as bytes that make no character are
// in the other encodings. Written out here: QStringDecoder copies a surrogate that makes no pair
// (a text no line of UTF-8 can hold, so an entry would not read back as saved), drops a byte
// left over when it is all there is, and takes a second mark away (checked, Qt 6.4).
QString decodeUtf16(QByteArrayView bytes, bool littleEndian) {
    QString text(bytes.size() / 2 + bytes.size() % 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t first = uchar(bytes[i]);
        const char16_t second = uchar(bytes[i + 1]);
        *out++ = littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
    }
    if (bytes.size() % 2)
        *out = QChar::ReplacementCharacter;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isSurrogate())
            continue;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

bool isSchemeCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'.';
}

// A line that begins with a URL scheme and "://". The scheme has two characters at least, so
// that a drive letter ("C://x") is never taken for one.
bool startsWithSchemeAndSlashes(QStringView line) {
    if (line.isEmpty() ||
        !((line.at(0) >= u'a' && line.at(0) <= u'z') || (line.at(0) >= u'A' && line.at(0) <= u'Z')))
        return false;
    qsizetype i = 1;
    while (i < line.size() && isSchemeCharacter(line.at(i)))
        ++i;
    return i >= 2 && line.mid(i).startsWith(u"://");
}

// The path a file URL line names: "file:///a%20b", "file://localhost/a%20b" and "file:/a%20b"
// are "/a b". A file URL of another host is kept as it is (an absolute entry, but no local
// path). So is one whose decoded path is not a name a line can hold (bytes that are not UTF-8,
// a CR, an LF or a NUL): the URL itself still names the file for the player. Nothing for a line
// that is no file URL of these forms.
std::optional<QString> entryOfFileUrl(QStringView line) {
    // Most lines are no URL: told by their first character, without the comparison call.
    if (line.isEmpty() || (line.front() != u'f' && line.front() != u'F') ||
        !line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView rest = line.mid(5);
    QStringView encodedPath;
    if (rest.startsWith(u"//")) {
        const qsizetype slash = rest.indexOf(u'/', 2);
        const QStringView host = rest.mid(2, slash < 0 ? -1 : slash - 2);
        if (slash < 0 || !(host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0))
            return line.toString();
        encodedPath = rest.mid(slash);
    } else if (rest.startsWith(u'/')) {
        encodedPath = rest;
    } else {
        return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encodedPath.toUtf8());
    QString path;
    if (!isUtf8(bytes, path) || bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0'))
        return line.toString();
    return path;
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A relative URL reference with at least one percent escape, and nothing but the characters a
// URL path holds unescaped: what VLC writes for a file beside its playlist ("01%20tone%20A.wav").
// A name with a space, a "#", a "?", a backslash, a character beyond ASCII or a "%" that starts
// no escape is a plain name ("100% pure.wav"), never one of these.
bool isEscapedUrlReference(QStringView line) {
    bool escaped = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'%') {
            if (i + 2 >= line.size() || !isHexDigit(line.at(i + 1)) || !isHexDigit(line.at(i + 2)))
                return false;
            escaped = true;
            i += 2;
        } else if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                     QStringView(u"-._~!$&'()*+,;=:@/").contains(c))) {
            return false;
        }
    }
    return escaped;
}
#endif

} // namespace

bool IsPlaylistExtension(QStringView extension) {
    return extension == QLatin1String("m3u") || extension == QLatin1String("m3u8");
}

std::optional<QString> DecodeText(const QByteArray& bytes) {
#ifdef Q_OS_WIN
    QStringDecoder ansi(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
    return ansi(bytes);
#else
    QByteArrayView data(bytes);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // UTF-16 by its mark. Read as bytes it gave entries full of NUL and U+001A.
        QString text = decodeUtf16(data.sliced(2), data.front() == '\xFF');
        if (text.contains(QChar(u'\0')))
            return std::nullopt;
        return text;
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3); // an encoding mark, not text
    // In UTF-8 and code page 932 alike a NUL character is a NUL byte and nothing else is.
    if (data.contains('\0'))
        return std::nullopt;
    QString text;
    if (isUtf8(data, text))
        return text;
    QStringDecoder cp932 = codePage932();
    if (!cp932.isValid())
        return text; // no code page 932 decoder at all: UTF-8 with replacement characters
    // Line by line: no byte of a code page 932 character is a CR or an LF, so the pieces between
    // them are whole characters of either encoding.
    QString result;
    result.reserve(data.size());
    QString piece;
    qsizetype start = 0;
    while (start <= data.size()) {
        qsizetype end = start;
        while (end < data.size() && data.at(end) != '\r' && data.at(end) != '\n')
            ++end;
        const QByteArrayView line = data.sliced(start, end - start);
        if (isUtf8(line, piece))
            result += piece;
        else
            result += decodeCodePage932(cp932, line);
        if (end == data.size())
            break;
        result += QLatin1Char(data.at(end));
        start = end + 1;
    }
    return result;
#endif
}

QString WithPlaylistExtension(const QString& name) {
    // Exactly the last four characters, case-sensitive, as the playlist type is named.
    const QString extension = QString::fromUtf16(kSaveExtension);
    if (name.size() >= extension.size() && name.endsWith(extension, Qt::CaseSensitive))
        return name;
    return name + extension;
}

QByteArray EncodeLine(const QString& entry) {
#ifdef Q_OS_WIN
    QStringEncoder ansi(QStringConverter::System);
    QByteArray bytes = ansi(entry);
#else
    QByteArray bytes = entry.toUtf8();
#endif
    bytes.append("\r\n", 2);
    return bytes;
}

bool IsComment(QStringView line) {
    return line.startsWith(QLatin1Char('#'));
}

EscapedNames EscapedNamesAfterFirstLine(QStringView firstLine) {
    return firstLine.startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive) ? EscapedNames::Undecided
                                                                               : EscapedNames::Kept;
}

std::optional<QString> EntryOfLine(QStringView line, const QString& folder, EscapedNames& escaped) {
    std::optional<QString> entry = AbsoluteEntryOfLine(line);
    if (entry || line.isEmpty())
        return entry;
#ifndef Q_OS_WIN
    if (escaped != EscapedNames::Kept && isEscapedUrlReference(line))
        return folder + RelativeNameOfLine(line.toString(), folder, escaped);
#else
    Q_UNUSED(escaped);
#endif
    // The folder and the line as they are, in one piece of memory made at its final size.
    QString joined(folder.size() + line.size(), Qt::Uninitialized);
    QChar* out = joined.data();
    std::copy(folder.cbegin(), folder.cend(), out);
    std::copy(line.cbegin(), line.cend(), out + folder.size());
    return joined;
}

std::optional<QString> AbsoluteEntryOfLine(QStringView line) {
    if (platform::IsAbsoluteEntry(line))
        return line.toString();
#ifndef Q_OS_WIN
    if (std::optional<QString> entry = entryOfFileUrl(line))
        return entry;
    if (startsWithSchemeAndSlashes(line))
        return line.toString();
#endif
    return std::nullopt;
}

QString RelativeNameOfLine(const QString& line, const QString& folder, EscapedNames& escaped) {
#ifndef Q_OS_WIN
    if (escaped != EscapedNames::Kept && isEscapedUrlReference(line)) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(line.toLatin1());
        QString name;
        if (isUtf8(bytes, name) && !bytes.contains('\r') && !bytes.contains('\n') && !bytes.contains('\0')) {
            // VLC escapes every line alike: the first one decides for the whole playlist.
            if (escaped == EscapedNames::Undecided)
                escaped = platform::NameExists(folder + line) ? EscapedNames::Kept : EscapedNames::Decoded;
            if (escaped == EscapedNames::Decoded)
                return name;
        }
    }
#else
    Q_UNUSED(folder);
    Q_UNUSED(escaped);
#endif
    return line;
}

QString PlaylistFolder(const QString& playlistPath) {
    for (qsizetype i = playlistPath.size(); i > 0; --i) {
        if (platform::IsFolderSeparator(playlistPath.at(i - 1)))
            return playlistPath.left(i);
    }
    return QString();
}

bool LineCanHold(const QString& name) {
    // One pass (a drop asks for every dropped name): no CR, no LF, no NUL, no surrogate but in a
    // pair.
    const char16_t* c = reinterpret_cast<const char16_t*>(name.constData());
    const char16_t* const end = c + name.size();
#ifdef LYSTREL_LINE_SSE2
    // Eight characters at a time while none of them is a control character up to CR (NUL, LF and
    // CR among them) or a surrogate half: most names have neither.
    const __m128i thirteen = _mm_set1_epi16(13);
    const __m128i surrogateMask = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    for (; end - c >= 8; c += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(units, thirteen), _mm_setzero_si128());
        const __m128i half = _mm_cmpeq_epi16(_mm_and_si128(units, surrogateMask), surrogate);
        if (_mm_movemask_epi8(_mm_or_si128(low, half)) != 0)
            break; // the loop below looks at the rest one character at a time
    }
#endif
    for (; c < end; ++c) {
        if (*c > u'\r' && *c < 0xD800)
            continue; // most characters: neither a line end, a NUL nor a surrogate
        if (*c == u'\r' || *c == u'\n' || *c == u'\0')
            return false;
        if (QChar::isSurrogate(*c)) {
            if (!QChar::isHighSurrogate(*c) || c + 1 == end || !QChar::isLowSurrogate(c[1]))
                return false;
            ++c;
        }
    }
    return true;
}

} // namespace m3u
